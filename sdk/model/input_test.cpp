/*
 * Checks how inputs are built into trees and named, and what they answer about themselves: paths,
 * places among their siblings, array elements, descriptions and hashes. Inputs are made through
 * the node or through a parent's createInput, createArray and appendElement, and a path follows
 * from the names on the way down. Removal is watched through RefersTo handles, which keep an input
 * alive after its owner has let it go. The InputFixture tests share the fixture's node "n", while
 * the InputPaths tests make their own node so that they can end its life early. Where ownership
 * matters, the count of live inputs is compared before and after.
 */
#include "sdk/model/input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "corelib/ref_counted.h"
#include "corelib/test_support.h"
#include "sdk/model/node.h"
#include "sdk/testing/node_fixture_test_support.h"
#include "sdk/testing/scene_double_test_support.h"
#include "sdk/values/attr_info.h"

namespace {

using qm::RefersTo;
using qm::String;
using qm::StringVector;
using qm::uint64;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::testing::NodeFixture;
using qm::vessa_sdk::testing::SceneNode;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;

struct InputFixture : NodeFixture {
    // An Array value of `count` detached Real elements, as a file reader builds one.
    static impl::Value arrayOfReals(uint64 count) {
        // The value holds plain pointers, with one reference to each element. Whoever takes the
        // value over gets these references; otherwise clear() has to release them.
        impl::Value value(AttrType_Array);
        auto** list = static_cast<impl::Input**>(std::malloc(count * sizeof(impl::Input*)));
        for (uint64 i = 0; i < count; ++i)
            list[i] = new impl::Input(nullptr, nullptr,
                                      String::format("[%llu]", static_cast<unsigned long long>(i)),
                                      AttrType_Real, AttrType_Null);
        // The four words describe one block and have to agree: three elements, for instance, give
        // a count of 3 and a size of 24 bytes with 8-byte pointers.
        value.payload[impl::Value::kPointerWord] = reinterpret_cast<uint64>(list);
        value.payload[impl::Value::kCountWord] = count;
        value.payload[impl::Value::kByteSizeWord] = count * sizeof(impl::Input*);
        value.payload[impl::Value::kElementTypeWord] = AttrType_Real;
        return value;
    }
};

// Paths are joined in a small buffer while they fit it; a longer one is still made whole, and
// a "._meta" step is found in any case however deep it lies.
TEST_F(InputFixture, LongPathsAndMetaSteps) {
    // With this name the leaf's path comes to 310 characters: 2 for "n.", 300 for the name, 6 for
    // "._Meta" and 2 for ".x".
    const std::string longName(300, 'a');
    impl::Input* outer = make(longName.c_str(), AttrType_Object);
    auto* inner = static_cast<impl::Input*>(outer->createInput("_Meta", AttrType_Object));
    auto* leaf = static_cast<impl::Input*>(inner->createInput("x", AttrType_Real));
    EXPECT_EQ(std::string(leaf->path().buf()), "n." + longName + "._Meta.x");
    // The mark works downwards only: an object with a meta member is not meta itself.
    EXPECT_FALSE(outer->isMeta());
    EXPECT_TRUE(inner->isMeta());
    EXPECT_TRUE(leaf->isMeta());
}

TEST_F(InputFixture, IdentityAndPaths) {
    impl::Input* x = make("x", AttrType_Real);
    // The one reference is the node's. The pointer that make returns is borrowed, so tests do not
    // release it.
    EXPECT_EQ(x->refCount(), 1);
    EXPECT_EQ(x->path(), "n.x");
    EXPECT_EQ(x->node(), node);
    // A top-level input has no parent; what it belongs to is given by node(). Only members and
    // elements have a parent input.
    EXPECT_EQ(x->parent(), nullptr);
    EXPECT_TRUE(x->isInput());
    EXPECT_FALSE(x->isOutput());
    EXPECT_TRUE(x->isReal());
    EXPECT_EQ(x->typeString(), "Real");
    EXPECT_NE(x->attrInfo(), nullptr);  // Bool to Mat4 store their value as a default

    impl::Input* object = make("obj", AttrType_Object);
    EXPECT_EQ(object->attrInfo(), nullptr);
    auto* gain = static_cast<impl::Input*>(object->createInput("gain", AttrType_Real));
    EXPECT_EQ(gain->path(), "n.obj.gain");
    EXPECT_EQ(gain->parent(), object);
    // The index counts among siblings: "gain" is the first member of its object, while the object
    // comes second on the node, after "x".
    EXPECT_EQ(gain->index(), 0u);
    EXPECT_EQ(object->index(), 1u);

    auto* list = static_cast<impl::Input*>(node->createArray("colors", AttrType_Rgba));
    EXPECT_EQ(list->typeString(), "Rgba[]");
    EXPECT_EQ(list->arrayType(), AttrType_Rgba);
    auto* element = static_cast<impl::Input*>(list->appendElement());
    // An element's name already holds its brackets, so it is joined to the array's path without
    // the dot that a member gets.
    EXPECT_EQ(element->path(), "n.colors[0]");
    EXPECT_EQ(element->label("en"), "[0]");
    EXPECT_TRUE(element->isArrayElement(AttrType_Rgba));
    EXPECT_TRUE(list->containsElement(element));
    // Members of an Object are not elements, even though the object is their parent.
    EXPECT_FALSE(object->containsElement(gain));

    // With neither a node nor a parent there are no siblings to count among, so index() answers 0
    // and logs it. The path then starts with a bare dot.
    auto* orphan = new impl::Input(nullptr, nullptr, "lost", AttrType_Real, AttrType_Null);
    const std::string log = consoleOutputOf([&] { EXPECT_EQ(orphan->index(), 0u); });
    EXPECT_THAT(log, HasSubstr("Input::index() called on orphan input '.lost', returning 0."));
    orphan->decRef();
}

TEST_F(InputFixture, StructureErrorsOnTheWrongKindOfInput) {
    impl::Input* real = make("r", AttrType_Real);
    impl::Input* list = static_cast<impl::Input*>(node->createArray("list", AttrType_Real));
    // Each action is negated so that it returns true when the call fails as it should. An empty
    // log means that nothing may be printed, as for the index of all ones. Asking an array for a
    // name fails with a message about creating, because looking up a missing name tries to make
    // it.
    struct Case {
        const char* what;
        std::function<bool()> action;
        const char* log;
    } cases[] = {
        {"member of a Real", [&] { return !real->createInput("gain", AttrType_Real); },
         "Cannot create Real 'gain' in (non-object) Real 'r'."},
        {"array in a Real", [&] { return !real->createArray("a", AttrType_Int); },
         "Cannot create array<Int> 'a' in (non-object) Real 'r'."},
        {"name on a Real", [&] { return !real->input("gain"); },
         "Cannot retrieve 'gain' from (non-array, non-object) Real 'r'."},
        {"index on a Real", [&] { return !real->input(uint64{0}); },
         "Cannot retrieve index 0 from (non-array, non-object) Real 'r'."},
        {"append to a Real", [&] { return !real->appendElement(); },
         "Cannot append to (non-array) Real 'r'."},
        {"clear a Real", [&] { return !real->clearInputs(); },
         "Cannot clear (non-array, non-object) Real 'r'."},
        {"remove from a Real", [&] { return !real->removeInput("x"); },
         "Cannot remove 'x' from (non-array, non-object) Real 'r'."},
        {"name on an array", [&] { return !list->input("gain"); },
         "Cannot create Null 'gain' in (non-object) Array 'list'."},
        {"index past an array", [&] { return !list->input(uint64{5}); },
         "Index 5 out of range for Array 'list' (count=0)."},
        {"all ones is silent", [&] { return !list->input(~uint64{0}); }, ""},
    };
    for (const Case& c : cases) {
        bool ok = false;
        // The capture returns only the printed text, so the action's result leaves the lambda
        // through ok.
        const std::string log = consoleOutputOf([&] { ok = c.action(); });
        EXPECT_TRUE(ok) << c.what;
        if (*c.log)
            EXPECT_THAT(log, HasSubstr(c.log)) << c.what;
        else
            EXPECT_THAT(log, IsEmpty()) << c.what;
    }
}

TEST_F(InputFixture, MissingObjectMembersAreMadeAdHocWithoutNotification) {
    impl::Input* object = make("obj", AttrType_Object);
    scene.calls.clear();
    interfaces::IInput* gain = nullptr;
    // Looking up a name in an object is not a pure read: a missing member is added, without a
    // kind, and counts as a member from then on.
    const std::string log = consoleOutputOf([&] { gain = object->input("gain"); });
    ASSERT_NE(gain, nullptr);
    EXPECT_THAT(log, HasSubstr("Creating ad hoc input 'gain'."));
    EXPECT_EQ(static_cast<impl::Input*>(gain)->type(), AttrType_Null);
    EXPECT_EQ(object->inputCount(), 1u);
    EXPECT_THAT(scene.calls, IsEmpty());

    // A typed member announces itself.
    object->createInput("level", AttrType_Real);
    // Only the typed member is listed. The ad hoc one made before it is still unannounced.
    EXPECT_THAT(scene.calls, ElementsAre("inputAdded n.obj.level"));
}

TEST_F(InputFixture, ExactNamesAreFoundBeforeNamesIgnoringCase) {
    impl::Input* object = make("obj", AttrType_Object);
    auto* upper = object->createInput("Gain", AttrType_Real);
    EXPECT_EQ(object->input("gain"), upper);                  // the only one, ignoring case
    // Names that differ only in case may stand side by side when their kinds differ. From here on
    // "gain" has an exact match, which is preferred to the older "Gain".
    auto* lower = object->createInput("gain", AttrType_Int);  // another kind: a second member
    EXPECT_NE(lower, upper);
    EXPECT_EQ(object->input("gain"), lower);
    EXPECT_EQ(object->input("Gain"), upper);
    // Neither member is spelled this way, so the first one that matches without regard to case is
    // taken.
    EXPECT_EQ(object->input("GAIN"), upper);
    // Creating a member that exists with the same name and kind returns that member instead of
    // adding another.
    EXPECT_EQ(object->createInput("gain", AttrType_Int), lower);
    EXPECT_TRUE(object->hasInput("GAIN", AttrType_Real));
    EXPECT_FALSE(object->hasInput(uint64{2}, AttrType_Null));
}

// Paths are made on demand; what a handle keeps past its node or parent shows the path it had.
TEST(InputPaths, HeldInputsKeepTheirPathsWhenTheirNodeOrParentGoes) {
    // The handles are declared outside the block so that they outlive the node, which goes at its
    // end.
    RefersTo<impl::Input> member, element, removed, removedMember;
    {
        SceneNode holder("T", "lamp");
        auto* steps = static_cast<impl::Input*>(holder->createArray("steps", AttrType_Object));
        auto* first = static_cast<impl::Input*>(steps->appendElement());
        first->createInput("gain", AttrType_Real);
        // A later element is copied from an earlier one together with its members, so the first
        // has to get its "gain" before this line.
        auto* second = static_cast<impl::Input*>(steps->appendElement());
        member = static_cast<impl::Input*>(second->input("gain"));
        element = first;
        auto* list = static_cast<impl::Input*>(holder->createArray("list", AttrType_Object));
        auto* gone = static_cast<impl::Input*>(list->appendElement());
        gone->createInput("weight", AttrType_Real);
        removed = gone;
        removedMember = static_cast<impl::Input*>(gone->input("weight"));
        // Takes the element out of its array while the node still lives, so its path has to be
        // kept at this point and not only when the node goes.
        ASSERT_TRUE(list->removeInput(uint64{0}));
        EXPECT_EQ(removed->path(), "lamp.list[0]");
        EXPECT_EQ(member->path(), "lamp.steps[1].gain");
    }
    EXPECT_EQ(member->node(), nullptr);
    EXPECT_EQ(member->path(), "lamp.steps[1].gain");
    // This path was not asked for while the node was there. It has to be kept when the node goes,
    // not just when someone has read it before.
    EXPECT_EQ(element->path(), "lamp.steps[0]");
    // The element still owns its member without a node, and the member's path goes on from the one
    // the element kept.
    EXPECT_EQ(static_cast<impl::Input*>(element->input("gain"))->path(), "lamp.steps[0].gain");
    EXPECT_EQ(removed->path(), "lamp.list[0]");
    EXPECT_EQ(removedMember->path(), "lamp.list[0].weight");
}

// Kept paths live beside the inputs, by address: one that goes takes its kept path along, so the
// next input made in its place answers with its own.
TEST(InputPaths, AKeptPathGoesWithItsInput) {
    SceneNode holder("T", "lamp");
    // Several rounds give the allocator a chance to hand out the same address again, which is when
    // a leftover path would be found.
    for (int round = 0; round < 4; ++round) {
        const String name = String::format("gone%d", round);
        {
            // After the removal this handle is the last to hold the input, so the end of the block
            // destroys it.
            RefersTo<impl::Input> held(holder.make(name.buf(), AttrType_Real));
            ASSERT_TRUE(holder->removeInput(name));
            EXPECT_EQ(held->path(), String("lamp.") + name);
        }
        impl::Input* next = holder.make(String::format("next%d", round).buf(), AttrType_Real);
        // If the new input stands where the old one stood and the kept path had stayed, this would
        // answer with the "gone" name of the round.
        EXPECT_EQ(next->path(), String::format("lamp.next%d", round));
        ASSERT_TRUE(holder->removeInput(next->name()));
    }
}

// An input is meta when its path holds "._meta" in any case, at any depth; the first element of
// an array is made anew, the later ones are copied from it.
TEST(InputPaths, MetaFollowsTheMarkInThePath) {
    SceneNode holder;
    const auto appended = [](impl::Input* array) {
        return static_cast<impl::Input*>(array->appendElement());
    };
    auto* area = static_cast<impl::Input*>(holder->createInput("_Meta", AttrType_Object));
    auto* inside = static_cast<impl::Input*>(area->createArray("list", AttrType_Real));
    auto* object = static_cast<impl::Input*>(holder->createInput("obj", AttrType_Object));
    auto* plain = static_cast<impl::Input*>(holder->createArray("plain", AttrType_Real));
    // The entries are evaluated from top to bottom, so the first appended(inside) yields the new
    // element and the second yields the copy. "_metaData" counts as meta because the mark need not
    // fill the whole step, while "my_meta" does not, since its "_meta" does not follow a dot.
    const struct {
        impl::Input* input;
        bool meta;
    } cases[] = {
        {area, true},
        {inside, true},
        {appended(inside), true},
        {appended(inside), true},
        {object, false},
        {static_cast<impl::Input*>(object->createInput("_metaData", AttrType_Real)), true},
        {static_cast<impl::Input*>(object->createInput("my_meta", AttrType_Real)), false},
        {plain, false},
        {appended(plain), false},
        {appended(plain), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.input->isMeta(), c.meta) << c.input->path().buf();
}

TEST_F(InputFixture, ArrayValuesAreTakenOverWithTheirElements) {
    auto* list = static_cast<impl::Input*>(node->createArray("list", AttrType_Real));
    // The elements come in without a node or parent. Taking them over gives them both, and their
    // paths change to match.
    ASSERT_TRUE(list->assignValue(arrayOfReals(3)));
    ASSERT_EQ(list->inputCount(), 3u);
    for (uint64 i = 0; i < 3; ++i) {
        auto* element = static_cast<impl::Input*>(list->input(i));
        EXPECT_EQ(element->parent(), list);
        EXPECT_EQ(element->node(), node);
        EXPECT_EQ(element->path(),
                  String::format("n.list[%llu]", static_cast<unsigned long long>(i)));
    }
    EXPECT_TRUE(node->dirty(false));
}

TEST_F(InputFixture, RemovingAnElementRenamesTheLaterOnes) {
    auto* list = static_cast<impl::Input*>(node->createArray("list", AttrType_Real));
    list->assignValue(arrayOfReals(3));
    // Holds the element at place 2, so that the checks below can show the same input moving to
    // place 1 and not a new one made there.
    RefersTo<interfaces::IInput> last(list->input(uint64{2}));
    scene.calls.clear();

    EXPECT_TRUE(list->removeInput(uint64{1}));
    EXPECT_EQ(list->inputCount(), 2u);
    auto* moved = static_cast<impl::Input*>(last.impl());
    EXPECT_EQ(moved->name(), "[1]");
    EXPECT_EQ(moved->path(), "n.list[1]");
    EXPECT_EQ(list->input(uint64{1}), moved);
    // The notice carries the path the removed element had, although another element has that path
    // by now. The renaming itself is not announced.
    EXPECT_THAT(scene.calls, ElementsAre("inputRemoved n.list[1]"));

    EXPECT_TRUE(list->removeLastInput());
    EXPECT_TRUE(list->clearInputs());
    EXPECT_EQ(list->inputCount(), 0u);
    // Removing from an empty list is answered with false, which lets a loop run until nothing is
    // left.
    EXPECT_FALSE(list->removeLastInput());
}

// Short element names are shared texts, longer lists make their own: both sides of that
// boundary name and rename elements by their places.
TEST_F(InputFixture, ElementNamesFollowTheirPlacesInLongArrays) {
    auto* list = static_cast<impl::Input*>(node->createArray("list", AttrType_Real));
    // Enough elements to reach well past places 1023 and 1024, which are looked at as the two
    // sides of the boundary.
    constexpr uint64 kCount = 1100;
    for (uint64 i = 0; i < kCount; ++i) ASSERT_NE(list->appendElement(), nullptr);
    const auto elementAt = [&](uint64 index) {
        return static_cast<impl::Input*>(list->input(index));
    };
    const auto nameAt = [&](uint64 index) { return elementAt(index)->name(); };
    const auto named = [](uint64 index) {
        return String::format("[%llu]", static_cast<unsigned long long>(index));
    };
    for (const uint64 index : {uint64{0}, uint64{9}, uint64{1023}, uint64{1024}, kCount - 1})
        EXPECT_EQ(nameAt(index), named(index));

    // Everything behind the first element moves down by one, so the element named "[1024]" becomes
    // "[1023]" and crosses the boundary.
    EXPECT_TRUE(list->removeInput(uint64{0}));
    EXPECT_EQ(list->inputCount(), kCount - 1);
    EXPECT_EQ(nameAt(1023), "[1023]");
    EXPECT_EQ(nameAt(1024), "[1024]");
    EXPECT_EQ(elementAt(1024)->path(), "n.list[1024]");
    ASSERT_NE(list->appendElement(), nullptr);
    // After the removal 1099 elements are left, so the new one lands at place 1099 and is named
    // "[1099]".
    EXPECT_EQ(nameAt(kCount - 1), named(kCount - 1));
}

// A list of one element keeps it in the value itself, longer lists in a block: every length on
// the way up and down, each place removed, keeps the elements in order, named, parented and
// counted, and a copy of each length holds copies of its own.
TEST_F(InputFixture, ElementListsKeepTheirElementsAtEveryLength) {
    // Taken before anything is made, so that the last line can show that no element, list or copy
    // was left behind.
    const qm::int64 before = impl_inputInstanceCount();
    // Reads the list's values and checks each element's parent and path on the way. The value
    // starts at -1, which no element holds, so a failed read cannot pass for a real one.
    const auto valuesOf = [](impl::Input* list) {
        std::vector<double> values;
        for (uint64 i = 0; i < list->inputCount(); ++i) {
            auto* element = static_cast<impl::Input*>(list->input(i));
            EXPECT_EQ(element->parent(), list);
            EXPECT_EQ(element->path(),
                      list->path() + String::format("[%llu]", static_cast<unsigned long long>(i)));
            double value = -1;
            element->asReal(value, false, nullptr);
            values.push_back(value);
        }
        return values;
    };
    // Each element's value is its starting place, so what is left shows which one went: taking
    // place 1 from 0, 1, 2 leaves 0, 2. The rows of length 1 and 2 cross between the two ways of
    // keeping the list.
    const struct {
        uint64 length;
        uint64 removed;
        std::vector<double> left;
    } cases[] = {
        {1, 0, {}},     {2, 0, {1}},    {2, 1, {0}},          {3, 0, {1, 2}},
        {3, 1, {0, 2}}, {3, 2, {0, 1}}, {5, 4, {0, 1, 2, 3}}, {5, 0, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(String::format("%llu elements, removing [%llu]",
                                    static_cast<unsigned long long>(c.length),
                                    static_cast<unsigned long long>(c.removed))
                         .buf());
        auto* list = static_cast<impl::Input*>(node->createArray("list", AttrType_Real));
        std::vector<double> all;
        for (uint64 i = 0; i < c.length; ++i) {
            // The value is set right after appending, as a later element starts as a copy of an
            // earlier one and would repeat its value.
            ASSERT_TRUE(list->appendElement()->setReal(double(i)));
            all.push_back(double(i));
            EXPECT_EQ(valuesOf(list), all);
        }
        RefersTo<impl::Input> copy(impl::Input::clone(*list, node, nullptr));
        // The clone comes with a reference of its own and the handle adds another. Without this
        // release the copy would outlive the handle and spoil the count at the end.
        copy->decRef();  // the clone's own reference; the handle keeps it
        ASSERT_EQ(copy->inputCount(), c.length);
        for (uint64 i = 0; i < c.length; ++i) EXPECT_NE(copy->input(i), list->input(i));
        // The copy holds different inputs with equal contents, so the hash cannot depend on their
        // addresses.
        EXPECT_EQ(copy->hash(StringVector()), list->hash(StringVector()));

        ASSERT_TRUE(list->removeInput(c.removed));
        EXPECT_EQ(valuesOf(list), c.left);
        // The copy still has its full length, so removing from the original did not reach into a
        // shared block.
        EXPECT_EQ(valuesOf(copy.impl()), all);
        // Appending after a removal has to use the new end: 0, 2 grows to 0, 2, 9.
        ASSERT_TRUE(list->appendElement()->setReal(9));
        std::vector<double> grown = c.left;
        grown.push_back(9);
        EXPECT_EQ(valuesOf(list), grown);
        while (list->removeLastInput()) {
        }
        EXPECT_EQ(list->inputCount(), 0u);
        // The name is used again in the next round, which has to start with a new list.
        ASSERT_TRUE(node->removeInput("list"));
    }
    EXPECT_EQ(impl_inputInstanceCount(), before);
}

TEST_F(InputFixture, RemovingAMemberKeepsTheOtherNames) {
    impl::Input* object = make("obj", AttrType_Object);
    for (const char* name : {"a", "b", "c"}) object->createInput(name, AttrType_Real);
    // The name is matched without regard to case. A name that is not there returns false, and no
    // member is made for it, unlike a lookup with input().
    EXPECT_TRUE(object->removeInput("B"));
    EXPECT_FALSE(object->removeInput("nope"));
    // The member behind the removed one moves up to place 1 but keeps its name, as members are
    // named by the caller and not by their place.
    EXPECT_EQ(static_cast<impl::Input*>(object->input(uint64{1}))->name(), "c");
    EXPECT_EQ(static_cast<impl::Input*>(object->input(uint64{1}))->path(), "n.obj.c");
    EXPECT_TRUE(object->clearInputs());
    EXPECT_EQ(object->inputCount(), 0u);
}

TEST_F(InputFixture, AssignValueRefusesAnotherKindAndTypesAnAdHocInput) {
    impl::Input* x = make("x", AttrType_Int);
    impl::Value real(AttrType_Real);
    real.setReal(2.5);
    // assignValue does not convert. A Real is refused by an Int here, although setReal on an Int
    // input would truncate it and succeed.
    std::string log = consoleOutputOf([&] { EXPECT_FALSE(x->assignValue(real)); });
    EXPECT_THAT(log, HasSubstr("Cannot assign Real 2.5f to Int n.x."));
    EXPECT_EQ(x->type(), AttrType_Int);

    impl::Input* adHoc = make("y", AttrType_Null);
    // An input without a kind takes over the value's kind together with the value.
    EXPECT_TRUE(adHoc->assignValue(real));
    EXPECT_EQ(adHoc->type(), AttrType_Real);
    EXPECT_EQ(adHoc->valueToString(), "2.5f");
}

TEST_F(InputFixture, ElementsReadTheirArraysDescriptionUntilWrittenTo) {
    auto* names = static_cast<impl::Input*>(node->createArray("names", AttrType_String));
    auto* info = new impl::AttrInfo(AttrType_String);
    info->setDefaultString("abc");
    names->setAttrInfo(info);
    auto* element = static_cast<impl::Input*>(names->appendElement());
    ASSERT_NE(element, nullptr);
    // The element has no description of its own. The default read below is answered from its
    // array's description.
    EXPECT_EQ(element->attrInfo(), nullptr);

    String text;
    EXPECT_TRUE(element->defaultAsString(text));
    EXPECT_EQ(text, "abc");
    // Writing gives the element a description of its own, which starts empty. The array's default
    // is not carried over, so the element's default is now an empty text while the array keeps
    // "abc".
    EXPECT_TRUE(element->setMaxString("z"));
    EXPECT_TRUE(element->defaultAsString(text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(names->defaultAsString(text));
    EXPECT_EQ(text, "abc");

    names->setAttrInfo(nullptr);
    // Starts at 7 to show that the reader writes 0 even when it fails. A caller cannot keep a
    // fallback in the variable it passes.
    qm::int64 number = 7;
    EXPECT_FALSE(names->defaultAsInt(number));
    EXPECT_EQ(number, 0);
}

TEST_F(InputFixture, DescriptionWritersOfAnAdHocInput) {
    impl::Input* adHoc = make("a", AttrType_Null);
    // Only the description takes the kind Real. The input stays without a kind until it gets a
    // value.
    EXPECT_TRUE(adHoc->setDefaultReal(1.0));
    double value = 0;
    EXPECT_TRUE(adHoc->defaultAsReal(value));
    EXPECT_EQ(value, 1.0);
    EXPECT_EQ(adHoc->attrInfo()->type(), AttrType_Real);
    EXPECT_EQ(adHoc->type(), AttrType_Null);

    impl::Input* bare = make("b", AttrType_Null);
    // The call reports failure, but it has made the description by then.
    EXPECT_FALSE(bare->setMinNode(nullptr));
    EXPECT_NE(bare->attrInfo(), nullptr);

    impl::Input* labelled = make("c", AttrType_Null);
    // A label says nothing about the kind of value, so the new description stays at Null.
    EXPECT_TRUE(labelled->setLabel("Cee", "en"));
    EXPECT_EQ(labelled->attrInfo()->type(), AttrType_Null);
    EXPECT_EQ(labelled->label("en"), "Cee");
}

TEST_F(InputFixture, LabelsAndAcceptedTypes) {
    impl::Input* color = make("colorMode", AttrType_Int);
    // While the input has a description, a missing label is made from the name by splitting it
    // into capitalised words. Once the description is taken away, the bare name is all that is
    // left.
    EXPECT_EQ(color->label("en"), "Color Mode");
    color->setAttrInfo(nullptr);
    EXPECT_EQ(color->label("en"), "colorMode");
    EXPECT_TRUE(color->help("en").isEmpty());
    EXPECT_FALSE(color->accepts(String("mesh")));

    // Elements without accepted types of their own answer through their array.
    auto* targets = static_cast<impl::Input*>(node->createArray("targets", AttrType_Node));
    // The accepted types are set on the array before the element exists, and the element is given
    // none itself.
    targets->setAccepted(StringVector{"mesh"});
    auto* element = static_cast<impl::Input*>(targets->appendElement());
    ASSERT_NE(element, nullptr);
    // Type names are compared without regard to case, so "MESH" matches "mesh".
    EXPECT_TRUE(element->accepts(String("MESH")));
    EXPECT_FALSE(element->accepts(String("camera")));
    EXPECT_THAT(qm::testing::texts(element->accepted()), ElementsAre("mesh"));
    EXPECT_FALSE(element->accepts(node));
}

TEST_F(InputFixture, HashLeavesOutHiddenAndIgnoredInputs) {
    impl::Input* x = make("x", AttrType_Real);
    impl::Input* hidden = make("_x", AttrType_Real);
    EXPECT_NE(x->hash(StringVector()), 0u);
    // A hash of 0 marks an input that is left out. The names to ignore are matched without regard
    // to case, so "X" leaves out "x".
    EXPECT_EQ(x->hash(StringVector{"X"}), 0u);
    // The leading underscore hides this input, which gives 0 even with nothing to ignore.
    EXPECT_EQ(hidden->hash(StringVector()), 0u);
}

// The element list of an Array value holds the inputs themselves; hashing and releasing it must
// reach each element as the input it is.
TEST_F(InputFixture, ArrayValuesHashAndReleaseTheirElements) {
    const qm::int64 before = impl_inputInstanceCount();
    impl::Value array = arrayOfReals(2);
    auto** elements = reinterpret_cast<impl::Input**>(array.payload[impl::Value::kPointerWord]);
    // Gives one element another value, so that the elements do not differ in name alone.
    elements[1]->setReal(0.5);
    // Rebuilds the expected hash by hand: the number of the kind as text is hashed first, then the
    // elements' hashes are folded in by place. Another order would give another result.
    uint64 expected = String::format(static_cast<int>(AttrType_Array)).hash();
    for (int i = 0; i < 2; ++i) expected = hashCombine(expected, elements[i]->hash(StringVector()));
    EXPECT_EQ(array.hash(StringVector()), expected);
    // Nobody took this value over, so clearing it has to release both elements, and the count
    // returns to where it began.
    array.clear();
    EXPECT_EQ(impl_inputInstanceCount(), before);
}

}  // namespace
