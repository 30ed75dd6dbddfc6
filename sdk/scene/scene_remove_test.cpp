#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corelib/test_support.h"
#include "sdk/model/node.h"
#include "sdk/testing/undo_test_support.h"

namespace {

using namespace qm;
using namespace qm::vessa_sdk;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::testing::texts;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

using SceneRemove = qm::vessa_sdk::testing::UndoSceneFixture;

TEST_F(SceneRemove, RemovedNodeLeavesTablesAndGivesItsNameBack) {
    make("mesh5");
    Node other = make("other");
    EXPECT_TRUE(scene.removeNode(String("mesh5")));
    EXPECT_FALSE(scene.findNode("mesh5"));
    EXPECT_EQ(scene.nodeCount(), 1u);
    EXPECT_THAT(texts(scene.nodeNames(String())), ElementsAre("other"));
    EXPECT_EQ(make("mesh5").name(), "mesh5");

    EXPECT_FALSE(scene.removeNode(String("nothing")));
    EXPECT_FALSE(scene.removeNode(Node()));
    EXPECT_TRUE(scene.removeNode(other));
    EXPECT_FALSE(scene.removeNode(other));
}

// Removing another scene's node must not take this scene's node of the same name.
TEST_F(SceneRemove, NodeOfAnotherSceneIsNotRemovedByItsName) {
    Scene elsewhere(impl_createScene());
    Node stranger = elsewhere.createNode("T", "a");
    make("a");
    EXPECT_FALSE(scene.removeNode(stranger));
    EXPECT_TRUE(scene.findNode("a"));
}

TEST_F(SceneRemove, WellKnownNodesAreProtected) {
    qm::vessa_sdk::testing::WellKnownChain chain(scene);
    Node plain = make("plain");
    const std::vector<std::pair<const char*, Node>> cases = {
        {"global", chain.global},         {"state", chain.state},
        {"world", chain.world},           {"settings", chain.settings},
        {"camera", chain.camera},         {"lens", chain.lens},
        {"sensor", chain.sensor},         {"environment", chain.environment},
        {"beautyPass", chain.beautyPass}, {"material", chain.material},
    };
    for (const auto& [name, node] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(scene.canRemoveNode(node));
        // Captured by an initialiser: clang 14 cannot capture a structured binding.
        const std::string log =
            consoleOutputOf([&, &node = node] { EXPECT_FALSE(scene.removeNode(node)); });
        EXPECT_THAT(log, HasSubstr(std::string("Cannot remove node ") + name + "."));
        EXPECT_TRUE(scene.findNode(name));
    }
    EXPECT_TRUE(scene.canRemoveNode(plain));
    EXPECT_FALSE(scene.canRemoveNode(Node()));

    // Lists skip what is protected and remove the rest.
    consoleOutputOf([&] {
        EXPECT_THAT(texts(scene.removeNodes(StringVector{"camera", "plain"})),
                    ElementsAre("plain"));
    });
    EXPECT_TRUE(scene.findNode("camera"));
}

// Everything that pointed at the node, and everything it pointed at, is cut.
TEST_F(SceneRemove, RemovalCutsConnectionsAndNodeValuesBothWays) {
    Node a = make("a"), b = make("b"), c = make("c"), d = make("d");
    ASSERT_TRUE(b.input("in").connect(a.output("out")));
    ASSERT_TRUE(a.input("in").connect(c.output("out")));
    ASSERT_TRUE(a.input("ref").setNode(c));
    ASSERT_TRUE(d.input("ref").setNode(a));
    ASSERT_TRUE(d.input("refs").appendElement().setNode(a));

    EXPECT_TRUE(scene.removeNode(a));
    EXPECT_FALSE(b.input("in").connected());
    EXPECT_FALSE(c.output("out").connected());
    EXPECT_FALSE(a.input("ref").asNode(false));
    EXPECT_FALSE(d.input("ref").asNode(false));
    EXPECT_FALSE(d.input("refs").input(uint64(0)).asNode(false));
}

// Undo off: the node is let go; a handle the host kept stays usable and no longer reaches the
// scene, even after the scene is gone.
TEST_F(SceneRemove, WithoutUndoRemovedNodeIsDetachedAndCannotBeRestored) {
    Node a = make("a");
    EXPECT_TRUE(scene.removeNode(a));
    EXPECT_FALSE(scene.restoreNode("a"));
    EXPECT_FALSE(a.scene());
    scene = Scene(nullptr);
    EXPECT_TRUE(a.input("in").setReal(2.0));
    EXPECT_EQ(a.name(), "a");
}

TEST_F(SceneRemove, RestoreTakesTheLastRemovedOfANameWithoutItsConnections) {
    scene.enableUndo();
    Node first = make("a"), b = make("b");
    ASSERT_TRUE(b.input("in").connect(first.output("out")));
    EXPECT_TRUE(scene.removeNode(first));
    Node second = make("a");
    EXPECT_TRUE(scene.removeNode(second));

    EXPECT_EQ(scene.restoreNode("a"), second);
    EXPECT_TRUE(scene.removeNode(second));
    EXPECT_EQ(scene.restoreNode("$undo_remove$a"), second);
    EXPECT_EQ(scene.findNode("a"), second);
    EXPECT_EQ(scene.nodeCount(), 2u);
    EXPECT_FALSE(b.input("in").connected());
    EXPECT_FALSE(scene.restoreNode("missing"));
}

// Restoring a name another node holds would leave two nodes under one name.
TEST_F(SceneRemove, RestoreRefusesANameThatIsTaken) {
    scene.enableUndo();
    Node parked = make("a");
    scene.removeNode(parked);
    Node taker = make("a");
    const std::string log = consoleOutputOf([&] { EXPECT_FALSE(scene.restoreNode("a")); });
    EXPECT_THAT(log, HasSubstr("Cannot restore node a: the name is taken."));
    EXPECT_EQ(scene.findNode("a"), taker);
    EXPECT_EQ(scene.nodeCount(), 1u);

    scene.removeNode(taker);
    EXPECT_EQ(scene.restoreNode("a"), taker);
    scene.removeNode(taker);
    EXPECT_EQ(scene.restoreNode("a"), taker);  // the later removal comes back first
}

TEST_F(SceneRemove, RemoveNodesOfATypeGoInDependencyOrderAsOneStep) {
    scene.enableUndo();
    Node a = make("a"), b = make("b"), c = make("c");
    scene.createNode("other", "keep");
    ASSERT_TRUE(a.input("in").connect(b.output("out")));  // a depends on b
    ASSERT_TRUE(b.input("ref").setNode(c));               // b depends on c
    listen();

    EXPECT_THAT(texts(scene.removeNodes(String("T"))), ElementsAre("c", "b", "a"));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "begin"), 1);
    EXPECT_EQ(journal.front(), "begin");
    EXPECT_EQ(journal.back(), "end");
    EXPECT_EQ(texts(scene.undoList())[0], "Restore 3 nodes");
    EXPECT_TRUE(scene.undo(1));
    EXPECT_THAT(texts(scene.redoList()), ElementsAre("Remove 3 nodes"));
    EXPECT_EQ(scene.nodeCount(), 4u);
    EXPECT_EQ(a.input("in").output(), b.output("out"));
    EXPECT_EQ(b.input("ref").asNode(false), c);

    scene.removeNodes(String("other"));
    EXPECT_EQ(texts(scene.undoList())[0], "Restore 1 node");
}

TEST_F(SceneRemove, RemoveNodesOfNoNodeStillBracketsOneEventGroup) {
    scene.enableUndo();
    make("a");
    listen();
    EXPECT_THAT(texts(scene.removeNodes(String("absent"))), IsEmpty());
    EXPECT_THAT(journal, ElementsAre("begin", "beginUndo", "endUndo", "end"));
    EXPECT_THAT(texts(scene.undoList()), ElementsAre("Remove T 'a'"));
}

TEST_F(SceneRemove, RemoveNodesByNameRemovesEachOnce) {
    make("a");
    make("b");
    EXPECT_THAT(texts(scene.removeNodes(StringVector{"a", "nobody", "a", "b"})),
                UnorderedElementsAre("a", "b"));
    EXPECT_EQ(scene.nodeCount(), 0u);
    EXPECT_THAT(texts(scene.removeNodes(StringVector())), IsEmpty());
}

TEST_F(SceneRemove, ClearingAllNodesKeepsDefinitionsAndForgetsHistory) {
    scene.enableUndo();
    Node a = make("a");
    Node parked = make("p");
    make("b");
    scene.removeNode(parked);
    a.input("in").setReal(3.0);
    scene.undo(1);
    ASSERT_TRUE(scene.canUndo() && scene.canRedo());
    listen();

    EXPECT_EQ(scene.clearNodes(false, StringVector{"T"}), 2u);
    EXPECT_THAT(journal, ElementsAre("begin", "beginUndo", "endUndo", "end"));
    EXPECT_EQ(scene.nodeCount(), 0u);
    EXPECT_TRUE(scene.findDef("T"));
    // Steps that replay by name must not reach the nodes that come next.
    EXPECT_FALSE(scene.canUndo());
    EXPECT_FALSE(scene.canRedo());
    EXPECT_FALSE(scene.restoreNode("p"));
    EXPECT_FALSE(a.scene());
    EXPECT_FALSE(parked.scene());
    EXPECT_EQ(make("a").name(), "a");
}

// Nodes that refer to each other are let go when the scene lets go of them.
TEST_F(SceneRemove, ClearingAndDestroyingReleaseNodeValueCycles) {
    const int64 before = impl_nodeInstanceCount();
    for (int round = 0; round < 2; ++round) {
        Scene own(impl_createScene());
        Node x = own.createNode("T", "x"), y = own.createNode("T", "y");
        x.createInput("ref", AttrType_Node).setNode(y);
        // A cycle the setter refuses, as a scene file could still hold it.
        vessa_sdk::impl::Value back(AttrType_Node);
        back.setNode(x.impl());
        static_cast<vessa_sdk::impl::Input*>(y.createInput("ref", AttrType_Node).impl())
            ->assignValue(back);
        x = Node();
        y = Node();
        if (round == 0) {
            EXPECT_EQ(own.clearNodes(false, StringVector()), 2u);
        }
    }
    EXPECT_EQ(impl_nodeInstanceCount(), before);
}

// A parked node gave its name back on removal; letting it go must not free the name again
// while another node holds it.
TEST_F(SceneRemove, ClearUndoLeavesNamesOfLiveNodesTaken) {
    scene.enableUndo();
    scene.removeNode(make("mesh5"));
    Node live = make("mesh5");
    scene.clearUndo();
    EXPECT_EQ(make("mesh5").name(), "mesh6");
    EXPECT_EQ(scene.findNode("mesh5"), live);
}

TEST_F(SceneRemove, ClearingUnreferencedNodesKeepsTheStateAndKeptTypes) {
    qm::vessa_sdk::testing::WellKnownChain chain(scene);
    Node loose = make("loose");
    Node kept = scene.createNode("light", "lamp");
    Node keptNeeds = make("needed");
    kept.createInput("ref", AttrType_Node).setNode(keptNeeds);
    Node used = make("used");
    chain.world.createInput("ref", AttrType_Node).setNode(used);

    EXPECT_EQ(scene.clearNodes(true, StringVector{"light"}), 1u);
    EXPECT_FALSE(scene.findNode("loose"));
    for (const char* name : {"lamp", "needed", "used", "camera", "global", "state"})
        EXPECT_TRUE(scene.findNode(name)) << name;

    // Now everything left is a dependency of the state or kept: nothing is selected, no group.
    scene.removeNode(kept);
    scene.removeNode(keptNeeds);
    listen();
    EXPECT_EQ(scene.clearNodes(true, StringVector()), 0u);
    EXPECT_THAT(journal, IsEmpty());
}

}  // namespace
