/*
 * Exercises the setters of an input: the typed ones, set, setValue and setBuffer, along with stash
 * and resetToDefault. A typical test makes inputs on the fixture's node, calls a setter, then
 * checks its return value, what is stored, and which notifications reached the scene double.
 * Stored values are read back through the as... readers or straight from the payload words. The
 * recording in scene.calls keeps growing, so it has to be emptied right before the step whose
 * notifications matter. Setters that log run inside consoleOutputOf, which hands the text back for
 * comparison.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "corelib/test_support.h"
#include "sdk/api/interfaces/i_attr_info.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/testing/node_fixture_test_support.h"
#include "sdk/testing/scene_double_test_support.h"

namespace {

using qm::BufRef;
using qm::DataType;
using qm::String;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::testing::NodeFixture;
using qm::vessa_sdk::testing::RecordingScene;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;
namespace math = qm::math;

struct SetFixture : NodeFixture {
    // The input, made without a trace in the scene's calls.
    impl::Input* make(const char* name, AttrType type) {
        impl::Input* input = NodeFixture::make(name, type);
        // This empties the whole recording, not just what making the input added. Calls of an
        // earlier step must be checked before the next input is made.
        scene.calls.clear();
        return input;
    }
    // Wraps the caller's memory without copying it. The stride is in bytes, and 0 stands for
    // densely packed elements. Ownership stays with the caller unless a test sets takeOwnership on
    // the result.
    static BufRef floats(float* data, qm::uint64 count, qm::uint64 stride = 0) {
        BufRef buffer;
        buffer.ptr = data;
        buffer.type = DataType::Float;
        buffer.count = count;
        buffer.stride = stride;
        return buffer;
    }
    // Gives the address the input itself reports, so that a test can tell a kept block from a
    // copied one. A later setBuffer may replace the block, so the address has to be asked for
    // again after each set.
    static const float* storedFloats(const impl::Input* input) {
        BufRef view;
        input->asBuffer(view, true, nullptr);
        return static_cast<const float*>(view.ptr);
    }
};

TEST_F(SetFixture, TheSameValueAgainIsNoChange) {
    // With this on, a change is recorded between pushUndoGroup and popUndoGroup. The tests that
    // leave it off see inputChanged alone.
    scene.recordsUndo = true;
    impl::Input* count = make("count", AttrType_Int);
    ASSERT_TRUE(count->setInt(5));
    scene.calls.clear();
    EXPECT_TRUE(count->setInt(5));
    impl::Input* at = make("at", AttrType_Vec2);
    at->setVec2(math::Vec2(1, 2));
    scene.calls.clear();
    // Both components are off by 1e-13 and still count as the stored value, so the comparison has
    // a tolerance and does not ask for identical bits.
    EXPECT_TRUE(at->setVec2(math::Vec2(1 + 1e-13, 2 - 1e-13)));
    EXPECT_THAT(scene.calls, IsEmpty());
    EXPECT_TRUE(count->setInt(6));
    EXPECT_THAT(scene.calls, ElementsAre("pushUndoGroup", "inputChanged n.count", "popUndoGroup"));
    // A matrix compares every component, the last one too; the identity is compared with itself.
    impl::Input* place = make("place", AttrType_Mat4);
    // The rows build on each other, as each is compared with what the input holds by then. A
    // default matrix equals what a new Mat4 input holds. The second row brings in 4, 5, 6. The
    // third differs from it by 1e-13, which passes as equal, and the fourth by 1e-9 in the last
    // component, which is a change.
    const struct {
        math::Mat4 matrix;
        bool changes;
    } matrices[] = {
        {math::Mat4(), false},
        {math::Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1), true},
        {math::Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6 + 1e-13, 1), false},
        {math::Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1 + 1e-9), true},
    };
    for (qm::uint64 i = 0; i < std::size(matrices); ++i) {
        scene.calls.clear();
        EXPECT_TRUE(place->setMat4(matrices[i].matrix));
        // The setter returns true whether or not anything changed, so only the recording tells the
        // two apart.
        EXPECT_EQ(scene.calls.empty(), !matrices[i].changes) << "matrix " << i;
    }
}

// Integers take a Real truncated toward zero and saturate beyond their range.
TEST_F(SetFixture, RealsIntoIntegersTruncateAndSaturate) {
    impl::Input* i = make("i", AttrType_Int);
    impl::Input* u = make("u", AttrType_UInt);
    // A negative Real reaches a UInt as the bits of the signed result: -2.9 becomes -2, which
    // reads as 2^64 - 2, and -1e300 becomes the lowest Int, which reads as 2^63. The last row lies
    // between the two upper limits: 9.3e18 is above the largest Int, about 9.22e18, and so
    // saturates there, but it fits a UInt exactly.
    const struct {
        double value;
        qm::int64 asInt;
        qm::uint64 asUInt;
    } cases[] = {
        {2.9, 2, 2},
        {-2.9, -2, ~qm::uint64{1}},
        {1e300, INT64_MAX, UINT64_MAX},
        {-1e300, INT64_MIN, qm::uint64{1} << 63},
        {9.3e18, INT64_MAX, 9300000000000000000u},
    };
    for (const auto& c : cases) {
        consoleOutputOf([&] {
            EXPECT_TRUE(i->setReal(c.value));
            EXPECT_TRUE(u->setReal(c.value));
        });
        // The payload words are unsigned, so the cast is needed to get the sign of an Int back.
        EXPECT_EQ(static_cast<qm::int64>(i->value()->payload[0]), c.asInt) << c.value;
        EXPECT_EQ(u->value()->payload[0], c.asUInt) << c.value;
    }
}

TEST_F(SetFixture, NeighbouringKindsConvertWithAWarningOthersAreRefused) {
    impl::Input* x = make("x", AttrType_Real);
    // The message names the input's own kind and path first, then the kind and value it was given.
    // The set still succeeds, and true is stored as 1.0.
    EXPECT_THAT(consoleOutputOf([&] { EXPECT_TRUE(x->setBool(true)); }),
                HasSubstr("Setting Real 'n.x' to Bool [true]."));
    EXPECT_EQ(x->value()->component(0), 1.0);

    impl::Input* flag = make("flag", AttrType_Bool);
    // The opposite direction is refused: a Real does not become a Bool. The stored word stays 0
    // and the scene hears nothing.
    EXPECT_THAT(consoleOutputOf([&] { EXPECT_FALSE(flag->setReal(1.5)); }),
                HasSubstr("Cannot set Bool 'n.flag' to Real [1.5]."));
    EXPECT_EQ(flag->value()->payload[0], 0u);
    EXPECT_THAT(scene.calls, IsEmpty());

    impl::Input* v = make("v", AttrType_Vec4);
    // A position widens with a fourth component of 1 and a direction with 0, the usual homogeneous
    // form in which a translation moves points but not directions. The second set goes to the same
    // input, so a 1 left over from the first would show.
    consoleOutputOf([&] { EXPECT_TRUE(v->setPos3(math::Pos3(1, 2, 3))); });
    math::Vec4 read;
    v->asVec4(read, true, nullptr);
    EXPECT_EQ(read, math::Vec4(1, 2, 3, 1));
    consoleOutputOf([&] { EXPECT_TRUE(v->setVec3(math::Vec3(4, 5, 6))); });
    v->asVec4(read, true, nullptr);
    EXPECT_EQ(read, math::Vec4(4, 5, 6, 0));
    EXPECT_THAT(consoleOutputOf([&] { EXPECT_FALSE(v->setMat3(math::Mat3())); }),
                HasSubstr("Cannot set Vec4 'n.v' to Mat3 [0 0 0 0 0 0 0 0 0]."));

    impl::Input* m = make("m", AttrType_Mat4);
    // The nine components fill the upper left block row by row. The added column and row are those
    // of the identity, so the last component is 1 and not 0.
    consoleOutputOf([&] { EXPECT_TRUE(m->setMat3(math::Mat3(1, 2, 3, 4, 5, 6, 7, 8, 9))); });
    math::Mat4 wide;
    m->asMat4(wide, true, nullptr);
    EXPECT_EQ(wide, math::Mat4(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1));
}

TEST_F(SetFixture, AnAdHocInputTakesTheKindOfItsFirstValue) {
    // An input of kind Null is ad hoc: it has a name and a place but no kind yet.
    impl::Input* note = make("note", AttrType_Null);
    EXPECT_THAT(consoleOutputOf([&] { EXPECT_TRUE(note->setString("hello")); }),
                HasSubstr("Setting ad hoc input 'n.note' to type String."));
    // The scene hears of the input as added once it gets a kind, and this comes before the change
    // of its value.
    EXPECT_THAT(scene.calls, ElementsAre("inputAdded n.note", "inputChanged n.note"));
    EXPECT_EQ(note->type(), AttrType_String);
    // The first value binds the input. From then on it follows the rules of a String, which does
    // not take an Int.
    EXPECT_THAT(consoleOutputOf([&] { EXPECT_FALSE(note->setInt(1)); }),
                HasSubstr("Cannot set String 'n.note' to Int [1]."));
}

TEST_F(SetFixture, EmptyTextIsNoTextAndNotifiesOnlyAChange) {
    impl::Input* text = make("text", AttrType_String);
    // The cast picks the overload for text. A bare nullptr would fit the one that takes another
    // input just as well. A new String input holds no text, so setting none is no change.
    EXPECT_TRUE(text->set(static_cast<const char*>(nullptr)));
    EXPECT_THAT(scene.calls, IsEmpty());
    text->setString("abc");
    scene.calls.clear();
    EXPECT_TRUE(text->set(static_cast<const char*>(nullptr)));
    EXPECT_THAT(scene.calls, ElementsAre("inputChanged n.text"));
    // Having no text is stored as a zero pointer word, not as a pointer to an empty string.
    EXPECT_EQ(text->value()->payload[impl::Value::kPointerWord], 0u);
    impl::Input* real = make("real", AttrType_Real);
    EXPECT_THAT(
        consoleOutputOf([&] { EXPECT_FALSE(real->set(static_cast<const char*>(nullptr))); }),
        HasSubstr("Cannot set Real 'n.real' to '<null>'."));
}

TEST_F(SetFixture, EnumerationMissesWarnExceptOnColorSpace) {
    // Both rounds take the same steps and differ only in the input's name, so the silence at the
    // end comes from the name colorSpace alone.
    for (const char* name : {"mode", "colorSpace"}) {
        impl::Input* input = make(name, AttrType_String);
        input->setDefaultString("");  // makes the input's own description
        interfaces::IAttrInfo* info = input->attrInfo();
        ASSERT_NE(info, nullptr);
        info->addEnumItem(String("linear"), "Linear", "", "en");
        const std::string log = consoleOutputOf([&] {
            EXPECT_TRUE(input->setString("LINEAR"));
            // The enumeration does not limit the value: a miss returns true and is stored as
            // given, and for "mode" it leaves a warning as well.
            EXPECT_TRUE(input->setString("other"));
        });
        String stored;
        input->asString(stored, true, nullptr);
        EXPECT_EQ(stored, "other");
        if (String(name) == "mode")
            EXPECT_THAT(log,
                        HasSubstr("Setting String 'n.mode' to non-existent enum value 'other'."));
        else
            EXPECT_THAT(log, IsEmpty());
    }
}

TEST_F(SetFixture, NodeReferencesRefuseOtherScenesSelfAndCycles) {
    RecordingScene elsewhere;
    // This node differs from the others in the scene it is made on, which is the point the first
    // refusal checks.
    auto* foreign = new impl::Node(&elsewhere, "T", "f");
    auto* a = new impl::Node(&scene, "T", "a");
    impl::Input* target = make("target", AttrType_Node);
    // `a` depends on `n`: n cannot refer to a.
    static_cast<impl::Input*>(a->createInput("up", AttrType_Node))->setNode(node);
    // In the last row n.target would lead to a, whose input "up" already leads back to n. The loop
    // spans two nodes, so looking at the target node alone would not find it.
    const struct {
        interfaces::INode* value;
        const char* error;
    } refused[] = {
        {foreign, "Cannot assign 'f' to 'n.target', it is in a different scene."},
        {node, "Cannot assign 'n' to itself at 'n.target'."},
        {a, "Cannot assign 'a' to 'n.target', as it would create a cycle."},
    };
    for (const auto& c : refused) {
        EXPECT_THAT(consoleOutputOf([&] { EXPECT_FALSE(target->setNode(c.value)); }),
                    HasSubstr(c.error));
        // A refused assignment leaves the input without a node, so nothing is half assigned.
        interfaces::INode* held = nullptr;
        target->asNode(held, false, nullptr);
        EXPECT_EQ(held, nullptr);
    }
    // The cycle is reported even for a Real input, so this check does not wait for the kind to
    // match.
    EXPECT_THAT(consoleOutputOf([&] { EXPECT_FALSE(make("x", AttrType_Real)->setNode(a)); }),
                HasSubstr("cycle"));

    auto* b = new impl::Node(&scene, "T", "b");
    // The counts are compared with a starting value because only the difference matters: the input
    // holds one reference while it refers to the node and gives it back when it is set to null.
    const int before = b->refCount();
    EXPECT_TRUE(target->setNode(b));
    EXPECT_EQ(b->refCount(), before + 1);
    EXPECT_TRUE(target->setNode(nullptr));
    EXPECT_EQ(b->refCount(), before);
    // Gives back the reference the test got from making each node, while both scenes still exist.
    for (impl::Node* made : {foreign, a, b}) made->decRef();
}

TEST_F(SetFixture, BuffersCopyDenselyWithSlack) {
    impl::Input* buffer = make("b", AttrType_Buffer);
    float source[6] = {1, -1, 2, -2, 3, -3};
    // A stride of 2 bytes is smaller than the 4 bytes of a Float, so elements would overlap and
    // the buffer is refused.
    EXPECT_THAT(consoleOutputOf([&] { EXPECT_FALSE(buffer->setBuffer(floats(source, 3, 2))); }),
                HasSubstr("cannot use stride=2 with Float buffer (elemSize=4)."));

    // Steps of 8 bytes pick every second float, which leaves out the negative ones. They are
    // stored without gaps as 1, 2, 3.
    ASSERT_TRUE(buffer->setBuffer(floats(source, 3, 2 * sizeof(float))));
    const float* stored = storedFloats(buffer);
    EXPECT_EQ(stored[0], 1);
    EXPECT_EQ(stored[1], 2);
    EXPECT_EQ(stored[2], 3);
    ASSERT_TRUE(buffer->setBuffer(floats(source, 6)));
    EXPECT_NE(storedFloats(buffer), source);
    // The copy has at least 32 bytes of slack behind its data, here 24 + 32 = 56 bytes. The byte
    // size checked below counts the data only and stays 24.
    EXPECT_GE(malloc_usable_size(const_cast<float*>(storedFloats(buffer))), 6 * sizeof(float) + 32);
    EXPECT_EQ(std::memcmp(storedFloats(buffer), source, sizeof source), 0);
    EXPECT_EQ(buffer->value()->payload[impl::Value::kByteSizeWord], sizeof source);
}

// The block the input holds, passed back with a larger count, is never read past its end.
TEST_F(SetFixture, TheStoredBlockWithALargerCountIsCopiedWithinItsBounds) {
    impl::Input* buffer = make("b", AttrType_Buffer);
    auto* adopted = static_cast<float*>(std::malloc(2 * sizeof(float)));
    adopted[0] = 5;
    adopted[1] = 6;
    BufRef given = floats(adopted, 2);
    // With this set the input keeps the very block instead of copying it. The block is the input's
    // from then on, so the test does not free it.
    given.takeOwnership = true;
    ASSERT_TRUE(buffer->setBuffer(given));
    EXPECT_EQ(storedFloats(buffer), adopted);

    scene.calls.clear();
    EXPECT_TRUE(buffer->setBuffer(floats(adopted, 1)));  // fits: kept
    EXPECT_EQ(storedFloats(buffer), adopted);
    EXPECT_THAT(scene.calls, ElementsAre("inputChanged n.b"));
    scene.calls.clear();
    // The same address with the same count is no change. The call before it had the same address
    // too, but cut the count from 2 to 1, and that did notify.
    EXPECT_TRUE(buffer->setBuffer(floats(adopted, 1)));
    EXPECT_THAT(scene.calls, IsEmpty());

    // Sixty-four floats need 256 bytes, far more than the block has, so the input has to move to a
    // larger one. It copies only what it held by its own count, not by the count it is given.
    EXPECT_TRUE(buffer->setBuffer(floats(adopted, 64)));
    const float* grown = storedFloats(buffer);
    // The block held one element after the last set; the rest are zero.
    EXPECT_EQ(grown[0], 5);
    // The 6 once written here does not come back, since the earlier set to one element ended the
    // buffer before it.
    EXPECT_EQ(grown[1], 0);
    EXPECT_EQ(grown[63], 0);
    EXPECT_NE(buffer->hash({}), 0u);
}

// A block handed over with a buffer that is refused is freed, never leaked (checked under
// the leak checker).
TEST_F(SetFixture, ARefusedAdoptedBlockIsFreed) {
    impl::Input* real = make("r", AttrType_Real);
    impl::Input* buffer = make("b", AttrType_Buffer);
    // Each call makes a new block of 8 floats. That is room for 4 elements even at a stride of 8
    // bytes, so a refusal is due to the kind or the stride and not to the size.
    const auto adopt = [](qm::uint64 stride) {
        BufRef given = floats(static_cast<float*>(std::malloc(8 * sizeof(float))), 4, stride);
        given.takeOwnership = true;
        return given;
    };
    const std::string log = consoleOutputOf([&] {
        EXPECT_FALSE(real->setBuffer(adopt(0)));
        // A stride of 8 would do for a buffer to be copied, but an adopted block is kept as it is,
        // and stored buffers are dense. The next call fails for another reason: its stride is
        // below the element size.
        EXPECT_FALSE(buffer->setBuffer(adopt(2 * sizeof(float))));
        EXPECT_FALSE(buffer->setBuffer(adopt(1)));
    });
    EXPECT_THAT(log, HasSubstr("Cannot set Real 'n.r' to  BufRef [type=Float count=4 stride=0 "
                               "offset=0 takeOwnership=true]."));
    EXPECT_THAT(log,
                HasSubstr("cannot take ownership of Float buffer with elemSize=4 and stride=8."));
    // Adopted, then replaced and emptied: each block freed once.
    EXPECT_TRUE(buffer->setBuffer(adopt(0)));
    EXPECT_TRUE(buffer->setBuffer(adopt(0)));
    // An empty buffer makes the input let go of the block it adopted last.
    EXPECT_TRUE(buffer->setBuffer(BufRef()));
}

TEST_F(SetFixture, SetValueKeepsTheKindRules) {
    impl::Input* v = make("v", AttrType_Vec3);
    impl::Value integer(AttrType_Int);
    integer.setInt(3);
    // An Int is refused by a Vec3, while the Real below is taken and spread over the three
    // components: 2 becomes (2, 2, 2).
    EXPECT_THAT(consoleOutputOf([&] { EXPECT_FALSE(v->setValue(integer)); }),
                HasSubstr("Cannot change type of Input 'n.v' from Vec3 to Int."));
    impl::Value real(AttrType_Real);
    real.setReal(2);
    EXPECT_TRUE(v->setValue(real));
    math::Vec3 read;
    v->asVec3(read, true, nullptr);
    EXPECT_EQ(read, math::Vec3(2, 2, 2));

    // An ad hoc input takes a whole array: its elements become its own, with their paths.
    impl::Input* list = make("list", AttrType_Null);
    impl::Value array(AttrType_Array);
    // The array value is put together by hand: a block of input pointers, then its address, count,
    // size in bytes and element kind in the payload words. The elements have no node or parent
    // yet.
    auto** elements = static_cast<impl::Input**>(std::malloc(2 * sizeof(impl::Input*)));
    for (int i = 0; i < 2; ++i)
        elements[i] = new impl::Input(nullptr, nullptr, String::format("[%d]", i), AttrType_Real,
                                      AttrType_Null);
    array.payload[impl::Value::kPointerWord] = reinterpret_cast<qm::uint64>(elements);
    array.payload[impl::Value::kCountWord] = 2;
    array.payload[impl::Value::kByteSizeWord] = 2 * sizeof(impl::Input*);
    array.payload[impl::Value::kElementTypeWord] = AttrType_Real;
    // The list takes over the elements themselves, so the test does not clear the array value
    // afterwards. Their paths then start from the list: "[1]" becomes "n.list[1]".
    ASSERT_TRUE(list->setValue(array));
    EXPECT_EQ(list->inputCount(), 2u);
    auto* second = static_cast<impl::Input*>(list->input(1));
    EXPECT_EQ(second->path(), "n.list[1]");
    EXPECT_EQ(second->parentInput(), list);
    EXPECT_EQ(second->ownerNode(), node);
    EXPECT_THAT(consoleOutputOf([&] { EXPECT_FALSE(v->setValue(array)); }),
                HasSubstr("Input::set does not support type Array on non-null node."));
}

// A matrix value is stored as its typed setter stores it, in a block of the input's own whatever
// becomes of the value given; the same matrix again is no change.
TEST_F(SetFixture, SetValueOfAMatrixStoresACopyAsItsSetterWould) {
    const math::Mat4 place(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1);
    const math::Mat3 turn(0, 1, 0, -1, 0, 0, 0, 0, 1);
    const auto stored = [](impl::Input* input) {
        math::Mat4 read;
        input->asMat4(read, false, nullptr);
        return read;
    };
    // The cases pair the kind the input starts with and the kind of matrix given: equal kinds, an
    // input without a kind, and a Mat3 that has to be widened.
    const struct {
        const char* name;
        AttrType start;
        bool fromMat3;
    } cases[] = {
        {"own", AttrType_Mat4, false},
        {"adHoc", AttrType_Null, false},
        {"converted", AttrType_Mat4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The twin gets the same matrix through the typed setter and serves as the expected
        // result, so the widening is not spelled out here again.
        impl::Input* twin = make((String(c.name) + "Twin").buf(), AttrType_Mat4);
        impl::Value value(c.fromMat3 ? AttrType_Mat3 : AttrType_Mat4);
        if (c.fromMat3) {
            value.setMat3(turn);
            consoleOutputOf([&] { twin->setMat3(turn); });
        } else {
            value.setMat4(place);
            twin->setMat4(place);
        }
        impl::Input* m = make(c.name, c.start);
        consoleOutputOf([&] { ASSERT_TRUE(m->setValue(value)); });
        // A later value takes the given one's place: a block still shared would show it.
        value.clear();
        impl::Value later(AttrType_Mat4);
        later.setMat4(math::Mat4());
        EXPECT_EQ(m->type(), AttrType_Mat4);
        EXPECT_EQ(stored(m), stored(twin));
        // The repeat below sets the Mat4, which is no repeat for an input that holds the widened
        // Mat3. The matrix values are cleared by hand on both ways out of the round.
        if (c.fromMat3) {
            later.clear();
            continue;
        }
        scene.calls.clear();
        impl::Value again(AttrType_Mat4);
        again.setMat4(place);
        // This value has a matrix block of its own, so finding no change means that components are
        // compared and not addresses.
        EXPECT_TRUE(m->setValue(again));
        EXPECT_THAT(scene.calls, IsEmpty());
        again.clear();
        later.clear();
    }
}

TEST_F(SetFixture, SetFromAnotherInputCopiesTheValueNotTheConnection) {
    impl::Input* from = make("from", AttrType_String);
    from->setString("abc");
    impl::Input* to = make("to", AttrType_String);
    EXPECT_TRUE(to->set(from));
    String text;
    to->asString(text, true, nullptr);
    EXPECT_EQ(text, "abc");
    // A missing source is refused, and so is an Object below, which has members but no text to
    // copy. The cast picks the overload that takes an input.
    EXPECT_FALSE(to->set(static_cast<interfaces::IInput*>(nullptr)));
    EXPECT_FALSE(to->set(make("obj", AttrType_Object)));
}

TEST_F(SetFixture, StashKeepsTheFirstValueAndRestoresItLater) {
    impl::Input* gain = make("gain", AttrType_Real);
    gain->setReal(2);
    // The first stash puts the value into a second input on the same node, named after this one
    // with "_stash" added and of the same kind.
    EXPECT_TRUE(gain->stash());
    ASSERT_TRUE(node->hasInput("gain_stash", AttrType_Real));
    gain->setReal(7);  // as a modifier would
    // A stash already exists, so this call does not save the 7 but brings back the 2. Calling it
    // before each round of modifiers thus starts from the same value.
    EXPECT_TRUE(gain->stash());
    double value = 0;
    gain->asReal(value, true, nullptr);
    EXPECT_EQ(value, 2);
    auto* detached = new impl::Input(nullptr, nullptr, "x", AttrType_Real, AttrType_Null);
    // Without a node there is nowhere to keep the stash input, so the call fails.
    EXPECT_FALSE(detached->stash());
    detached->decRef();
}

// A buffer set from outside drops the stash, unless the node's modifiers are being applied.
TEST_F(SetFixture, ABufferSetFromOutsideDropsItsStash) {
    impl::Input* buffer = make("b", AttrType_Buffer);
    float data[2] = {1, 2};
    buffer->setBuffer(floats(data, 2));
    buffer->stash();
    // Between beginModifiers and endModifiers a set counts as the modifiers' own work and keeps
    // the stash. The call after it passes the same single float, so only the bracket makes the
    // difference.
    node->beginModifiers();
    buffer->setBuffer(floats(data, 1));
    EXPECT_TRUE(node->hasInput("b_stash", AttrType_Buffer));
    node->endModifiers();
    buffer->setBuffer(floats(data, 1));
    EXPECT_FALSE(node->hasInput("b_stash", AttrType_Buffer));
}

TEST_F(SetFixture, ResetWritesTheDefaults) {
    impl::Input* gain = make("gain", AttrType_Real);
    gain->setDefaultReal(0.25);
    gain->setReal(9);
    impl::Input* object = make("obj", AttrType_Object);
    auto* member = static_cast<impl::Input*>(object->createInput("on", AttrType_Bool));
    member->setDefaultBool(true);
    gain->resetToDefault();
    // An Object has no value of its own to reset. The call goes down to its members, each of which
    // takes its own default.
    object->resetToDefault();
    EXPECT_EQ(gain->value()->component(0), 0.25);
    EXPECT_EQ(member->value()->payload[0], 1u);
}

}  // namespace
