/*
 * Tests the node together with real inputs, outputs, values and descriptions: lifetime, lists of
 * referrers, type tests, hashes, texts and the calls it hands to its scene. SceneNode supplies a
 * node with a scene double that records calls, and its default node is named "n", as the expected
 * paths show. A node made with plain new starts with one reference, which the test has to give
 * back with decRef. Tests with many variants run them from a table, one row at a time.
 */
#include "sdk/model/node.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/interfaces/node_observer.h"
#include "sdk/api/node_handle.h"
#include "sdk/model/input.h"
#include "sdk/model/output.h"
#include "sdk/testing/node_fixture_test_support.h"
#include "sdk/testing/scene_double_test_support.h"
#include "sdk/values/attr_info.h"
#include "sdk/values/layout.h"

namespace {

using qm::RefersTo;
using qm::String;
using qm::StringVector;
using qm::uint64;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::testing::SceneNode;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;

impl::Value realValue(double x) {
    impl::Value v(AttrType_Real);
    v.setReal(x);
    return v;
}

// The instance counters cover the whole process, so the test compares with the values read at the
// start and not with zero.
TEST(Node, NewNodeIsCountedOnceAndEveryPartIsReleasedWithIt) {
    const auto nodes = impl_nodeInstanceCount();
    const auto inputs = impl_inputInstanceCount();
    const auto outputs = impl_outputInstanceCount();

    auto* node = new impl::Node();
    EXPECT_EQ(node->refCount(), 1);
    EXPECT_EQ(impl_nodeInstanceCount(), nodes + 1);
    EXPECT_FALSE(node->dirty(false));
    EXPECT_TRUE(node->typeDesc().isEmpty());
    EXPECT_EQ(node->inputCount(), 0u);
    EXPECT_EQ(node->outputCount(), 0u);
    EXPECT_TRUE(node->libPath().isEmpty());
    EXPECT_EQ(node->scene(true), nullptr);

    auto* object = node->createInput("obj", AttrType_Object);
    static_cast<impl::Input*>(object)->createInput("gain", AttrType_Real);
    auto* list = static_cast<impl::Input*>(node->createArray("list", AttrType_Int));
    ASSERT_NE(list->appendElement(), nullptr);
    node->createOutput("out", AttrType_Real);
    node->defineOutput("points", qm::DataType::Vec3f);
    // The four inputs are obj, its member gain, list and the one element of list: nested inputs
    // count like direct ones.
    EXPECT_EQ(impl_inputInstanceCount(), inputs + 4);
    EXPECT_EQ(impl_outputInstanceCount(), outputs + 2);

    // Drops the only reference. The counters must fall back to their starting values, which also
    // proves that the nested inputs went with their parents.
    node->decRef();
    EXPECT_EQ(impl_nodeInstanceCount(), nodes);
    EXPECT_EQ(impl_inputInstanceCount(), inputs);
    EXPECT_EQ(impl_outputInstanceCount(), outputs);
}

TEST(Node, InputsHeldByAHandleOutliveTheirNodeDetached) {
    auto* node = new impl::Node(nullptr, "T", "n");
    Input kept(node->createInput("x", AttrType_Real));
    auto* list = static_cast<impl::Input*>(node->createArray("list", AttrType_Int));
    // Holds the element but not the array, so the array goes with the node while its element lives
    // on.
    Input element(list->appendElement());
    // The handles hold inputs, not the node, so this ends the node. The pointers back to it must
    // be cleared, or the checks below would read freed memory.
    node->decRef();
    EXPECT_EQ(static_cast<impl::Input*>(kept.impl())->node(), nullptr);
    // The element outlives its array too and points at neither.
    EXPECT_EQ(static_cast<impl::Input*>(element.impl())->node(), nullptr);
    EXPECT_EQ(static_cast<impl::Input*>(element.impl())->parent(), nullptr);
}

// A node held by one input keeps it in place, by more in a block: holders come and go in every
// order, and the node lists exactly the inputs that hold it.
TEST(Node, ReferrersFollowTheirHoldersInAnyOrder) {
    SceneNode holder("T", "holder");
    auto* target = new impl::Node(&holder.scene, "T", "target");
    std::vector<impl::Input*> inputs;
    for (int i = 0; i < 4; ++i)
        inputs.push_back(holder.make(String::format("h%d", i).buf(), AttrType_Node));
    // `holding` lists indices into `inputs`. Both sides are sorted by address because the order of
    // the referrers is not part of what is tested.
    const auto expectReferrers = [&](std::vector<int> holding) {
        std::vector<impl::Input*> expected,
            listed(target->referrers().begin(), target->referrers().end());
        for (const int i : holding) expected.push_back(inputs[i]);
        std::sort(expected.begin(), expected.end());
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, expected);
    };
    // Each row sets holders in the order given, clears some and names those left. Between them the
    // rows remove the first, the last and several holders, and shrink a block back to one: {0, 1,
    // 2} without 1 and 0 leaves 2.
    const struct {
        std::vector<int> set, cleared, left;
    } cases[] = {
        {{0}, {0}, {}},
        {{0, 1}, {0}, {1}},
        {{0, 1}, {1}, {0}},
        {{0, 1, 2}, {1, 0}, {2}},
        {{3, 0, 1, 2}, {3, 0, 2}, {1}},
    };
    for (const auto& c : cases) {
        for (const int i : c.set) ASSERT_TRUE(inputs[i]->setNode(target));
        expectReferrers(c.set);
        for (const int i : c.cleared) ASSERT_TRUE(inputs[i]->setNode(nullptr));
        expectReferrers(c.left);
        // Clears the rest so that the next row starts with no holders.
        for (const int i : c.left) ASSERT_TRUE(inputs[i]->setNode(nullptr));
        expectReferrers({});
    }
    // Holders that go first leave the node's list as they go.
    for (impl::Input* input : inputs) ASSERT_TRUE(input->setNode(target));
    // The input goes while it still holds the target. If it stayed listed, the target would keep a
    // pointer to a dead input.
    ASSERT_TRUE(holder->removeInput("h1"));
    // Closes the gap left by h1: indices 0, 1 and 2 now stand for h0, h2 and h3.
    inputs.erase(inputs.begin() + 1);
    expectReferrers({0, 1, 2});
    // Gives back only the test's own reference; the three remaining inputs still hold the target
    // until the holder goes.
    target->decRef();
}

// A holder that moves to another node, through the setter or a value taken over whole, leaves the
// first node's list as it joins the other's.
TEST(Node, ReferrersFollowAHolderThatMoves) {
    SceneNode holder("T", "holder");
    auto* first = new impl::Node(&holder.scene, "T", "first");
    auto* second = new impl::Node(&holder.scene, "T", "second");
    impl::Input* input = holder.make("h", AttrType_Node);
    using List = std::vector<impl::Input*>;
    // Copies the referrers into a vector, so that each check compares content and order with a
    // plain list.
    const auto listed = [](const impl::Node* node) {
        return List(node->referrers().begin(), node->referrers().end());
    };
    ASSERT_TRUE(input->setNode(first));
    // Moves straight from one node to the other, with no null in between: the setter itself has to
    // take the input off the first list.
    ASSERT_TRUE(input->setNode(second));
    EXPECT_EQ(listed(first), List{});
    EXPECT_EQ(listed(second), List{input});
    // A value that belongs to no input. It holds `first` until the test ends, yet the list checked
    // below names the input alone: holders outside inputs are not listed.
    impl::Value taken(AttrType_Node);
    ASSERT_TRUE(taken.setNode(first));
    ASSERT_TRUE(input->assignValue(taken));
    EXPECT_EQ(listed(first), List{input});
    EXPECT_EQ(listed(second), List{});
    ASSERT_TRUE(input->setNode(nullptr));
    EXPECT_EQ(listed(first), List{});
    first->decRef();
    second->decRef();
}

TEST(Node, TypeDescriptionAndTypeTests) {
    SceneNode plainNode("mesh", "m");
    const impl::Node& plain = *plainNode.node;
    SceneNode derived("sphere", "s");
    derived->setBases(StringVector{"mesh", "geometry"});

    EXPECT_EQ(plain.typeDesc(), "mesh");
    // The bases follow in brackets in the order they were set; without bases the description is
    // the bare type, as for "mesh".
    EXPECT_EQ(derived->typeDesc(), "sphere [mesh, geometry]");
    struct Case {
        const impl::Node* node;
        const char* type;
        bool expected;
    } cases[] = {
        {&plain, "mesh", true},          {&plain, "Mesh", false},  // own type: exact
        {derived.node, "Mesh", true},                              // bases: ignoring case
        {derived.node, "sphere", true},  {derived.node, "Sphere", false},
        {derived.node, "camera", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.node->isTypeOf(String(c.type)), c.expected) << c.type;
    // One match in the list is enough: "camera" fails, but "GEOMETRY" meets the base "geometry".
    // An empty list matches nothing.
    EXPECT_TRUE(derived->isTypeOf(StringVector{"camera", "GEOMETRY"}));
    EXPECT_FALSE(derived->isTypeOf(StringVector()));
}

// The global, 3D-texture and texture-transform tests are answered once, when the type and bases
// are set: a stale answer would leave a global node unfound, a placement unbound or a
// transform's coordinate wrapped.
TEST(Node, KeptTypeTestsFollowTheTypeTheBasesAndCopies) {
    struct Case {
        const char* type;
        StringVector bases;
        bool global;
        bool texture3d;
        bool texform;
    } cases[] = {
        {"global", {}, true, false, false},
        {"Global", {}, false, false, false},  // own type: exact
        {"settings", {"GLOBAL"}, true, false, false},
        {"texture3d", {}, false, true, false},
        {"noise", {"image", "Texture3D"}, false, true, false},
        {"mesh", {"node"}, false, false, false},
        {"texform", {"texture"}, false, false, true},
        {"placementTexform", {"texform", "texture"}, false, false, true},
    };
    for (const Case& c : cases) {
        SceneNode made(c.type, "n");
        // Rows without bases skip the call, so they test the answer given by the constructor
        // alone.
        if (!c.bases.empty()) made->setBases(c.bases);
        // The copy has to carry the same answers as its source, including those that come from
        // bases. It is released at the end of each round.
        impl::Node* copy = made->cloneInto(&made.scene, "copy");
        for (const impl::Node* node : {made.node, copy}) {
            EXPECT_EQ(node->isGlobalType(), c.global) << c.type;
            EXPECT_EQ(node->isTexture3dType(), c.texture3d) << c.type;
            EXPECT_EQ(node->isTexformType(), c.texform) << c.type;
            // Compares the kept answer with a fresh test of type and bases, so the two cannot
            // drift apart in their case rules.
            EXPECT_EQ(node->isGlobalType(), node->isTypeOf(String("global"))) << c.type;
        }
        copy->decRef();
    }
    // Bases set again replace the earlier answer.
    SceneNode changed("noise", "n");
    changed->setBases(StringVector{"global"});
    // The first call makes the node global and the second must undo that: an answer that was only
    // ever switched on would fail here.
    changed->setBases(StringVector{"image"});
    EXPECT_FALSE(changed->isGlobalType());
}

TEST(Node, HashIgnoresTheNameOnlyWhenAskedAndExcludedTypesHashZero) {
    SceneNode a("T", "a");
    SceneNode b("T", "b");
    for (impl::Node* node : {a.node, b.node})
        static_cast<impl::Input*>(node->createInput("x", AttrType_Real))
            ->assignValue(realValue(2.5));

    // The two nodes differ in name alone, so with nothing excluded the name has to make the hashes
    // differ.
    EXPECT_NE(a->hash(StringVector()), b->hash(StringVector()));
    // The excluded words are matched ignoring case for the name: "NAME" works here as "name" does
    // below.
    EXPECT_EQ(a->hash(StringVector{"NAME"}), b->hash(StringVector{"NAME"}));
    // The same list also takes node types: a node whose own type is in it hashes to 0.
    EXPECT_EQ(a->hash(StringVector{"T"}), 0u);

    // With the name still excluded, 3.0 against 2.5 must show. Without this check a hash that
    // ignored the inputs would pass the equality above.
    static_cast<impl::Input*>(b->input("x"))->assignValue(realValue(3.0));
    EXPECT_NE(a->hash(StringVector{"name"}), b->hash(StringVector{"name"}));
}

TEST(Node, HashOfAPathNodeLeavesOutItsFolder) {
    SceneNode a("file", "f");
    // The node's type is "file"; it is the base "path" that makes it a path node.
    a->setBases(StringVector{"path"});
    auto* dir = static_cast<impl::Input*>(a->createInput("dir", AttrType_Real));
    const uint64 before = a->hash(StringVector());
    // Assigning a new value to "dir" would change the hash if that input were part of it.
    dir->assignValue(realValue(7.0));
    EXPECT_EQ(a->hash(StringVector()), before);
}

// Node values may point at each other (scene files can assign any node): the hash must end.
TEST(Node, HashOfANodeValueCycleEnds) {
    SceneNode a("T", "a");
    SceneNode b("T", "b");
    // Adds a Node input called "link" to `from`, points it at `to` and returns it, so that the
    // caller can break the link later.
    auto link = [](impl::Node* from, impl::Node* to) {
        auto* input = static_cast<impl::Input*>(from->createInput("link", AttrType_Node));
        impl::Value value(AttrType_Node);
        value.setNode(to);
        EXPECT_TRUE(input->assignValue(value));
        return input;
    };
    // Makes the shortest cycle between two nodes: hashing a leads to b, whose link leads back to
    // a.
    impl::Input* ab = link(a.node, b.node);
    impl::Input* ba = link(b.node, a.node);

    const uint64 h = a->hash(StringVector{"name"});
    EXPECT_NE(h, 0u);
    // The second call must give the same result, so nothing the first one left behind may affect
    // it.
    EXPECT_EQ(h, a->hash(StringVector{"name"}));

    // Break the cycle of references so both nodes go.
    ab->assignValue(impl::Value(AttrType_Node));
    ba->assignValue(impl::Value(AttrType_Node));
}

TEST(Node, LabelsAndIcons) {
    SceneNode node("T", "myNode");
    // With no label set, the text is made from the name, split before the capital: "myNode" gives
    // "My Node".
    EXPECT_EQ(node->label("en"), "My Node");
    node->labels().set("en", "rug");
    // A label that was set replaces the one made from the name and is capitalised too: "rug" gives
    // "Rug". Asking for "auto" finds the text stored under "en".
    EXPECT_EQ(node->label("auto"), "Rug");

    // With true, a node without an icon of its own gives an empty text; with false it gives some
    // markup all the same.
    EXPECT_TRUE(node->svgIcon(true).isEmpty());
    EXPECT_TRUE(node->svgIcon(false).startsWith("<"));
    node->setIcon(String("\xEF\xBB\xBF<svg/>"));
    // The three bytes set ahead of the tag do not come back, so the text begins with "<".
    EXPECT_EQ(node->svgIcon(true), "<svg/>");
}

TEST(Node, SerializeGivesItsTextBlockAndChecksNoMeshOfANonMesh) {
    SceneNode node;
    // Only the end of the block is checked: the node's name, a semicolon and a line break.
    EXPECT_THAT(std::string(node->serialize(true, false).buf()), ::testing::EndsWith(" n;\n"));
    // The state that marks a running serialization must be over once the call returns.
    EXPECT_FALSE(node->serializing());
    // An empty text would mean that nothing is wrong, so a node that is no mesh has to give a
    // message.
    EXPECT_FALSE(node->checkMesh().isEmpty());
}

TEST(Node, UnboundEntryPointsGiveTheirUnboundResults) {
    SceneNode node;
    // Unbound init, prep, free and changed calls count as successes, so a true result does not
    // show that code ran; hasNodeInit tells the difference. Modify and eval return false instead.
    EXPECT_FALSE(node->hasNodeInit());
    EXPECT_TRUE(node->nodeInit());
    EXPECT_TRUE(node->nodePrep());
    EXPECT_TRUE(node->nodeFree());
    EXPECT_TRUE(node->nodeChanged(nullptr));
    EXPECT_FALSE(node->nodeModify(nullptr, nullptr));
    int out = 0;
    EXPECT_FALSE(node->nodeEval(nullptr, &out));
    EXPECT_EQ(node->data(), nullptr);
}

TEST(Node, ConvertAndCloneGoThroughTheScene) {
    SceneNode node;
    EXPECT_EQ(node->convertTo("other"), nullptr);
    EXPECT_EQ(node->clone(true), nullptr);
    // The double records both requests and returns null, so the null results above come from the
    // scene and not from a refusal by the node.
    EXPECT_THAT(node.scene.calls, ElementsAre("convertNode other", "cloneNode"));

    // A node without a scene has nobody to ask: both calls must give null and not follow a null
    // scene pointer.
    auto* detached = new impl::Node();
    EXPECT_EQ(detached->convertTo("other"), nullptr);
    EXPECT_EQ(detached->clone(false), nullptr);
    detached->decRef();
}

TEST(Node, DirtyFlagAndTheScenesDirtyCache) {
    SceneNode node;
    node->setDirty(true);
    // Setting the flag is passed on to the scene as well as kept in the node.
    EXPECT_THAT(node.scene.calls, ElementsAre("markDirty"));
    EXPECT_TRUE(node->dirty(false));
    node->setDirty(false);
    EXPECT_FALSE(node->dirty(false));
    node.scene.dirtyCacheValid = true;
    // With the node's own flag cleared and the scene's cache valid, the answer for true is clean.
    EXPECT_FALSE(node->dirty(true));
    node->createInput("x", AttrType_Real);
    // Creating an input sets the node's own flag, which is what false reads.
    EXPECT_TRUE(node->dirty(false));
}

TEST(Node, AttributeDescriptionsAcceptRealNodes) {
    RefersTo<impl::AttrInfo> info(new impl::AttrInfo(AttrType_Node));
    info->setAccepted(StringVector{"Mesh"});
    SceneNode sphere("sphere", "s");
    sphere->setBases(StringVector{"mesh"});
    SceneNode camera("camera", "c");
    // The sphere passes through its base, with case ignored: "Mesh" accepts "mesh". The camera has
    // neither that type nor that base.
    EXPECT_TRUE(info->accepts(sphere.node));
    EXPECT_FALSE(info->accepts(camera.node));
}

TEST(Node, LayoutsTakeEntriesFromRealInputs) {
    SceneNode node;
    auto* real = static_cast<impl::Input*>(node->createInput("gain", AttrType_Real));
    real->setLabel("Loudness", "en");
    auto* objects = static_cast<impl::Input*>(node->createArray("layers", AttrType_Object));
    objects->setLabel("Layers", "en");
    auto* first = static_cast<impl::Input*>(objects->appendElement());
    // A member of one element of the array, used below to see how its layout path is generalised.
    auto* member = static_cast<impl::Input*>(first->createInput("weight", AttrType_Real));
    auto* bare = static_cast<impl::Input*>(node->createInput("bare", AttrType_Object));

    RefersTo<impl::Layout> root(impl::Layout::createRoot());
    impl::Layout* gain = root->addInput(real);
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->type(), LayoutType_Input);
    EXPECT_EQ(gain->path(), "n.gain");
    EXPECT_EQ(gain->label("en"), "Loudness");
    EXPECT_EQ(gain->attrType(), AttrType_Real);

    impl::Layout* layers = root->addInput(objects);
    ASSERT_NE(layers, nullptr);
    // An array of objects gets a layout type of its own, which can take entries for the members of
    // its elements.
    EXPECT_EQ(layers->type(), LayoutType_ObjectArray);
    EXPECT_EQ(layers->arrayType(), AttrType_Object);
    impl::Layout* weight = layers->addInput(member);
    ASSERT_NE(weight, nullptr);
    // The index of the element is replaced by [*], so one entry stands for the member in every
    // element.
    EXPECT_EQ(weight->path(), "n.layers[*].weight");

    EXPECT_EQ(root->addInput(bare), nullptr);  // no description
    // Counts gain and layers: weight sits below layers, and the refused input left no entry
    // behind.
    EXPECT_EQ(root->layoutCount(), 2u);
}

}  // namespace
