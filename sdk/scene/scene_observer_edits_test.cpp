#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corelib/test_support.h"
#include "sdk/api/scene_observer.h"
#include "sdk/testing/undo_test_support.h"

// Observers that change the scene from inside their handlers, as an editor's outliner does: it
// removes nodes, clears undo and steps through the history while the scene tells it of a change.
// The tests hold no handles of the nodes a handler removes, so a node freed too early shows
// under AddressSanitizer.
namespace {

using namespace qm;
using namespace qm::vessa_sdk;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::testing::texts;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// Runs whatever the test gives it from the handlers.
class EditingObserver : public SceneObserver {
public:
    std::function<void(Node)> added;
    std::function<void(Node)> removed;
    std::function<void(Input)> changed;
    std::function<void()> undoGroupEnded;

    void onNodeAdded(Node node) override {
        if (added) added(node);
    }
    void onNodeRemoved(Node node) override {
        if (removed) removed(node);
    }
    // Connections and values alike.
    void onInputChanged(Input input) override {
        if (changed) changed(input);
    }
    void onInputConnected(Input input) override {
        if (changed) changed(input);
    }
    void onEndUndoGroup() override {
        if (undoGroupEnded) undoGroupEnded();
    }
};

struct ObserverEdits : qm::vessa_sdk::testing::UndoSceneFixture {
    EditingObserver editor;
    const char* removedByHandler = "";
    ObserverEdits() { scene.subscribe(&editor); }

    void removeOther() { scene.removeNode(String(removedByHandler)); }
};

// ---- A handler that removes the node it was told was added ----

struct AddedThenRemovedCase {
    const char* name;
    bool undo;
    // What the operation starts from; the handler is not listening yet.
    std::function<void(ObserverEdits&)> prepare;
    // Brings a node into the scene through the operation under test; the node it returns.
    std::function<Node(ObserverEdits&)> bringIn;
};

void nothing(ObserverEdits&) {}

void makeSources(ObserverEdits& t) {
    Node a = t.make("a"), b = t.make("b");
    b.input("in").connect(a.output("out"));
}

Node cloneB(ObserverEdits& t, bool withDependencies) {
    return t.scene.cloneNode(String("b"), withDependencies, false);
}

const AddedThenRemovedCase kAddedThenRemoved[] = {
    {"create, undo off", false, nothing, [](ObserverEdits& t) { return t.make("n"); }},
    {"create, undo on", true, nothing, [](ObserverEdits& t) { return t.make("n"); }},
    {"clone, undo off", false, makeSources, [](ObserverEdits& t) { return cloneB(t, false); }},
    {"clone with dependencies, undo on", true, makeSources,
     [](ObserverEdits& t) { return cloneB(t, true); }},
    {"restore, undo off while restoring", true,
     [](ObserverEdits& t) {
         t.scene.removeNode(t.make("n"));
         t.scene.disableUndo();
     },
     [](ObserverEdits& t) { return t.scene.restoreNode("n"); }},
};

TEST_F(ObserverEdits, AHandlerRemovingTheAddedNodeLeavesTheCallerAnEmptyHandle) {
    for (const AddedThenRemovedCase& c : kAddedThenRemoved) {
        SCOPED_TRACE(c.name);
        scene.clearNodes(false, StringVector());
        if (c.undo)
            scene.enableUndo();
        else
            scene.disableUndo();
        c.prepare(*this);
        const uint64 sources = scene.nodeCount();
        uint64 removals = 0;
        editor.added = [&](Node node) { removals += scene.removeNode(node) ? 1 : 0; };
        const Node made = c.bringIn(*this);
        editor.added = nullptr;
        EXPECT_FALSE(made);
        EXPECT_GT(removals, 0u);
        EXPECT_EQ(scene.nodeCount(), sources);
    }
}

// The copies of one clone that a handler removes before they are announced are never announced.
TEST_F(ObserverEdits, ACloneCopyRemovedByAnEarlierHandlerIsNotAnnounced) {
    makeSources(*this);
    std::vector<std::string> announced;
    editor.added = [&](Node node) {
        announced.emplace_back(node.name().buf());
        // The first copy announced takes every other copy with it.
        for (const String& name : scene.nodeNames(StringVector()))
            if (name != "a" && name != "b" && name != node.name()) scene.removeNode(name);
    };
    // The copy of a comes first and takes the copy of b, the one asked for.
    EXPECT_FALSE(cloneB(*this, true));
    editor.added = nullptr;
    EXPECT_EQ(announced.size(), 1u);
    EXPECT_EQ(scene.nodeCount(), 3u);
}

// A conversion tells of the old node's removal after the new node is in place; the handler takes
// the new node out again.
TEST_F(ObserverEdits, AHandlerRemovingTheConvertedNodeLeavesTheCallerAnEmptyHandle) {
    scene.defineNode("U");
    make("n");
    editor.removed = [&](Node) {
        for (const String& name : scene.nodeNames(StringVector{"U"})) scene.removeNode(name);
    };
    EXPECT_FALSE(scene.convertNode(Node(scene.findNode("n")), "U"));
    editor.removed = nullptr;
    EXPECT_EQ(scene.nodeCount(), 0u);
}

// ---- A handler that removes another node ----

// a feeds b, c refers to a, and d refers to c. Removing a first cuts it loose (b's input is
// disconnected), then clears the references to it (c's), then tells of the removal; at one of
// these moments the handler removes `other`, one of the nodes the removal is walking over.
struct OtherNodeCase {
    const char* moment;
    // Installs the handler; `t.removedByHandler` names the node it removes.
    std::function<void(ObserverEdits&)> listen;
};

const OtherNodeCase kOtherNode[] = {
    {"b disconnected",
     [](ObserverEdits& t) {
         t.editor.changed = [&t](Input input) {
             if (input.node().name() == "b") t.removeOther();
         };
     }},
    {"c's reference cleared",
     [](ObserverEdits& t) {
         t.editor.changed = [&t](Input input) {
             if (input.node().name() == "c") t.removeOther();
         };
     }},
    {"a removed", [](ObserverEdits& t) { t.editor.removed = [&t](Node) { t.removeOther(); }; }},
};

TEST_F(ObserverEdits, AHandlerMayRemoveAnotherNodeDuringARemoval) {
    for (const OtherNodeCase& c : kOtherNode)
        for (const char* other : {"b", "c", "d"})
            for (const bool undo : {false, true}) {
                SCOPED_TRACE(std::string("at ") + c.moment + ", removing " + other +
                             (undo ? ", undo on" : ", undo off"));
                scene.clearNodes(false, StringVector());
                if (undo)
                    scene.enableUndo();
                else
                    scene.disableUndo();
                {
                    Node a = make("a"), b = make("b"), cNode = make("c"), d = make("d");
                    b.input("in").connect(a.output("out"));
                    cNode.input("ref").setNode(a);
                    d.input("ref").setNode(cNode);
                }
                removedByHandler = other;
                c.listen(*this);
                EXPECT_TRUE(scene.removeNode(String("a")));
                editor.removed = nullptr;
                editor.changed = nullptr;
                EXPECT_FALSE(scene.findNode("a"));
                EXPECT_FALSE(scene.findNode(other));
                if (!undo) continue;
                // The handler's removal fell into the step of the first.
                EXPECT_TRUE(scene.undo(1));
                EXPECT_EQ(scene.nodeCount(), 4u);
                EXPECT_EQ(Node(scene.findNode("b")).input("in").output(),
                          Node(scene.findNode("a")).output("out"));
            }
}

// ---- Handlers that change the history while a step replays ----

struct ReplayEditCase {
    const char* name;
    // The refused operation's words in the warning.
    const char* operation;
    std::function<void(ObserverEdits&)> edit;
};

const ReplayEditCase kReplayEdits[] = {
    {"clears undo", "clear undo", [](ObserverEdits& t) { t.scene.clearUndo(); }},
    {"sets the undo limit", "set the undo limit",
     [](ObserverEdits& t) { t.scene.setUndoLimit(0); }},
    {"undoes", "undo", [](ObserverEdits& t) { EXPECT_FALSE(t.scene.undo(0)); }},
    {"redoes", "redo", [](ObserverEdits& t) { EXPECT_FALSE(t.scene.redo(0)); }},
};

// The handler runs on every node added or removed by the replay; the history it would change is
// the one being replayed, so the change is refused and the replay runs to its end.
TEST_F(ObserverEdits, AHandlerCannotChangeTheHistoryBeingReplayed) {
    for (const ReplayEditCase& c : kReplayEdits) {
        SCOPED_TRACE(c.name);
        scene.clearNodes(false, StringVector());
        scene.setUndoLimit(-1);
        scene.enableUndo();
        {
            Node a = make("a");
            a.input("in").setReal(1.0);
            scene.removeNode(a);
        }
        uint64 calls = 0;
        const auto edit = [&] {
            ++calls;
            c.edit(*this);
        };
        editor.added = [&](Node) { edit(); };
        editor.removed = [&](Node) { edit(); };
        const std::string log = consoleOutputOf([&] {
            EXPECT_TRUE(scene.undo(0));
            EXPECT_TRUE(scene.redo(0));
        });
        editor.added = nullptr;
        editor.removed = nullptr;
        EXPECT_EQ(calls, 4u);
        EXPECT_THAT(
            log, HasSubstr(std::string("Cannot ") + c.operation + " while an undo group is open."));
        EXPECT_EQ(scene.undoList().size(), 3u);
        EXPECT_FALSE(scene.findNode("a"));
        EXPECT_TRUE(scene.undo(0));
        EXPECT_EQ(Node(scene.findNode("a")).input("in").asReal(false), 0.0);
    }
}

// Outside a replay the history is the handler's to clear once the step has closed, although the
// operation that recorded it is still working on the nodes it parked.
TEST_F(ObserverEdits, AHandlerMayClearUndoAtTheEndOfARemoval) {
    scene.enableUndo();
    for (const char* name : {"a", "b", "c"}) make(name);
    editor.undoGroupEnded = [&] { scene.clearUndo(); };
    std::vector<std::string> removed;
    const std::string log = consoleOutputOf([&] {
        removed = texts(scene.removeNodes(StringVector{"a", "b", "c"}));
    });
    editor.undoGroupEnded = nullptr;
    EXPECT_THAT(log, Not(HasSubstr("Cannot clear undo")));
    EXPECT_THAT(removed, ::testing::UnorderedElementsAre("a", "b", "c"));
    EXPECT_EQ(scene.nodeCount(), 0u);
    EXPECT_FALSE(scene.canUndo());
    EXPECT_FALSE(scene.restoreNode("a"));
}

// Clearing all nodes also forgets the history, the step being replayed with it.
TEST_F(ObserverEdits, AHandlerClearingAllNodesEndsTheReplay) {
    scene.enableUndo();
    {
        Node a = make("a"), b = make("b");
        b.input("in").connect(a.output("out"));
        scene.removeNode(a);
        scene.removeNode(b);
    }
    editor.added = [&](Node) { scene.clearNodes(false, StringVector()); };
    EXPECT_TRUE(scene.undo(0));
    editor.added = nullptr;
    EXPECT_EQ(scene.nodeCount(), 0u);
    EXPECT_FALSE(scene.canUndo());
    EXPECT_FALSE(scene.canRedo());
}

// A replayed removal opens and closes groups of its own; none of them is the end of an undo
// group a host should hear of, and clearing undo there is refused like any other.
TEST_F(ObserverEdits, AReplayAnnouncesNoUndoGroupEnds) {
    scene.enableUndo();
    scene.removeNode(make("a"));
    scene.removeNode(make("b"));
    uint64 ends = 0;
    editor.undoGroupEnded = [&] {
        ++ends;
        scene.clearUndo();
    };
    const std::string log = consoleOutputOf([&] {
        EXPECT_TRUE(scene.undo(0));
        EXPECT_TRUE(scene.redo(0));
    });
    EXPECT_EQ(ends, 0u);
    EXPECT_THAT(log, Not(HasSubstr("Cannot clear undo")));
    EXPECT_EQ(scene.undoList().size(), 4u);
    EXPECT_THAT(texts(scene.redoList()), IsEmpty());
}

}  // namespace
