/*
 * Checks what a scene starts with, what it counts and what is left once it goes. Scenes and nodes
 * are reference counted, so the tests steer lifetimes through handles and block scopes and then
 * read the process-wide instance counts or the nodes that were kept. The iterator test covers the
 * restart after the end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corelib/test_support.h"
#include "sdk/api/node_handle.h"
#include "sdk/testing/scene_test_support.h"

namespace {

using qm::vessa_sdk::testing::namesOf;
using qm::vessa_sdk::testing::SceneFixture;
namespace impl = qm::vessa_sdk::impl;
namespace interfaces = qm::vessa_sdk::interfaces;

using Lifecycle = SceneFixture;

TEST(SceneLifecycle, TheInstanceCountRisesAndFallsAndIdsAreNotReused) {
    // Counts are compared with a starting value, since the counter is shared by all scenes in the
    // process.
    const qm::int64 before = impl_sceneInstanceCount();
    interfaces::IScene* first = impl_createScene();
    // The raw pointer gets its only reference here, and the decRef below ends the scene, so the id
    // has to be read in between.
    first->incRef();
    EXPECT_EQ(impl_sceneInstanceCount(), before + 1);
    const qm::int64 firstId = first->id();
    first->decRef();
    EXPECT_EQ(impl_sceneInstanceCount(), before);
    qm::RefersTo<interfaces::IScene> second(impl_createScene());
    // Greater, not merely different: ids keep rising even though the first scene is gone.
    EXPECT_GT(second->id(), firstId);
    EXPECT_EQ(impl_sceneInstanceCount(), before + 1);
}

TEST_F(Lifecycle, ANewSceneHasTheCurrentFileHeaderAndNothingElse) {
    EXPECT_EQ(scene.fileVersion(), 20260424u);
    EXPECT_TRUE(scene.fileTime().isEmpty());
    EXPECT_TRUE(scene.fileComments().empty());
    EXPECT_EQ(scene.nodeCount(), 0u);
    EXPECT_TRUE(scene.eventsEnabled());
    EXPECT_FALSE(scene.inEventGroup());
    EXPECT_FALSE(scene.isDirtyCacheValid());
}

TEST_F(Lifecycle, TheReadersSettersReplaceTheHeader) {
    scene.setFileVersion(20200101);
    scene.setFileTime("noon");
    scene.addFileComment("one");
    scene.addFileComment("two");
    EXPECT_EQ(scene.fileVersion(), 20200101u);
    EXPECT_EQ(scene.fileTime(), qm::String("noon"));
    EXPECT_EQ(qm::testing::texts(scene.fileComments()), (std::vector<std::string>{"one", "two"}));
    scene.clearFileComments();
    EXPECT_TRUE(scene.fileComments().empty());
}

TEST_F(Lifecycle, NodeCountLeavesDefinitionsOut) {
    // This adds a definition but no node, so counting definitions as well would give at least 2
    // below.
    scene.defineNode("camera");
    create("mesh");
    EXPECT_EQ(scene.nodeCount(), 1u);
}

TEST(SceneLifecycle, ANodeKeptByTheHostOutlivesItsScene) {
    qm::vessa_sdk::Node kept;
    // Taken before the scene exists, so its definitions count as new instances and have to be gone
    // again at the end.
    const qm::int64 liveNodes = impl_nodeInstanceCount();
    {
        qm::RefersTo<interfaces::IScene> scene(impl_createScene());
        kept = qm::vessa_sdk::Node(scene->createNode("mesh", "m", "Shown"));
        scene->createNode("mesh", "other", "");
    }
    ASSERT_FALSE(kept.isNull());
    // The node's link to its scene must be cleared when the scene goes; otherwise it would point
    // at a destroyed object.
    EXPECT_EQ(kept->scene(false), nullptr);
    EXPECT_EQ(kept->scene(true), nullptr);
    EXPECT_STREQ(kept->name().buf(), "m");
    EXPECT_STREQ(kept->displayName().buf(), "Shown");
    EXPECT_TRUE(kept->isTypeOf("node"));
    // Only the kept node is left of the scene's nodes and definitions.
    EXPECT_EQ(impl_nodeInstanceCount(), liveNodes + 1);
}

// The node values between a scene's nodes are cut as the scene goes, at the top level and down in
// an array alike, also where the host keeps the held node: the scene let go of it too.
TEST(SceneLifecycle, AKeptNodeHoldsNoneOfTheNodesItsSceneLetGo) {
    using qm::vessa_sdk::AttrType_Node;
    qm::vessa_sdk::Node holder, held;
    {
        qm::RefersTo<interfaces::IScene> scene(impl_createScene());
        holder = qm::vessa_sdk::Node(scene->createNode("t", "holder", ""));
        // This handle is declared after the scene and so is released before it. From then on only
        // the scene and the two node values can keep the node alive.
        const qm::vessa_sdk::Node gone(scene->createNode("t", "gone", ""));
        held = qm::vessa_sdk::Node(scene->createNode("t", "held", ""));
        ASSERT_TRUE(holder.createInput("direct", AttrType_Node).setNode(gone));
        qm::vessa_sdk::Input list = holder.createArray("list", AttrType_Node);
        ASSERT_TRUE(list.appendElement().setNode(gone));
        ASSERT_TRUE(list.appendElement().setNode(held));
    }
    EXPECT_TRUE(holder.input("direct").asNode(false).isNull());
    const qm::vessa_sdk::Input list = holder.input("list");
    // Only the values are cut: the array keeps both elements, each now holding no node.
    ASSERT_EQ(list.inputCount(), 2u);
    EXPECT_TRUE(list.input(uint64_t{0}).asNode(false).isNull());
    EXPECT_TRUE(list.input(uint64_t{1}).asNode(false).isNull());
}

TEST_F(Lifecycle, AnIteratorOverNoNodesStartsOverAfterItsEnd) {
    // An empty type list matches nothing. The caller owns the iterator and gives it back with
    // decRef.
    interfaces::INodeIterator* none = scene.findNodes(qm::StringVector(), false, false);
    EXPECT_EQ(none->first(), nullptr);
    EXPECT_EQ(none->next(), nullptr);
    none->decRef();
    create("t", "a");
    create("t", "b");
    interfaces::INodeIterator* two = scene.nodes("t", false);
    // A new iterator needs no call to first(): next() begins with the first node.
    EXPECT_STREQ(two->next()->name().buf(), "a");
    EXPECT_STREQ(two->next()->name().buf(), "b");
    // The end is reported by a single null, after which next() goes round again: a, b, null, a. A
    // loop must therefore stop at the first null.
    EXPECT_EQ(two->next(), nullptr);
    EXPECT_STREQ(two->next()->name().buf(), "a");
    two->decRef();
}

}  // namespace
