/*
 * Exercises how an input and an output of two nodes connect, refuse, move and come apart, and how
 * an input's connection can be switched off and on again. The fixture builds both nodes on a scene
 * double, and every test drives the links from the input's side, the output's side or both.
 * Results are read in three places: the state of the two ends, the texts the scene double collects
 * in `calls`, and the console output captured around a call. Tests that look at `calls` for one
 * step clear it just before that step. The later fixture adds a ready output and input for the
 * disabled state, in which the connection sits on a separate record input.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/testing/scene_double_test_support.h"

namespace {

using qm::String;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::testing::RecordingScene;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;

// Also records the two texts that name each closed undo group.
class NamingScene : public RecordingScene {
public:
    // The base call has to come first: it adds the entry to `calls` that the two texts are then
    // appended to.
    void popUndoGroup(const String& done, const String& undone) override {
        RecordingScene::popUndoGroup(done, undone);
        calls.back() += std::string(" ") + done.buf() + " | " + undone.buf();
    }
};

// Picks the recorded calls that begin with `head`, in the order they were made. Searching
// backwards from position 0 can match only at the very start, so a text that has `head` further in
// is left out.
std::vector<std::string> callsStartingWith(const RecordingScene& scene, const std::string& head) {
    std::vector<std::string> matching;
    for (const std::string& call : scene.calls)
        if (call.rfind(head, 0) == 0) matching.push_back(call);
    return matching;
}

// Two nodes of one scene: `a` offers outputs, `b` takes inputs.
struct Connections : ::testing::Test {
    // Declared before the nodes because they are built with its address, and so destroyed after
    // the destructor body has released them.
    NamingScene scene;
    impl::Node* a = new impl::Node(&scene, "T", "a");
    impl::Node* b = new impl::Node(&scene, "T", "b");
    // Drops the fixture's own reference to each node. A test that releases `b` itself has to put a
    // new node in its place, or this would release it twice.
    ~Connections() override {
        b->decRef();
        a->decRef();
    }
    impl::Output* output(const char* name, AttrType type) {
        return static_cast<impl::Output*>(a->createOutput(name, type));
    }
    impl::Input* input(impl::Node* node, const char* name, AttrType type) {
        return static_cast<impl::Input*>(node->createInput(name, type));
    }
};

// One row of the table: an output kind, an input kind and whether the two may be joined.
struct ConnectCase {
    AttrType outputType;
    AttrType inputType;
    bool connects;
};

// The rule is directional: a Bool output feeds a Real input, but a Real output does not feed a
// Bool one.
TEST_F(Connections, KindsConnectByTheTable) {
    const ConnectCase cases[] = {
        {AttrType_Real, AttrType_Int, true},      {AttrType_Real, AttrType_Vec3, true},
        {AttrType_Real, AttrType_Bool, false},    {AttrType_Bool, AttrType_Real, true},
        {AttrType_UInt, AttrType_Bool, true},     {AttrType_Int, AttrType_Vec2, false},
        {AttrType_Vec3, AttrType_Rgba, true},     {AttrType_Quat, AttrType_Real, false},
        {AttrType_Mat3, AttrType_Mat4, true},     {AttrType_Mat4, AttrType_Vec4, false},
        {AttrType_String, AttrType_String, true}, {AttrType_String, AttrType_Real, false},
        {AttrType_Real, AttrType_String, false},  {AttrType_Bool, AttrType_String, false},
    };
    int index = 0;
    for (const ConnectCase& c : cases) {
        // Each row gets a fresh name, used for the output on `a` and the input on `b`, so no row
        // meets a connection made by an earlier one.
        const String name = String::format("x%d", index++);
        impl::Output* out = output(name.buf(), c.outputType);
        impl::Input* in = input(b, name.buf(), c.inputType);
        SCOPED_TRACE(std::string(attrTypeName(c.outputType)) + " -> " + attrTypeName(c.inputType));
        // Both sides are asked before anything is connected, and must give the same answer.
        EXPECT_EQ(in->canConnect(out), c.connects);
        EXPECT_EQ(out->canConnect(in), c.connects);
        bool connected = false;
        // Captured for each row by itself, so the checks below see the text of this attempt alone.
        const std::string log = consoleOutputOf([&] { connected = in->connect(out); });
        EXPECT_EQ(connected, c.connects);
        EXPECT_EQ(in->output(), c.connects ? out : nullptr);
        EXPECT_EQ(out->connectedTo(in), c.connects);
        if (c.connects) {
            EXPECT_THAT(log, IsEmpty());
        } else {
            // The input is named first although the value flows from the output. The third row,
            // Real to Bool, gives "Cannot connect Bool 'b.x2' to Real 'a.x2', they have
            // incompatible types."
            const std::string expected = std::string("Cannot connect ") +
                                         attrTypeName(c.inputType) + " 'b." + name.buf() + "' to " +
                                         attrTypeName(c.outputType) + " 'a." + name.buf() +
                                         "', they have incompatible types.";
            EXPECT_THAT(log, HasSubstr(expected));
        }
    }
}

TEST_F(Connections, BufferOutputsFeedBuffersOfAnyDataType) {
    auto* points = static_cast<impl::Output*>(a->defineOutput("points", qm::DataType::Float));
    impl::Input* doubles = input(b, "doubles", AttrType_Buffer);
    // The element type of a buffer travels in one word of the value's payload, so assigning this
    // value turns the input into a buffer of doubles.
    impl::Value doubleBuffer(AttrType_Buffer);
    doubleBuffer.payload[impl::Value::kElementTypeWord] = qm::uint64(qm::DataType::Double);
    ASSERT_TRUE(doubles->assignValue(doubleBuffer));
    ASSERT_EQ(doubles->bufferType(), qm::DataType::Double);
    // The output was defined with Float and the input holds Double, yet they connect: the element
    // types need not agree.
    EXPECT_TRUE(doubles->connect(points));

    // The freedom covers buffers only; a String input still refuses the same output, with the
    // usual message.
    impl::Input* text = input(b, "text", AttrType_String);
    const std::string log = consoleOutputOf([&] { EXPECT_FALSE(text->connect(points)); });
    EXPECT_THAT(log, HasSubstr("they have incompatible types."));
}

// Everything inside the captured block has to stay silent, the refusals as well as the repeated
// connections.
TEST_F(Connections, QuietRefusalsAndTrivialSuccesses) {
    impl::Output* out = output("out", AttrType_Real);
    impl::Input* own = input(a, "own", AttrType_Real);
    impl::Input* x = input(b, "x", AttrType_Real);
    // Has no node that would release it, so the test drops the reference itself further down.
    auto* orphan = new impl::Output(nullptr, "lost", AttrType_Real);
    const std::string log = consoleOutputOf([&] {
        EXPECT_FALSE(own->connect(out));  // its own node
        EXPECT_FALSE(out->connect(own));
        EXPECT_FALSE(x->connect(orphan));  // an output without a node
        EXPECT_FALSE(out->connect(nullptr));
        // Only this call changes anything. The two after it find the link in place and answer
        // true, which is why one listed input and one notification are expected.
        EXPECT_TRUE(x->connect(out));
        EXPECT_TRUE(x->connect(out));  // already connected
        EXPECT_TRUE(out->connect(x));
    });
    EXPECT_THAT(log, IsEmpty());
    EXPECT_EQ(out->inputCount(), 1u);
    EXPECT_THAT(callsStartingWith(scene, "inputConnected"),
                ElementsAre("inputConnected b.x to a.out from none"));
    orphan->decRef();

    // On the input's side null means "no output" and succeeds by disconnecting, while the output's
    // side refused null above.
    EXPECT_TRUE(x->connect(nullptr));
    EXPECT_FALSE(x->connected());
    EXPECT_FALSE(out->connected());
}

TEST_F(Connections, UpstreamNodeGetsTheCycleText) {
    // a.out feeds b.x, so b's output may not feed a.
    ASSERT_TRUE(input(b, "x", AttrType_Real)->connect(output("out", AttrType_Real)));
    // An output on the downstream node: joining it to `a` would close the loop a, b, a.
    auto* back = static_cast<impl::Output*>(b->createOutput("back", AttrType_Real));
    impl::Input* y = input(a, "y", AttrType_Real);
    // The plain question already answers no, so a caller can find out without causing a log line.
    EXPECT_FALSE(y->canConnect(back));
    std::string log = consoleOutputOf([&] { EXPECT_FALSE(y->connect(back)); });
    EXPECT_THAT(log, HasSubstr("Cannot connect 'a.y' to 'b.back', it would create a cycle."));
    // The same refusal asked from the output's side is worded differently: a colon follows the
    // output's path instead of a comma and "it".
    log = consoleOutputOf([&] { EXPECT_FALSE(back->connect(y)); });
    EXPECT_THAT(log, HasSubstr("Cannot connect 'a.y' to 'b.back': would create a cycle."));
    // A refused connection leaves both ends as they were.
    EXPECT_FALSE(y->connected());
    EXPECT_FALSE(back->connected());
}

// The output's side also puts the input first, but ends in ": incompatible types." where the
// input's side writes ", they have incompatible types."
TEST_F(Connections, OutputSideRefusalsUseItsOwnTexts) {
    impl::Output* out = output("out", AttrType_Real);
    impl::Input* flag = input(b, "flag", AttrType_Bool);
    const std::string log = consoleOutputOf([&] { EXPECT_FALSE(out->connect(flag)); });
    EXPECT_THAT(log,
                HasSubstr("Cannot connect Bool 'b.flag' to Real 'a.out': incompatible types."));
}

TEST_F(Connections, NodesOfAnotherSceneAreRefusedOnBothSides) {
    // Declared before `far`, which is built on it, and still alive when `far` is released at the
    // end.
    RecordingScene other;
    auto* far = new impl::Node(&other, "T", "far");
    impl::Input* x = input(far, "x", AttrType_Real);
    impl::Output* out = output("out", AttrType_Real);
    // Both are Real, so the kinds would match; the differing scenes alone decide the refusal.
    EXPECT_FALSE(x->canConnect(out));
    std::string log = consoleOutputOf([&] { EXPECT_FALSE(x->connect(out)); });
    EXPECT_THAT(log, HasSubstr("Cannot connect Real 'far.x' to Real 'a.out', they are in "
                               "different scenes."));
    log = consoleOutputOf([&] { EXPECT_FALSE(out->connect(x)); });
    EXPECT_THAT(log, HasSubstr("Cannot connect Real 'far.x' to Real 'a.out': different scenes."));
    far->decRef();
}

TEST_F(Connections, MovingAnInputSendsOneNotificationWithBothOutputs) {
    impl::Output* first = output("first", AttrType_Real);
    impl::Output* second = output("second", AttrType_Real);
    impl::Input* x = input(b, "x", AttrType_Real);
    ASSERT_TRUE(x->connect(first));
    // Forgets the first connection, so that what remains comes from the move alone.
    scene.calls.clear();
    ASSERT_TRUE(x->connect(second));
    // The move is reported as one step from the old output to the new one, with no "to none" in
    // between.
    EXPECT_THAT(callsStartingWith(scene, "inputConnected"),
                ElementsAre("inputConnected b.x to a.second from a.first"));
    EXPECT_FALSE(first->connectedTo(x));
    EXPECT_TRUE(second->connectedTo(x));
    EXPECT_EQ(x->refCount(), 2);  // the node's and the second output's

    // From the output's side the output's node hears of it.
    scene.calls.clear();
    ASSERT_TRUE(first->connect(x));
    EXPECT_THAT(callsStartingWith(scene, "inputConnected"),
                ElementsAre("inputConnected b.x to a.first from a.second"));
    // Still 2: the output that lost the input gave its reference back as the other took one.
    EXPECT_EQ(x->refCount(), 2);
}

// An input of kind Null has no kind yet, and takes Vec3 from the first output it is connected to.
TEST_F(Connections, AdHocInputTakesTheOutputsKind) {
    impl::Input* adHoc = input(b, "p", AttrType_Null);
    impl::Output* position = output("position", AttrType_Vec3);
    ASSERT_TRUE(adHoc->connect(position));
    EXPECT_EQ(adHoc->type(), AttrType_Vec3);
    // Starts with values other than zero, so the zeros checked below must have been written by the
    // read of the default.
    qm::math::Vec3 fallback{1, 2, 3};
    EXPECT_TRUE(adHoc->defaultAsVec3(fallback));
    EXPECT_EQ(fallback, (qm::math::Vec3{0, 0, 0}));
    EXPECT_TRUE(position->connectedTo(adHoc));
}

TEST_F(Connections, DisconnectingClearsBothSidesAndMarksTheNodeDirty) {
    impl::Output* out = output("out", AttrType_Real);
    impl::Input* x = input(b, "x", AttrType_Real);
    ASSERT_TRUE(x->connect(out));
    // Clears the mark first, so that finding the node dirty later can only come from the
    // disconnect.
    b->setDirty(false);
    scene.calls.clear();
    x->disconnect();
    EXPECT_FALSE(x->connected());
    EXPECT_FALSE(out->connectedTo(x));
    EXPECT_TRUE(b->dirty(false));
    EXPECT_THAT(callsStartingWith(scene, "inputConnected"),
                ElementsAre("inputConnected b.x to none from a.out"));
    // Only the node's reference is left; the output has returned the one it held while connected.
    EXPECT_EQ(x->refCount(), 1);
}

// An input held beyond its node (by a handle) must not stay listed by the output it fed.
TEST_F(Connections, ReleasingANodeDisconnectsItsInputs) {
    impl::Output* out = output("out", AttrType_Real);
    impl::Input* x = input(b, "x", AttrType_Real);
    ASSERT_TRUE(x->connect(out));
    // Stands for the reference of a handle and keeps the input alive once its node is gone.
    x->incRef();
    b->decRef();
    // The fixture's destructor releases `b`, so it needs a live node again.
    b = new impl::Node(&scene, "T", "b");
    EXPECT_FALSE(x->connected());
    EXPECT_FALSE(out->connectedTo(x));
    EXPECT_EQ(out->inputCount(), 0u);
    // The remaining reference is the one taken above; those of the node and of the output are both
    // gone.
    EXPECT_EQ(x->refCount(), 1);
    x->decRef();
}

// ---- Disabled outputs ----

struct DisabledOutputs : Connections {
    // Initialised after the base fixture, whose nodes `a` and `b` these calls need.
    impl::Output* out = output("out", AttrType_Real);
    impl::Input* x = input(b, "x", AttrType_Real);
    // Looks up the meta input of `x` that holds the connection while it is disabled. It is looked
    // up anew on each call, because it need not exist before the first disabling.
    impl::Input* record() const { return x->findMeta("_od", AttrType_Real); }
};

// Disabling moves the connection from `x` to the record, so `x` reads as unconnected while
// `disabledOutput` still finds the output. Enabling moves it back.
TEST_F(DisabledOutputs, DisablingParksTheConnectionOnItsRecord) {
    ASSERT_TRUE(x->connect(out));
    ASSERT_TRUE(x->disableOutput(true));
    EXPECT_FALSE(x->connected());
    EXPECT_TRUE(x->outputDisabled());
    EXPECT_EQ(x->disabledOutput(), out);

    impl::Input* parked = record();
    ASSERT_NE(parked, nullptr);
    // The record lives below the node's `_meta`, under the name of the input it belongs to.
    EXPECT_EQ(parked->path(), "b._meta.x._od");
    EXPECT_EQ(parked->type(), AttrType_Real);
    EXPECT_EQ(parked->output(), out);
    // The link works both ways: the record can name its input, and an ordinary input answers that
    // it is no record.
    EXPECT_TRUE(parked->isDisabledOutputMeta());
    EXPECT_EQ(parked->disabledInput(), x);
    EXPECT_FALSE(x->isDisabledOutputMeta());
    EXPECT_EQ(x->disabledInput(), nullptr);

    ASSERT_TRUE(x->disableOutput(false));
    EXPECT_EQ(x->output(), out);
    // The record stays after enabling and is merely empty, so its existence alone does not mean
    // that the output is disabled.
    EXPECT_FALSE(parked->connected());
    EXPECT_FALSE(x->outputDisabled());
    EXPECT_EQ(x->disabledOutput(), nullptr);
}

// The first text names the step done and the second its reverse, so enabling shows the same pair
// swapped.
TEST_F(DisabledOutputs, UndoGroupsAreNamedByTheInputsLabel) {
    ASSERT_TRUE(x->connect(out));
    scene.calls.clear();
    ASSERT_TRUE(x->disableOutput(true));
    EXPECT_THAT(callsStartingWith(scene, "popUndoGroup"),
                ElementsAre("popUndoGroup x : Disable Eval | x : Enable Eval"));
    scene.calls.clear();
    ASSERT_TRUE(x->disableOutput(false));
    EXPECT_THAT(callsStartingWith(scene, "popUndoGroup"),
                ElementsAre("popUndoGroup x : Enable Eval | x : Disable Eval"));
}

TEST_F(DisabledOutputs, NothingToParkOrBringBackIsRefused) {
    // An input of kind Node cannot be disabled at all, whatever its connection.
    impl::Input* target = input(b, "target", AttrType_Node);
    EXPECT_FALSE(target->canDisableOutput());
    EXPECT_FALSE(target->disableOutput(true));
    // This answer does not depend on a connection: `x` has none yet, and the attempt to disable it
    // below still fails.
    EXPECT_TRUE(x->canDisableOutput());
    b->setDirty(false);
    EXPECT_FALSE(x->disableOutput(true));  // unconnected, no record
    EXPECT_TRUE(b->dirty(false));          // marked all the same
    EXPECT_FALSE(x->disableOutput(false));
    ASSERT_TRUE(x->connect(out));
    EXPECT_FALSE(x->disableOutput(false));  // connected, nothing parked
    ASSERT_TRUE(x->disableOutput(true));
    EXPECT_FALSE(x->disableOutput(true));  // already parked
    EXPECT_TRUE(x->outputDisabled());
}

// With `out` parked, connecting `x` to `other` first restores `out` on `x`, then empties the
// record, and only then moves `x` on.
TEST_F(DisabledOutputs, ConnectingElsewhereBringsTheParkedOutputBackInOneGroup) {
    impl::Output* other = output("other", AttrType_Real);
    ASSERT_TRUE(x->connect(out));
    ASSERT_TRUE(x->disableOutput(true));
    scene.recordsUndo = true;
    scene.calls.clear();
    ASSERT_TRUE(x->connect(other));
    EXPECT_EQ(x->output(), other);
    EXPECT_FALSE(x->outputDisabled());
    EXPECT_FALSE(record()->connected());
    ASSERT_FALSE(scene.calls.empty());
    // The first and last recorded calls open and close an undo group, and the closing texts name
    // the parked output rather than the new one.
    EXPECT_EQ(scene.calls.front(), "pushUndoGroup");
    EXPECT_EQ(scene.calls.back(), "popUndoGroup Disconnect a : out | Connect a : out");
    // The last entry reads "from a.out" and not "from none" because the parked output was back on
    // `x` before the move.
    EXPECT_THAT(callsStartingWith(scene, "inputConnected"),
                ElementsAre("inputConnected b.x to a.out from none",
                            "inputConnected b._meta.x._od to none from a.out",
                            "inputConnected b.x to a.other from a.out"));
}

TEST_F(DisabledOutputs, DisconnectingDropsTheParkedConnection) {
    ASSERT_TRUE(x->connect(out));
    ASSERT_TRUE(x->disableOutput(true));
    // `x` itself has no output at this point, so the call has to reach the record as well;
    // otherwise `out` would still list an input.
    x->disconnect();
    EXPECT_FALSE(x->connected());
    EXPECT_FALSE(x->outputDisabled());
    EXPECT_FALSE(out->connected());
}

// A record left from an earlier disable while the user connected the input again from the
// output's side: disabling parks the current connection, and enabling brings that one back.
TEST_F(DisabledOutputs, DisablingAfterAnOutputSideConnectionParksTheCurrentOne) {
    impl::Output* current = output("current", AttrType_Real);
    ASSERT_TRUE(x->connect(out));
    ASSERT_TRUE(x->disableOutput(true));
    // Unlike a connection made from the input's side, this one leaves the record alone: `x` now
    // has `current` while `out` stays parked.
    ASSERT_TRUE(current->connect(x));
    EXPECT_EQ(x->disabledOutput(), out);

    // The record has room for one output, so parking `current` lets go of `out`, which ends up
    // without any input.
    ASSERT_TRUE(x->disableOutput(true));
    EXPECT_FALSE(x->connected());
    EXPECT_EQ(x->disabledOutput(), current);
    EXPECT_FALSE(out->connected());
    ASSERT_TRUE(x->disableOutput(false));
    EXPECT_EQ(x->output(), current);
    EXPECT_FALSE(x->outputDisabled());
}

TEST_F(DisabledOutputs, RecordsOfArrayElementsFindTheirOwners) {
    auto* list = static_cast<impl::Input*>(b->createArray("list", AttrType_Real));
    // A neighbour that is never disabled, there to show that a record belongs to one element and
    // not to the whole list.
    list->appendElement();
    auto* element = static_cast<impl::Input*>(list->appendElement());
    ASSERT_NE(element, nullptr);
    ASSERT_TRUE(element->connect(out));
    ASSERT_TRUE(element->disableOutput(true));
    impl::Input* parked = element->findMeta("_od", AttrType_Real);
    ASSERT_NE(parked, nullptr);
    // The way back from the record leads to the exact element, here the second, not to the list
    // that holds it.
    EXPECT_EQ(parked->disabledInput(), element);
    // The other element has no record of its own.
    EXPECT_FALSE(static_cast<impl::Input*>(list->input(qm::uint64{0}))->outputDisabled());
}

}  // namespace
