/*
 * Checks a scene's undo and redo history through its public handles: nodes and inputs are edited,
 * undo and redo replay the steps, and the outcome is read back as node identity, values, step
 * texts and the fixture's journal of notifications. A step's text tells what replaying it would
 * do. The undo list starts with the newest step, the redo list with the one to be redone next, and
 * a count of 0 replays all of them.
 */
#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corelib/test_support.h"
#include "sdk/testing/undo_test_support.h"

namespace {

using namespace qm;
using namespace qm::vessa_sdk;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::testing::texts;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using SceneUndo = qm::vessa_sdk::testing::UndoSceneFixture;

// Compares whole lines, so counting "begin" leaves out "beginUndo".
long countOf(const std::vector<std::string>& journal, const std::string& line) {
    return std::count(journal.begin(), journal.end(), line);
}

// Reads through the handle rather than by name, so it also answers for a node that has left the
// scene.
double realOf(const Node& node) {
    return node.input("in").asReal(false);
}

// The edits take effect but leave no step, so even redo(0), which asks for everything, reports
// false. The limit starts at -1, and a negative limit means none.
TEST_F(SceneUndo, NothingIsRecordedUntilUndoIsEnabled) {
    Node a = make("a");
    a.input("in").setReal(1.0);
    scene.removeNode(a);
    EXPECT_FALSE(scene.canUndo());
    EXPECT_FALSE(scene.undo(1));
    EXPECT_FALSE(scene.redo(0));
    EXPECT_EQ(scene.undoLimit(), -1);
}

// With undo on: remove A, which feeds B; undo brings A back with its connection, redo removes it
// again, and a second undo restores the very same node object.
TEST_F(SceneUndo, UndoingARemovalRestoresTheNodeAndItsConnections) {
    scene.enableUndo();
    Node a = make("a"), b = make("b");
    ASSERT_TRUE(b.input("in").connect(a.output("out")));
    ASSERT_TRUE(b.input("ref").setNode(a));
    ASSERT_TRUE(scene.removeNode(a));
    EXPECT_FALSE(b.input("in").connected());

    EXPECT_TRUE(scene.undo(1));
    // Handles compare by the node they refer to, so this also rules out a look-alike made anew
    // under the name.
    EXPECT_EQ(scene.findNode("a"), a);
    EXPECT_EQ(b.input("in").output(), a.output("out"));
    EXPECT_EQ(b.input("ref").asNode(false), a);

    EXPECT_TRUE(scene.redo(1));
    EXPECT_FALSE(scene.findNode("a"));
    EXPECT_FALSE(b.input("in").connected());
    EXPECT_FALSE(b.input("ref").asNode(false));

    EXPECT_TRUE(scene.undo(1));
    EXPECT_EQ(scene.findNode("a"), a);
    EXPECT_EQ(b.input("in").output(), a.output("out"));
}

// Undoing a creation takes the node out but keeps it, so that redo can put the same object back.
// Handles taken before the undo therefore stay usable.
TEST_F(SceneUndo, AnUndoneAddedNodeIsRedoneAsTheSameObject) {
    scene.enableUndo();
    Node a = make("a");
    EXPECT_THAT(texts(scene.undoList()), ElementsAre("Remove T 'a'"));
    EXPECT_TRUE(scene.undo(1));
    EXPECT_EQ(scene.nodeCount(), 0u);
    EXPECT_THAT(texts(scene.redoList()), ElementsAre("Restore T 'a'"));
    EXPECT_TRUE(scene.redo(1));
    EXPECT_EQ(scene.findNode("a"), a);
}

// Two nodes that held one name, one after the other: each step takes back its own node.
TEST_F(SceneUndo, StepsReplayTheirOwnNodeWhenTwoNodesHeldOneName) {
    // Six steps get recorded: make a1, set it to 1, remove it, make a2, set it to 2, remove it.
    // Both nodes are then out of the scene under the name "a", so a step that looked its node up
    // by name could take the wrong one.
    scene.enableUndo();
    Node a1 = make("a");
    a1.input("in").setReal(1.0);
    scene.removeNode(a1);
    Node a2 = make("a");
    ASSERT_NE(a2, a1);
    a2.input("in").setReal(2.0);
    scene.removeNode(a2);

    const auto inScene = [&] { return Node(scene.findNode("a")); };
    struct Step {
        const char* text;
        Node* node;
        double in;
    };
    // Five of the six steps are undone, which leaves the creation of a1. A null node means that
    // the scene should hold no "a" at that point.
    const Step undone[] = {
        {"restores a2", &a2, 2.0},           {"takes back a2's value", &a2, 0.0},
        {"removes a2", nullptr, 0.0},        {"restores a1", &a1, 1.0},
        {"takes back a1's value", &a1, 0.0},
    };
    for (const Step& step : undone) {
        SCOPED_TRACE(step.text);
        ASSERT_TRUE(scene.undo(1));
        EXPECT_EQ(inScene(), step.node ? *step.node : Node());
        if (step.node) {
            EXPECT_EQ(realOf(*step.node), step.in);
        }
    }
    EXPECT_EQ(realOf(a2), 0.0);
    // Runs the five undone steps forward, so both nodes end up removed with their last values. The
    // undo(2) below takes back a2's removal and its value, while a1 stays out.
    EXPECT_TRUE(scene.redo(0));
    EXPECT_FALSE(inScene());
    EXPECT_EQ(realOf(a1), 1.0);
    EXPECT_EQ(realOf(a2), 2.0);
    EXPECT_TRUE(scene.undo(2));
    EXPECT_EQ(inScene(), a2);
    // The host's restore by name still takes the node removed last under the name.
    EXPECT_TRUE(scene.removeNode(a2));
    EXPECT_EQ(Node(scene.restoreNode("a")), a2);
}

// Replay must work with recording off, and a node it removes must stay restorable.
TEST_F(SceneUndo, ReplayWorksWithRecordingOff) {
    scene.enableUndo();
    Node a = make("a");
    scene.disableUndo();
    EXPECT_TRUE(scene.undo(1));
    EXPECT_FALSE(scene.findNode("a"));
    EXPECT_TRUE(scene.redo(1));
    EXPECT_EQ(scene.findNode("a"), a);
}

TEST_F(SceneUndo, TextsOfTheFourActions) {
    Node type = scene.findDef("T");
    type.input("mode").addEnumItem(1, "Low");
    type.input("mode").addEnumItem(2, "High");
    Node a = make("a"), b = make("b");
    a.setDisplayName("Box");
    scene.enableUndo();

    a.input("in").setReal(2.5);
    a.input("mode").setInt(1);
    a.input("mode").setInt(2);
    a.input("mode").setInt(7);  // no such item: the raw value
    a.input("in").connect(b.output("out"));
    a.input("in").disconnect();
    // Appending the element gives no step of its own: the nine edits here end up as eight steps.
    a.input("refs").appendElement();
    a.input("refs").input(uint64(0)).setNode(b);
    scene.removeNode(b);

    // Each text names the state that undo goes back to. The step that set 7 reads "Mode = High"
    // because 2 was there before, and the first one reads "Mode = 0" because no item has that
    // value. Removing b is one step, though refs[0] referred to it.
    EXPECT_THAT(texts(scene.undoList()),
                ElementsAre("Restore T 'b'", "Box : refs[0] = null", "Box : In -> b : out",
                            "Disconnect Box : In", "Box : Mode = High", "Box : Mode = Low",
                            "Box : Mode = 0", "Box : In = 0"));
    scene.undo(0);
    EXPECT_THAT(texts(scene.redoList()),
                ElementsAre("Box : In = 2.5", "Box : Mode = Low", "Box : Mode = High",
                            "Box : Mode = 7", "Box : In -> b : out", "Disconnect Box : In",
                            "Box : refs[0] = b", "Remove T 'b'"));
}

TEST_F(SceneUndo, GroupTextsAndTheEmptyDescription) {
    scene.enableUndo();
    Node a = make("a");
    scene.pushUndoGroup();
    EXPECT_TRUE(scene.inUndoGroup());
    // The step of an open group is listed from the push on, before it has recorded anything.
    EXPECT_EQ(texts(scene.undoList())[0], "(no description)");
    a.input("in").setReal(1.0);
    // The redo text comes first, the undo text second.
    scene.popUndoGroup("R", "U");
    EXPECT_EQ(texts(scene.undoList())[0], "U");
    scene.undo(1);
    EXPECT_EQ(texts(scene.redoList())[0], "R");

    // A group that recorded nothing leaves no step.
    const auto before = texts(scene.undoList());
    scene.pushUndoGroup();
    scene.popUndoGroup("R2", "U2");
    EXPECT_EQ(texts(scene.undoList()), before);

    // The public scope closes its group with its texts when the last copy goes.
    {
        Scene::UndoScope scope(scene, "Redo it", "Undo it");
        // Two copies share one group. The first destructor to run must not close it, or the group
        // would end while the other copy still stands.
        Scene::UndoScope copy = scope;
        a.input("in").setReal(4.0);
    }
    EXPECT_EQ(texts(scene.undoList())[0], "Undo it");
    EXPECT_FALSE(scene.inUndoGroup());
}

TEST_F(SceneUndo, ChangesInOneGroupMerge) {
    scene.enableUndo();
    Node a = make("a"), b = make("b"), c = make("c");
    a.input("in").setReal(1.0);

    // One input set three times: one action back to the first value.
    scene.pushUndoGroup();
    for (double value : {2.0, 3.0, 4.0}) a.input("in").setReal(value);
    // With empty texts the step shows the text of its action, here the way back to 1, the value
    // before the group.
    scene.popUndoGroup(String(), String());
    EXPECT_EQ(texts(scene.undoList())[0], "a : In = 1");
    listen();
    scene.undo(1);
    EXPECT_EQ(realOf(a), 1.0);
    // A single notification shows that undo goes straight from 4 to 1 without passing through 3
    // and 2.
    EXPECT_EQ(countOf(journal, "changed a.in"), 1);
    scene.redo(1);
    EXPECT_EQ(realOf(a), 4.0);

    // a, b, a: only the last action merges, so three changes are replayed.
    scene.pushUndoGroup();
    a.input("in").setReal(5.0);
    b.input("in").setReal(5.0);
    a.input("in").setReal(6.0);
    scene.popUndoGroup(String(), String());
    journal.clear();
    // The replay runs backwards: a from 6 to 5, then b, then a from 5 to 4.
    scene.undo(1);
    EXPECT_EQ(countOf(journal, "changed a.in") + countOf(journal, "changed b.in"), 3);
    EXPECT_EQ(realOf(a), 4.0);

    // A value and then a connection of the same input: undoing restores both.
    scene.pushUndoGroup();
    a.input("in").setReal(9.0);
    a.input("in").connect(c.output("out"));
    scene.popUndoGroup(String(), String());
    scene.undo(1);
    EXPECT_EQ(realOf(a), 4.0);
    EXPECT_FALSE(a.input("in").connected());
}

TEST_F(SceneUndo, StepsAndTheRedoHistory) {
    scene.enableUndo();
    Node a = make("a");
    for (double value : {1.0, 2.0, 3.0}) a.input("in").setReal(value);
    EXPECT_EQ(scene.undoList().size(), 4u);  // the creation and three values
    EXPECT_TRUE(scene.undo(2));
    EXPECT_EQ(realOf(a), 1.0);
    // A new change drops the two undone steps, which no longer follow from the present state.
    // Three steps remain: the creation, 1 and 8.
    a.input("in").setReal(8.0);
    EXPECT_FALSE(scene.canRedo());
    EXPECT_TRUE(scene.undo(0));
    EXPECT_EQ(scene.nodeCount(), 0u);
    EXPECT_FALSE(scene.canUndo());
    // Asking for more steps than there are replays the three and still reports true.
    EXPECT_TRUE(scene.redo(7));
    EXPECT_EQ(realOf(a), 8.0);
}

TEST_F(SceneUndo, LimitKeepsTheNewestSteps) {
    scene.enableUndo();
    Node a = make("a");
    for (double value : {1.0, 2.0, 3.0, 4.0}) a.input("in").setReal(value);
    // Setting the limit drops the oldest steps at once: of five, the two that lead back to 3 and 2
    // stay.
    scene.setUndoLimit(2);
    EXPECT_THAT(texts(scene.undoList()), ElementsAre("a : In = 3", "a : In = 2"));
    a.input("in").setReal(5.0);
    EXPECT_EQ(scene.undoList().size(), 3u);  // recording does not trim

    scene.setUndoLimit(-5);
    a.input("in").setReal(6.0);
    EXPECT_EQ(scene.undoList().size(), 4u);
    EXPECT_EQ(scene.undoLimit(), -5);

    // A limit of 0 empties the history and also keeps new changes from being recorded, although
    // undo is still enabled.
    scene.setUndoLimit(0);
    EXPECT_FALSE(scene.canUndo());
    a.input("in").setReal(7.0);
    EXPECT_FALSE(scene.canUndo());
}

TEST_F(SceneUndo, BufferInputsAndPreviewMembersAreNotRecorded) {
    Node a = make("a");
    Input buffer = a.createInput("data", AttrType_Buffer);
    Input preview = a.createInput("preview", AttrType_Object);
    Input member = preview.createInput("size", AttrType_Real);
    scene.enableUndo();
    float values[2] = {1.0f, 2.0f};
    buffer.setBuffer(BufRef{values, DataType::Float, 2});
    member.setReal(3.0);
    EXPECT_FALSE(scene.canUndo());
}

// Moving or deleting steps while a group is open would leave the group's closing without its
// step.
TEST_F(SceneUndo, StepOperationsAreRefusedWhileAGroupIsOpen) {
    scene.enableUndo();
    Node a = make("a");
    a.input("in").setReal(1.0);
    scene.undo(1);
    scene.pushUndoGroup();
    a.input("in").setReal(2.0);
    const auto undoBefore = texts(scene.undoList());
    struct Case {
        const char* text;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"clear undo", [&] { scene.clearUndo(); }},
        {"undo", [&] { EXPECT_FALSE(scene.undo(1)); }},
        {"redo", [&] { EXPECT_FALSE(scene.redo(1)); }},
        {"set the undo limit", [&] { scene.setUndoLimit(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string log = consoleOutputOf(c.call);
        // A false result alone would not prove the refusal, as undo and redo also answer false
        // when there is nothing to replay, so the message is checked too. The case text is part of
        // that message, and the two must change together.
        EXPECT_THAT(log,
                    HasSubstr(std::string("Cannot ") + c.text + " while an undo group is open."));
        EXPECT_EQ(texts(scene.undoList()), undoBefore);
    }
    EXPECT_EQ(scene.undoLimit(), -1);
    scene.popUndoGroup("R", "U");
    EXPECT_EQ(texts(scene.undoList())[0], "U");
    EXPECT_TRUE(scene.undo(1));
    EXPECT_EQ(realOf(a), 0.0);
}

TEST_F(SceneUndo, ObserversSeeOneBracketPerOperation) {
    scene.enableUndo();
    Node a = make("a");
    a.input("in").setReal(1.0);
    listen();
    // Replaying two steps in one call still gives one begin and one end.
    scene.undo(2);
    EXPECT_EQ(journal.front(), "begin");
    EXPECT_EQ(journal.back(), "end");
    EXPECT_EQ(countOf(journal, "begin"), 1);
    EXPECT_EQ(countOf(journal, "removed a"), 1);
    journal.clear();
    scene.redo(2);
    EXPECT_EQ(countOf(journal, "begin"), 1);
    EXPECT_EQ(countOf(journal, "added a"), 1);

    journal.clear();
    // Of nested groups only the outermost push and pop notify.
    scene.pushUndoGroup();
    scene.pushUndoGroup();
    a.input("in").setReal(2.0);
    scene.popUndoGroup(String(), String());
    scene.popUndoGroup(String(), String());
    EXPECT_THAT(journal, ElementsAre("beginUndo", "changed a.in", "endUndo"));

    // With recording off a push says nothing and a pop still ends the group.
    scene.disableUndo();
    journal.clear();
    scene.pushUndoGroup();
    scene.popUndoGroup(String(), String());
    EXPECT_THAT(journal, ElementsAre("endUndo"));
}

TEST_F(SceneUndo, ClearUndoForgetsStepsAndParkedNodes) {
    scene.enableUndo();
    Node a = make("a");
    scene.removeNode(a);
    scene.undo(1);
    scene.redo(1);
    scene.clearUndo();
    EXPECT_FALSE(scene.canUndo());
    EXPECT_FALSE(scene.canRedo());
    EXPECT_FALSE(scene.restoreNode("a"));
    // The handle still refers to the node, but clearing the history has cut the node's tie to the
    // scene.
    EXPECT_FALSE(a.scene());
    EXPECT_THAT(texts(scene.undoList()), IsEmpty());
}

}  // namespace
