/*
 * Drives a node's input and output containers through creation, reuse, lookup, path parsing,
 * removal and clearing, and checks returned pointers, counts, log text and the calls recorded by
 * the fixture's scene. The fixture tests work on a node named n of type T; many of their
 * expectations depend on what earlier statements left on it, so statement order matters. Log text
 * is captured by running the call inside consoleOutputOf. The last test uses a cloned node
 * instead, with reader threads looking up inputs while the main thread appends.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/testing/node_fixture_test_support.h"
#include "sdk/testing/scene_double_test_support.h"

namespace {

using qm::String;
using qm::StringVector;
using qm::uint64;
using qm::testing::consoleOutputOf;
using qm::vessa_sdk::testing::NodeFixture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;

using ContainerFixture = NodeFixture;

// One node, built up step by step: each step's result and the log line it writes (or that it
// writes none).
TEST_F(ContainerFixture, CreationReuseAndLookupRules) {
    // The expected messages name the node by its type 'T', so this base must not show up in them.
    node->setBases(StringVector{"Base"});
    // The steps capture both pointers by reference: "first x" fills realX and later steps compare
    // against it, so the table cannot be reordered freely.
    interfaces::IInput* realX = nullptr;
    interfaces::IInput* intX = nullptr;
    struct Step {
        const char* what;
        std::function<bool()> action;
        const char* log;  // "" when nothing may be logged
    } steps[] = {
        {"illegal input name", [&] { return !node->createInput("2d", AttrType_Real); },
         "Cannot create illegally-named Input '2d' on node n."},
        {"empty output name", [&] { return !node->createOutput("", AttrType_Real); },
         "Cannot create illegally-named Output '' on node n."},
        {"first x", [&] { return (realX = node->createInput("x", AttrType_Real)) != nullptr; }, ""},
        {"x again", [&] { return node->createInput("x", AttrType_Real) == realX; }, ""},
        {"X finds x", [&] { return node->createInput("X", AttrType_Real) == realX; }, ""},
        {"x as Int is a second input",
         [&] {
             // The same name with another type adds an input instead of reusing one. Lookup by
             // name still returns the earlier Real input, and the count is 2 because "x again" and
             // "X finds x" added nothing.
             intX = node->createInput("x", AttrType_Int);
             return intX && intX != realX && node->input("x") == realX && node->inputCount() == 2;
         },
         ""},
        {"x as Null", [&] { return node->createInput("x", AttrType_Null) == realX; },
         "Cannot re-create Real input n.x as Null."},
        {"array a of Vec3",
         [&] {
             // The two calls may be evaluated in either order; whichever runs second must return
             // the array the first one made, which is why "inputAdded n.a" is expected once below.
             return node->createArray("a", AttrType_Vec3) == node->createArray("a", AttrType_Vec3);
         },
         ""},
        {"array a of Real",
         [&] { return node->createArray("a", AttrType_Real) == node->input("a"); },
         "Cannot re-create Vec3[] input n.a as Real[]."},
        {"Node output", [&] { return !node->createOutput("o", AttrType_Node); },
         "Cannot create output o 'Node' (type not supported for output)."},
        {"missing input is made ad hoc",
         [&] {
             // Taken before the lookup, since the lookup itself adds the input. The count goes
             // from 3 (x, x, a) to 4, the range that the next step's message reports.
             const uint64 before = node->inputCount();
             auto* gain = static_cast<impl::Input*>(node->input("gain"));
             return gain && gain->type() == AttrType_Null && node->inputCount() == before + 1;
         },
         "Input 'gain' not found in 'T' node 'n'."},
        {"index out of range", [&] { return !node->input(uint64{9}); },
         "Input index 9 out of range (4) for 'T' node 'n'."},
        {"missing output", [&] { return !node->output("nope"); },
         "Output 'nope' not found in 'T' node 'n'."},
        {"output index out of range", [&] { return !node->output(uint64{0}); },
         "Output index 0 out of range (0) for 'T' node 'n'."},
        {"lookups that never log",
         [&] {
             // Unlike input("gain") above, these queries must not create what they fail to find:
             // "nope" has no entry in the notifications checked at the end.
             return !node->hasInput("nope", AttrType_Null) && !node->findInput("nope") &&
                    !node->parseInputPath("nope") && !node->findMeta() &&
                    node->hasInput("x", AttrType_Real) && !node->hasInput(uint64{7}, AttrType_Null);
         },
         ""},
    };
    for (const Step& step : steps) {
        bool ok = false;
        // The action runs inside the capture, so the log holds only what this step wrote.
        const std::string log = consoleOutputOf([&] { ok = step.action(); });
        EXPECT_TRUE(ok) << step.what;
        // An empty expectation needs its own branch, because HasSubstr("") matches any log and
        // would let unexpected messages pass.
        if (*step.log)
            EXPECT_THAT(log, HasSubstr(step.log)) << step.what;
        else
            EXPECT_THAT(log, IsEmpty()) << step.what;
    }
    // One notification per input made; reused inputs send none.
    EXPECT_THAT(scene.calls, ElementsAre("inputAdded n.x", "inputAdded n.x", "inputAdded n.a",
                                         "inputAdded n.gain"));
}

TEST_F(ContainerFixture, PathsFindInputsIgnoringCaseAndOutputsExactly) {
    auto* x = node->createInput("x", AttrType_Real);
    auto* object = static_cast<impl::Input*>(node->createInput("obj", AttrType_Object));
    auto* member = object->createInput("gain", AttrType_Real);
    auto* out = node->createOutput("out", AttrType_Real);

    for (const char* path : {"x", "n.x", "N.X"}) EXPECT_EQ(node->findInput(path), x) << path;
    EXPECT_EQ(node->findInput("obj.GAIN"), member);
    EXPECT_EQ(node->findOutput("out"), out);
    EXPECT_EQ(node->findOutput("n.out"), out);
    // Differs from the path found just above only in the case of the node name, which input paths
    // ignore.
    EXPECT_EQ(node->findOutput("N.out"), nullptr);
}

TEST_F(ContainerFixture, ParsedPathsMayNameTheNodeByItsTypeOrABase) {
    node->setBases(StringVector{"xform"});
    auto* x = node->createInput("x", AttrType_Real);
    for (const char* path : {"x", "n.x", "T.x", "XFORM.x"})
        EXPECT_EQ(node->parseInputPath(path), x) << path;
    EXPECT_EQ(node->parseInputPath(""), nullptr);

    // Only the leading element is replaced: an input whose name holds the type stays found.
    auto* object = static_cast<impl::Input*>(node->createInput("myxform", AttrType_Object));
    // Replacing the type name wherever it occurs would turn "xform.myxform.x" into "n.myn.x", and
    // this member would be missed.
    auto* member = object->createInput("x", AttrType_Real);
    EXPECT_EQ(node->parseInputPath("xform.myxform.x"), member);
}

TEST_F(ContainerFixture, ParsedPathsAppendArrayElementsWithinALimit) {
    auto* list = static_cast<impl::Input*>(node->createArray("list", AttrType_Int));
    auto* first = node->parseInputPath("n.list[*]");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(list->inputCount(), 1u);
    EXPECT_EQ(static_cast<impl::Input*>(first)->path(), "n.list[0]");
    // Element 0 exists by now, so the same parse finds it instead of appending another.
    EXPECT_EQ(node->parseInputPath("n.list[0]"), first);

    interfaces::IInput* far = nullptr;
    const std::string log =
        consoleOutputOf([&] { far = node->parseInputPath("n.list[99999999]"); });
    EXPECT_EQ(far, nullptr);
    // Index 99999999 needs 100000000 elements and the list has 1, so 99999999 would have to be
    // appended.
    EXPECT_THAT(log, HasSubstr("Cannot append 99999999 elements to 'n.list' for a path"));
    // The refusal comes before anything is appended, so the list is not left partly grown.
    EXPECT_EQ(list->inputCount(), 1u);
}

// An index that names no position (negative, past int64, not a number) is logged and, like
// "[*]", stands for one past the last element: never a name, never a wrapped position.
TEST_F(ContainerFixture, ParsedPathsAppendForIndicesThatNameNoPosition) {
    auto* list = static_cast<impl::Input*>(node->createArray("list", AttrType_Int));
    // With one element present, a bad index wrongly read as 0 would return that element instead of
    // appending.
    ASSERT_NE(node->parseInputPath("n.list[*]"), nullptr);
    uint64 count = 1;
    // The large values sit at the limits: 9223372036854775808 is 2^63, one past int64;
    // 18446744073709551614 and 18446744073709551615 would wrap to -2 and -1; -18446744073709551616
    // would wrap to 0, the existing element.
    for (const char* path : {"n.list[-5]", "n.list[-2]", "n.list[-1]", "n.list[x]",
                             "n.list[9223372036854775808]", "n.list[18446744073709551614]",
                             "n.list[18446744073709551615]", "n.list[99999999999999999999]",
                             "n.list[-18446744073709551616]", "n.list[99999999999999999999L]"}) {
        SCOPED_TRACE(path);
        interfaces::IInput* found = nullptr;
        const std::string log = consoleOutputOf([&] { found = node->parseInputPath(path); });
        // Compares the whole log, so a second message for the same path fails too.
        EXPECT_EQ(log, std::string("[ERROR] Invalid element index in path: ") + path + "\n");
        // The count rises by one per path, from 2 at the first to 11 at the tenth. A mismatch ends
        // the test, since later expectations build on this count.
        ASSERT_EQ(list->inputCount(), ++count);
        EXPECT_EQ(found, list->input(count - 1));
    }
}

TEST_F(ContainerFixture, RemovalAndClearing) {
    // On a node without inputs or outputs, clearing succeeds while removing the last one reports
    // failure.
    EXPECT_TRUE(node->clearInputs());
    EXPECT_FALSE(node->removeLastInput());
    EXPECT_FALSE(node->removeLastOutput());
    EXPECT_TRUE(node->clearOutputs());

    node->createInput("a", AttrType_Real);
    node->createInput("b", AttrType_Real);
    node->createInput("c", AttrType_Real);
    node->createOutput("o1", AttrType_Real);
    node->createOutput("o2", AttrType_Real);
    // Drops the calls recorded during set-up, so the list at the end covers removals and clearing
    // only.
    scene.calls.clear();

    EXPECT_TRUE(node->removeInput("B"));
    // Removing b closes the gap: c moves from index 2 to 1.
    EXPECT_EQ(static_cast<impl::Input*>(node->input(uint64{1}))->name(), "c");
    EXPECT_TRUE(node->removeLastInput());
    EXPECT_TRUE(node->removeOutput("o1"));
    EXPECT_EQ(static_cast<impl::Output*>(node->output(uint64{0}))->name(), "o2");
    EXPECT_TRUE(node->clearInputs());
    EXPECT_TRUE(node->clearOutputs());
    EXPECT_EQ(node->inputCount(), 0u);
    EXPECT_EQ(node->outputCount(), 0u);
    // The order counts as well: b and c go one by one, and clearInputs then reports a, the only
    // input left.
    EXPECT_THAT(scene.calls, ElementsAre("inputRemoved n.b", "inputRemoved n.c", "markDirty",
                                         "inputRemoved n.a", "markDirty"));
}

TEST_F(ContainerFixture, OutputReuseRules) {
    auto* out = node->createOutput("out", AttrType_Real);
    std::string log =
        consoleOutputOf([&] { EXPECT_EQ(node->createOutput("OUT", AttrType_Null), out); });
    EXPECT_THAT(log, HasSubstr("Cannot re-create Real output n.out as Null."));

    auto* other = node->createOutput("out", AttrType_Int);
    EXPECT_NE(other, out);
    // With two outputs named "out", lookup by name returns the one created first.
    EXPECT_EQ(node->output("out"), out);

    auto* points = node->defineOutput("points", qm::DataType::Float);
    log = consoleOutputOf(
        [&] { EXPECT_EQ(node->defineOutput("points", qm::DataType::Double), points); });
    EXPECT_THAT(log, HasSubstr("Cannot re-create Float[] output n.points as Double[]."));
    EXPECT_TRUE(node->hasOutput("points", AttrType_Buffer));
    // The outputs out, out and points take indices 0 to 2, so 3 is the first index past the end.
    EXPECT_FALSE(node->hasOutput(uint64{3}, AttrType_Null));
}

}  // namespace

// Lookups read a node's input list without its lock while another thread appends to it: the
// list grows (and moves) many times over 2,000 appends, and a node made from another hands its
// shared inputs out (replacing list entries) meanwhile. Every lookup must find what was there
// before it started, and see a consistent list.
TEST(NodeInputsConcurrency, LookupsRunBesideAppends) {
    constexpr int kReaders = 3;
    constexpr int kAppends = 2000;
    // Declared before the copy is made and destroyed after the copy is released, as the copy is
    // placed in this object's scene.
    qm::vessa_sdk::testing::SceneNode source("T", "source");
    for (const char* name : {"gain", "bias", "tint"}) source.make(name, AttrType_Real);
    impl::Node* copy = source->cloneInto(&source.scene, "copy");

    std::atomic<bool> appending{true};
    std::atomic<int> faults{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back([&] {
            const String names[] = {"gain", "bias", "tint"};
            uint64 round = 0;
            // The second condition gives every reader at least three rounds, one per name, even if
            // the appends finish before its thread starts.
            while (appending.load() || round < 3) {
                const String& name = names[round++ % 3];
                impl::Input* found = copy->inputByName(name);
                const bool consistent =
                    found && found->ownerNode() == copy && copy->hasInput(name, AttrType_Real) &&
                    copy->findInput(name) == found && !copy->hasInput("absent", AttrType_Null);
                // The list only grows here and starts with three inputs, so count - 1 cannot
                // underflow and stays a valid index if more are appended before the next call.
                const uint64 count = copy->inputCount();
                const impl::Input* last = copy->storedInput(count - 1);
                if (!consistent || !last || !copy->hasInput(last->nameText(), AttrType_Null))
                    faults.fetch_add(1);
            }
        });
    for (int i = 0; i < kAppends; ++i)
        copy->createInput(("in" + std::to_string(i)).c_str(), AttrType_Int);
    // Must come before the joins, since the readers loop until this flag is cleared.
    appending.store(false);
    for (std::thread& reader : readers) reader.join();

    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(copy->inputCount(), 3u + kAppends);
    // The three cloned inputs come first, so in1999 lies at index 2002.
    EXPECT_EQ(copy->inputByIndex(3 + kAppends - 1)->name(), "in1999");
    // Released only after the joins, when no reader can still be using the copy.
    copy->decRef();
}
