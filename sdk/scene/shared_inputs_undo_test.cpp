// Inputs that nodes of one type share until first written: undo and handles see each node's own
// input, and a write to one node never reaches another or the definition.
#include <gtest/gtest.h>

#include "sdk/testing/undo_test_support.h"

namespace {

using namespace qm;
using namespace qm::vessa_sdk;

using SharedInputsUndo = qm::vessa_sdk::testing::UndoSceneFixture;

TEST_F(SharedInputsUndo, UndoingAFirstWriteRestoresTheDefaultOfThatNodeOnly) {
    scene.enableUndo();
    Node a = make("a"), b = make("b");
    ASSERT_TRUE(a.input("in").setReal(2.0));
    ASSERT_TRUE(scene.undo(1));
    EXPECT_EQ(a.input("in").asReal(false), 0.0);
    ASSERT_TRUE(scene.redo(1));
    EXPECT_EQ(a.input("in").asReal(false), 2.0);
    EXPECT_EQ(b.input("in").asReal(false), 0.0);
    EXPECT_EQ(make("c").input("in").asReal(false), 0.0);
}

// A handle taken before any write holds the node's own input: later writes through the node
// and through the handle are one and the same input.
TEST_F(SharedInputsUndo, AHandleTakenBeforeTheFirstWriteIsTheNodesInput) {
    scene.enableUndo();
    Node a = make("a"), b = make("b");
    Input held = a.input("mode");
    EXPECT_EQ(held.path(), "a.mode");
    ASSERT_TRUE(a.input("mode").setInt(7));
    EXPECT_EQ(held.asInt(false), 7);
    ASSERT_TRUE(held.setInt(9));
    EXPECT_EQ(a.input("mode").asInt(false), 9);
    ASSERT_TRUE(scene.undo(2));
    EXPECT_EQ(held.asInt(false), 0);
    EXPECT_EQ(b.input("mode").asInt(false), 0);
}

}  // namespace
