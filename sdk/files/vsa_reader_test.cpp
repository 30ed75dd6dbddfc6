/*
 * Feeds short scene texts to the text scene reader and checks the scene they leave and the
 * messages they log. A test usually passes a text to the fixture's parse, then looks inputs up by
 * path and compares values, types, counts or referenced nodes. The scene belongs to the fixture
 * and keeps its nodes from one parse to the next, so a later text in the same test may name nodes
 * of an earlier one, and the order of the parses matters. Two parameterized suites cover header
 * comments and reference loops. The tests that read from a file write it to a temporary folder and
 * call the reader directly, in one case comparing the outcome with the same text read from memory.
 */
#include "sdk/files/vsa_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "corelib/testing/file_test_support.h"
#include "sdk/api/scene_progress.h"
#include "sdk/model/output.h"
#include "sdk/testing/vsa_reader_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using VsaReader = VsaFixture;

// One header text with the version it must give. The name becomes the suffix of the generated
// test, so it has to be unique and made of letters and digits.
struct HeaderCase {
    const char* name;
    std::string text;
    uint64 version;
    const char* warning;
};

class VsaHeader : public VsaFixture, public ::testing::WithParamInterface<HeaderCase> {};

// Headers are judged by the version the scene ends with. A malformed version comment costs a
// warning but not the read, which is why success is expected of every case.
TEST_P(VsaHeader, GivesTheFileVersion) {
    std::string log;
    EXPECT_TRUE(parse(GetParam().text, log));
    EXPECT_EQ(scene.fileVersion(), GetParam().version);
    // An empty warning means that the case makes no claim about the log.
    if (*GetParam().warning) {
        EXPECT_THAT(log, HasSubstr(GetParam().warning));
    }
}

// The cases fix how a version is chosen. A text that gives none gets 20260424, and an explicit
// version beats a date after it. A scene date up to 2019-11-21 gives 20181004, while from
// 2019-11-22 the date itself is the version. In the bare date form the day comes first, so
// 03-02-2021 becomes 20210203, and that form needs exactly a date and a time: a third word makes
// it an ordinary comment.
INSTANTIATE_TEST_SUITE_P(
    VsaReader, VsaHeader,
    ::testing::Values(HeaderCase{"NoHeaderIsTheCurrentVersion", "", 20260424, ""},
                      HeaderCase{"VersionComment", "# version: 20200317\n", 20200317, ""},
                      HeaderCase{"VersionWinsOverADate",
                                 "# version: 20250101\n# vessa scene - 2020-01-05T1\n", 20250101,
                                 ""},
                      HeaderCase{"BadVersionWarnsAndIsIgnored", "# version: soon\n", 20260424,
                                 "Failed to parse VSA version comment: # version: soon"},
                      HeaderCase{"OlderHeaderBeforeTheCutOff",
                                 "# vessa scene - 2019-11-21T08:00:00\n", 20181004, ""},
                      HeaderCase{"OlderHeaderFromTheCutOff",
                                 "# Vessa Scene - 2019-11-22T08:00:00\n", 20191122, ""},
                      HeaderCase{"DayMonthYearComment", "#  03-02-2021 12:00:00 \n", 20210203, ""},
                      HeaderCase{"LegacyExporter", "# legacy exporter 2017 (v3)\n", 20181004, ""},
                      HeaderCase{"ThreeWordsAreNoDate", "# 03-02-2021 12:00 x\n", 20260424, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VsaReader, TakesTheTimeCommentOrTheTimeOfReadingAndKeepsEveryComment) {
    ASSERT_TRUE(parse("  # vessa scene  \n# time: 2020-05-01T10:00:00+0200\n# note\n"));
    EXPECT_EQ(std::string(scene.fileTime().buf()), "2020-05-01T10:00:00+0200");
    // The comments are kept in text order with the blanks around them trimmed: the first line is
    // written with two spaces on each side. The time comment stays in the list although its value
    // was also taken as the file time.
    EXPECT_EQ(
        qm::testing::texts(scene.fileComments()),
        (std::vector<std::string>{"# vessa scene", "# time: 2020-05-01T10:00:00+0200", "# note"}));

    // This text has no time comment, so the earlier time must give way to the time of reading. The
    // clock can't be predicted, so the check is on the shape alone: date, time and a signed
    // four-digit offset.
    ASSERT_TRUE(parse("lamp a;"));
    EXPECT_TRUE(std::regex_match(scene.fileTime().buf(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d{4})")))
        << scene.fileTime().buf();
}

TEST_F(VsaReader, NodeStatementsDirectivesAndBlocks) {
    // Made as a lamp before the read, so that the text's "mesh old:" meets an existing node of
    // another type.
    create("lamp", "old");
    ASSERT_TRUE(parse(R"(
        lamp a:
          .power = 2.5;
        lamp b;
          .count = 5;
        mesh old:
          .label = "reused";
        remove b;
        define gizmo;
        with gizmo:
          .size = 3.0;
        with a:
          .seed = 9u;
    )"));
    // "lamp b;" opened no block, so ".count" still went to a.
    EXPECT_EQ(real("a.power"), 2.5);
    // The colon is what opens a block. The semicolon after "lamp b" makes the node but leaves the
    // block of a open, and b is removed later without disturbing a.
    EXPECT_EQ(read("a.count", &impl::Input::asInt), 5);
    // "with" reopens the block of a node made earlier, after other blocks have come between.
    EXPECT_EQ(read("a.seed", &impl::Input::asUInt), 9u);
    EXPECT_EQ(scene.findNode("b"), nullptr);
    // A node statement reuses a node of that name whatever its type.
    EXPECT_EQ(std::string(scene.findNode("old")->type().buf()), "lamp");
    EXPECT_EQ(text("old.label"), "reused");
    // A defined node is looked up with findDef, and "with" finds it by its plain name just as it
    // finds a scene node.
    auto* gizmo = static_cast<impl::Node*>(scene.findDef("gizmo"));
    ASSERT_NE(gizmo, nullptr);
    // The definition had no size input of its own in this text; assigning 3.0 is what gives it
    // one, typed Real after the value.
    EXPECT_TRUE(gizmo->hasInput("size", AttrType_Real));
}

// Each text must fail with its message, and the header and the nodes made before the error must
// survive the failure.
TEST_F(VsaReader, ErrorsStopTheReadKeepWhatCameBeforeAndStillSetTheHeader) {
    struct Case {
        std::string text;
        // A part of the log that must appear, with the position in it, so a change in where an
        // error is reported fails the case too.
        std::string error;
    };
    // The index in a buffer error counts numbers, not elements: pos3f[1] takes indices 0 to 2, so
    // the fourth number fails at index 3. The count 4611686018427387904 is 2^62; at 12 bytes for a
    // pos3f its size would be 3 * 2^64, which wraps to 0 in 64 bits, so a test of the wrapped size
    // alone would let it through.
    const Case cases[] = {
        {"lamp a;\n.power = 2.0;", "PARSE ERROR (3,12): 'with' node not set (input: .power)."},
        {"with nobody:\n.power = 2.0;", "PARSE ERROR (3,12): 'with' node not set (input: .power)."},
        // A block whose node a statement removed addresses no node.
        {"lamp a;\nlamp b:\nremove b;\n.power = 2.0;",
         "PARSE ERROR (5,12): 'with' node not set (input: .power)."},
        {"lamp a;\nghost.power = 1.0;", "PARSE ERROR (3,17): node 'ghost.power' not found ."},
        // At the token that is not understood, not at the one before it.
        {"lamp a;\na.power 1.0;", "PARSE ERROR (3,11): unrecognized token '1.0'.."},
        {"lamp a;\na.power = 1e5;",
         "BAD TOKEN (3,13): expected '(scalar|buffer|reference)', found ';'."},
        {"lamp a;\na.power = 1.0 x", "BAD TOKEN (3,15): expected ';', found 'x'."},
        {"lamp a;\na.power |= 3;", "BAD TOKEN (3,12): expected '(null|path)', found '3'."},
        {"lamp a;\na.power | 3;", "BAD TOKEN (3,11): expected '=', found '3'."},
        {"lamp a;\na.axis = vec3(1 2);",
         "BAD TOKEN (3,18): expected '(scalar|buffer|reference)', found ';'."},
        {"lamp a;\n)", "INVALID TOKEN (2,8): ')'"},
        {"lamp a;\na.power = 1.0;\na.power.x = 2.0;",
         "TYPE ERROR (4,15): cannot assign Object to Real @ a.power."},
        {"lamp a;\na.names[0] = 1.0;",
         "TYPE ERROR (3,16): cannot assign Real[] to String[] @ a.names."},
        {"lamp a;\na.weights[x] = 1.0;", "INVALID BRACKET LIST TOKEN (3,10): 'x'"},
        {"lamp a;\na.weights[ 1] = 1.0;", "PARSE ERROR (3,19): invalid input array index: [ 1]."},
        {"lamp a;\na.weights[5000000] = 1.0;",
         "PARSE ERROR (3,24): invalid input array index: [5000000]."},
        {"lamp a;\na.points = pos3f[*]{};",
         "PARSE ERROR (3,21): invalid buffer element count: [*]."},
        {"lamp a;\na.points = pos3f[4611686018427387904]{1 2 3};",
         "PARSE ERROR (3,44): invalid buffer element count: [4611686018427387904]."},
        {"lamp a;\na.points = pos3f[1]{1 2 3 4};",
         "BUFFER ERROR (3,28): Cannot add 4 @ index 3 of pos3f[1].."},
        {"lamp a;\na.weights = int32[2]{1 2 99999999999};",
         "BUFFER ERROR (3,37): Cannot add 99999999999 @ index 2 of int32[2].."},
        {"lamp a;\na.bytes = rgba8[2]{.1.8.4.abcd};",
         "PARSE ERROR (3,31): decompressed length mismatch, expected 8, found 0."},
    };
    // The cases share one scene. The "with nobody" text makes no node a itself and relies on the
    // case before it for the check that a exists, so a case that declares a has to stay first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Drops the comment of the case before, so that the list compared at the end of the loop
        // can hold this read's comment alone.
        scene.clearFileComments();
        std::string log;
        EXPECT_FALSE(parse("# first\n" + c.text, log));
        EXPECT_THAT(log, HasSubstr(c.error));
        EXPECT_NE(scene.findNode("a"), nullptr);
        // The version and time are set after a failed read as well. Since "# first" gives no
        // version, the scene gets the same one as a text without a header.
        EXPECT_EQ(scene.fileVersion(), 20260424u);
        EXPECT_FALSE(scene.fileTime().isEmpty());
        EXPECT_EQ(qm::testing::texts(scene.fileComments()), std::vector<std::string>{"# first"});
    }
}

// Node a is written before b and c, so its references and connections can be met only after the
// text has ended. Those that name nothing are logged and passed over, and the read still succeeds.
TEST_F(VsaReader, ConnectionsAndReferencesWaitForTheWholeText) {
    std::string log;
    ASSERT_TRUE(parse(R"(
        lamp a:
          .power |= b.outPower;
          .power |= c.outPower;
          .target = c;
          .children[*] = b;
          .children[*] = null;
          .children[*] = c;
          .tint |= ghost.outColor;
          .axis |= b.nothing;
          .uv |= b.outColor.x;
          .mode = nobody;
        lamp b;
        lamp c;
    )",
                      log));
    // Two connections were written to this input, and the later one, from c, is the one that
    // holds.
    const auto* power = input("a.power");
    ASSERT_NE(power->output(), nullptr);
    EXPECT_EQ(std::string(static_cast<impl::Output*>(power->output())->path().buf()), "c.outPower");
    EXPECT_EQ(nodeName("a.target"), "c");
    // The null in the middle keeps its element, so the three appends give indices 0, 1 and 2, and
    // c is found at 2 rather than 1.
    EXPECT_EQ(input("a.children")->inputCount(), 3u);
    EXPECT_EQ(nodeName("a.children[0]"), "b");
    EXPECT_EQ(nodeName("a.children[2]"), "c");
    EXPECT_THAT(log, HasSubstr("Cannot connect nonexistent node ghost to a.tint."));
    EXPECT_THAT(log, HasSubstr("Cannot connect nonexistent output b.nothing to a.axis."));
    EXPECT_THAT(log, HasSubstr("Invalid output: b.outColor.x."));
    EXPECT_THAT(log, HasSubstr("Cannot assign nonexistent node nobody to a.mode."));

    // A source of null disconnects the input. The text names a without declaring it, as the node
    // is still in the scene from the first read.
    ASSERT_TRUE(parse("a.power |= null;"));
    EXPECT_EQ(input("a.power")->output(), nullptr);
}

// More references than the reader looks up at once, each kind spread over the file: to nodes
// made later, to one made before, to one shared by many, twice from one input (the last wins, at
// the place of the first) and to names never made. Each takes its node, the shared node lists its
// referrers in file order, and the missing names are reported in file order.
TEST_F(VsaReader, ManyReferencesTakeTheirNodesInFileOrder) {
    constexpr int kHolders = 600;
    // This node comes before its referrers, while hub and the b nodes are added to the text after
    // them.
    std::string text = "lamp early;\n";
    std::string expectedLog;
    for (int i = 0; i < kHolders; ++i) {
        const std::string a = "a" + std::to_string(i);
        text += "lamp " + a + ":\n  .target = b" + std::to_string(i) + ";\n";
        text += "  .children[*] = hub;\n  .children[*] = early;\n";
        // Four holders (0, 150, 300 and 450) set their target twice. For a150 the target is first
        // b150 and then b151, and b151 must win.
        if (i % 150 == 0) text += "  .target = b" + std::to_string(i + 1) + ";\n";
        // Six holders also name a ghost. Their elements 0 and 1 are hub and early, so the ghost is
        // element 2, and the expected messages are built here in the order of the text.
        if (i % 100 == 0) {
            text += "  .children[*] = ghost" + std::to_string(i) + ";\n";
            expectedLog += "Cannot assign nonexistent node ghost" + std::to_string(i) + " to " + a +
                           ".children[2].\n";
        }
    }
    for (int i = 0; i <= kHolders; ++i) text += "lamp b" + std::to_string(i) + ";\n";
    text += "lamp hub;\n";
    std::string log;
    ASSERT_TRUE(parse(text, log));
    std::string reported;
    std::istringstream lines(log);
    // Cuts each message at "Cannot" to drop whatever stands before it, and leaves other log lines
    // out, so that the comparison is about the missing names and their order.
    for (std::string line; std::getline(lines, line);)
        if (line.find("nonexistent node") != std::string::npos)
            reported += line.substr(line.find("Cannot")) + "\n";
    EXPECT_EQ(reported, expectedLog);
    auto* hub = static_cast<impl::Node*>(scene.findNode("hub"));
    auto* early = static_cast<impl::Node*>(scene.findNode("early"));
    ASSERT_TRUE(hub && early);
    // Each of the 600 holders refers once to hub and once to early, so a lost or doubled reference
    // shows in the counts before the order is compared.
    ASSERT_EQ(hub->referrers().size(), uint64{kHolders});
    ASSERT_EQ(early->referrers().size(), uint64{kHolders});
    for (int i = 0; i < kHolders; ++i) {
        const std::string a = "a" + std::to_string(i);
        // Repeats the choice made when the text was built: a0 ends at b1, a1 at its first and only
        // target, b1 too.
        const std::string target = "b" + std::to_string(i % 150 == 0 ? i + 1 : i);
        ASSERT_EQ(nodeName((a + ".target").c_str()), target);
        // Compares the inputs themselves by pointer, so the i-th referrer has to be the element of
        // the i-th holder and not merely some input that refers to hub.
        ASSERT_EQ(hub->referrers()[i], input((a + ".children[0]").c_str())) << i;
        ASSERT_EQ(early->referrers()[i], input((a + ".children[1]").c_str())) << i;
    }
}

// The text is put after declarations of a, b and c, so it holds just the references and
// connections that form the shape.
struct LoopCase {
    const char* name;
    std::string text;
    const char* refusal;  // the one message for the reference refused, or null
};

class VsaReferenceLoops : public VsaFixture, public ::testing::WithParamInterface<LoopCase> {};

// References wait for the whole text and are checked for loops together; the reference that
// closes a loop, in the order of the text, is refused with the setter's own message and the
// others are set.
TEST_P(VsaReferenceLoops, RefuseOnlyTheReferenceThatClosesALoop) {
    std::string log;
    // A refused reference is logged but does not fail the read, so success is expected with and
    // without a loop.
    ASSERT_TRUE(parse("lamp a; lamp b; lamp c;\n" + GetParam().text, log));
    const char* refusal = GetParam().refusal;
    if (refusal) {
        EXPECT_THAT(log, HasSubstr(refusal));
    }
    // Counts the places where a text occurs in the log. Finding the expected message is not
    // enough, since a second, wrongly refused reference would go unnoticed.
    const auto count = [&log](const std::string& text) {
        size_t found = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(count("Cannot assign"), refusal ? 1u : 0u) << log;
}

// A connection counts as a link like a reference: a.power fed by b makes b.children[*] = a close a
// loop. In ClosedByTheFirstReference the links are c to a, a to b and b to c, and the last in the
// text is refused, not the first. In AppendedThenOverriddenByIndex the element holding b is
// a.children[0], which then takes c, leaving a to c and b to a, which form no loop.
INSTANTIATE_TEST_SUITE_P(
    Shapes, VsaReferenceLoops,
    ::testing::Values(
        LoopCase{"Chain", "a.target = b; b.target = c;", nullptr},
        LoopCase{"TwoNodes", "a.children[*] = b; b.children[*] = a;",
                 "Cannot assign 'a' to 'b.children[0]', as it would create a cycle."},
        LoopCase{"ThreeNodes", "a.target = b; b.target = c; c.children[*] = a;",
                 "Cannot assign 'a' to 'c.children[0]', as it would create a cycle."},
        LoopCase{"ClosedByTheFirstReference", "c.target = a; a.target = b; b.target = c;",
                 "Cannot assign 'c' to 'b.target', as it would create a cycle."},
        LoopCase{"ThroughAConnection", "a.power |= b.outPower; b.children[*] = a;",
                 "Cannot assign 'a' to 'b.children[0]', as it would create a cycle."},
        LoopCase{"Itself", "a.children[*] = a;", "Cannot assign 'a' to itself at 'a.children[0]'."},
        // The last statement of an input wins: the loop the first would close never forms.
        LoopCase{"OverriddenBeforeItCloses", "a.target = b; b.target = a; b.target = c;", nullptr},
        // Also when the first statement made the input and a later one names it by its index.
        LoopCase{"AppendedThenOverriddenByIndex",
                 "a.children[*] = b; b.children[*] = a; a.children[0] = c;", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A handler told of a reference's set may remove the node that a later reference names, or make
// another under its name: that reference takes what its name finds then.
TEST_F(VsaReader, AReferenceSetAfterAHandlerChangedTheNodesTakesWhatItsNameFindsThen) {
    // Both outcomes of the handler are tried: c is gone for good, or another node stands under its
    // name.
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        // Empties the scene, so that the second pass does not meet nodes or inputs left by the
        // first.
        scene.clearNodes(false, StringVector());
        // Made before the read so that the handler can be subscribed to it; the text then
        // addresses a by path and has no need to declare it.
        auto* a = static_cast<impl::Node*>(scene.createNode("lamp", "a", ""));
        interfaces::INode* made = nullptr;
        ActOnFirstInputChange handler;
        // Removes c while the read is still setting references. A node pointer looked up for
        // a.children[*] before this point would no longer be the node that the name c finds.
        handler.act = [&] {
            scene.removeNode(String("c"));
            if (replaced) made = scene.createNode("lamp", "c", "");
        };
        a->subscribe(&handler);
        std::string log;
        ASSERT_TRUE(parse("lamp b; lamp c; a.target = b; a.children[*] = c;", log));
        // The handler is a local of the loop body while the node outlives it, so it is taken off
        // before it goes out of scope.
        a->unsubscribe(&handler);
        EXPECT_EQ(nodeName("a.target"), "b");
        if (replaced) {
            // Also shows that the handler ran, since nothing else sets this pointer.
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(read("a.children[0]", &impl::Input::asNode), made);
        } else {
            EXPECT_THAT(log, HasSubstr("Cannot assign nonexistent node c to a.children[0]."));
            EXPECT_EQ(read("a.children[0]", &impl::Input::asNode), nullptr);
        }
    }
}

TEST_F(VsaReader, PathsGrowArraysAndTypeWhatTheyCreate) {
    std::string log;
    ASSERT_TRUE(parse(R"(
        lamp a:
          .weights[5] = 0.5;
          .weights[*] = 2.0;
          .extra[1] = "x";
          .grid[1][0] = 3.0;
          .layers[1].depth = 4.0;
          .bag.inner.level = 2u;
    )",
                      log))
        << log;
    // Index 5 makes elements 0 to 5, and "*" then appends element 6, which gives seven.
    EXPECT_EQ(input("a.weights")->inputCount(), 7u);
    EXPECT_EQ(real("a.weights[5]"), 0.5);
    EXPECT_EQ(real("a.weights[6]"), 2.0);
    // An input the text itself creates takes its type from the path and value: an index makes it
    // an array, and the string value makes that an array of String.
    EXPECT_EQ(input("a.extra")->arrayType(), AttrType_String);
    EXPECT_EQ(input("a.extra")->inputCount(), 2u);
    EXPECT_EQ(input("a.grid")->arrayType(), AttrType_Array);
    double inner = 0;
    // The type is written out because a bare 0 is also a null pointer constant and could match a
    // pointer parameter.
    static_cast<impl::Input*>(input("a.grid[1]")->input(uint64{0}))->asReal(inner, false, nullptr);
    EXPECT_EQ(inner, 3.0);
    EXPECT_EQ(real("a.layers[1].depth"), 4.0);
    // A name below an input makes that input an Object, so "bag" and "inner" come into being on
    // the way to "level".
    EXPECT_EQ(input("a.bag")->type(), AttrType_Object);
    EXPECT_EQ(read("a.bag.inner.level", &impl::Input::asUInt), 2u);
}

// An index is "*" (one past the last element) or a decimal number, with any leading zeros.
TEST_F(VsaReader, IndexTextsNameTheirElements) {
    std::string log;
    ASSERT_TRUE(parse(R"(
        lamp a:
          .weights[*] = 1.0;
          .weights[002] = 3.0;
          .weights[0000000000000000000001] = 2.0;
          .weights[*] = 4.0;
          .weights[0] = 5.0;
    )",
                      log))
        << log;
    // The first "*" is element 0. Index 002 then makes elements 1 and 2, the long run of zeros
    // ending in 1 fills element 1, and the second "*" lands on 3. The last statement overwrites
    // element 0, so four elements remain.
    EXPECT_EQ(input("a.weights")->inputCount(), 4u);
    EXPECT_EQ(real("a.weights[0]"), 5.0);
    EXPECT_EQ(real("a.weights[1]"), 2.0);
    EXPECT_EQ(real("a.weights[2]"), 3.0);
    EXPECT_EQ(real("a.weights[3]"), 4.0);

    // Past 64 bits the number rules decide, with their warning.
    EXPECT_TRUE(parse("a.weights[18446744073709551616] = 6.0;", log));
    // The index is 2^64, one more than 64 bits hold, and narrows to 0. The statement is applied to
    // element 0 instead of stopping the read.
    EXPECT_THAT(log, HasSubstr("Narrowed 18446744073709551616 to UInt64 (0)."));
    EXPECT_EQ(real("a.weights[0]"), 6.0);
}

// A value of the wrong type does not stop the read: an error skips the statement, while a warning
// or an info message still lets the value in.
TEST_F(VsaReader, TypeMessagesSkipOrConvertAndCarryTheStatementPosition) {
    struct Case {
        std::string statement;
        std::string message;
    };
    const Case cases[] = {
        {"a.power = \"x\";", "TYPE ERROR (2,13): expected Real @ a.power but found String."},
        {"a.axis = 3;", "TYPE ERROR (2,10): expected Vec3 @ a.axis but found Int."},
        {"a.on = 1.0;", "TYPE ERROR (2,10): expected Bool @ a.on but found Real."},
        {"a.weights = vec3(1 2 3);",
         "TYPE ERROR (2,23): expected Real[] @ a.weights but found vec3."},
        {"a.count = 2.6;", "TYPE WARNING (2,13): narrowing Real to Int @ a.count."},
        {"a.uv = vec3(1 2 3);", "TYPE WARNING (2,18): narrowing Vec3 to Vec2 @ a.uv."},
        {"a.points = vec3f[1]{1 2 3};",
         "TYPE INFO (2,26): expected Pos3f[] @ a.points but found Vec3f."},
        {"a.colors = vec4f[1]{1 2 3 4};",
         "TYPE WARNING (2,28): expected Rgbaf[] @ a.colors but found Vec4f."},
        {"a.points = vec3d[1]{1 2 3};",
         "TYPE ERROR (2,26): expected Pos3f[] @ a.points but found Vec3d."},
        {"a.points = 2.0;", "TYPE ERROR (2,14): expected Pos3f[] @ a.points but found Real."},
        {"a.mode = \"wild\";",
         "ENUM WARNING (2,15): setting non-existent enum value 'wild' @ a.mode."},
        {"a.layers = {};", "TYPE ERROR (2,13): expected Object[] @ a.layers but found {}."},
        {"a.fresh = [];", "TYPE ERROR (2,12): expected Null[] @ a.fresh but found []."},
    };
    // The cases run on one node in turn, and the checks after the loop look at what all of them
    // together have left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        std::string log;
        EXPECT_TRUE(parse("lamp a;\n" + c.statement, log));
        EXPECT_THAT(log, HasSubstr(c.message));
    }
    EXPECT_EQ(real("a.power"), 1.5);  // the refused String left the value alone
    // Narrowing 2.6 gave 3, so a Real is rounded to the nearest Int, not cut off.
    EXPECT_EQ(read("a.count", &impl::Input::asInt), 3);
    // The vec3f data was accepted under the input's own element type, and the vec3d and
    // single-number statements after it were refused without changing that type.
    EXPECT_EQ(input("a.points")->bufferType(), DataType::Pos3f);
    // Here the text's element type replaced the expected Rgbaf, which is why this mismatch is a
    // warning where the one for points is an info message.
    EXPECT_EQ(input("a.colors")->bufferType(), DataType::Vec4f);
    // The enum value is reported as unknown but set all the same.
    EXPECT_EQ(text("a.mode"), "wild");

    std::string log;
    // These values must pass without complaint. A single Real fills the three components of a
    // Vec3, although the Int 3 was refused for the same input in the cases above.
    ASSERT_TRUE(parse("a.colorSpace = \"ACES\";\na.ext = \"\";\na.axis = 3.0;", log));
    EXPECT_THAT(log, Not(HasSubstr("WARNING")));
    EXPECT_THAT(log, Not(HasSubstr("ERROR")));
    EXPECT_EQ(read("a.axis", &impl::Input::asVec3), math::Vec3(3, 3, 3));
}

TEST_F(VsaReader, ValueLiterals) {
    // Words such as RGBA and FALSE are read in either case, and commas and inner parentheses in a
    // list merely separate its numbers. A list may also be longer or shorter than its type: the 4
    // given to vec3 is dropped, and the missing alpha becomes 1.
    ASSERT_TRUE(parse(R"(
        lamp a:
          .tint = RGBA(0.5, 0.25 (0.125));
          .axis = vec3(1 2 3 4);
          .label = "say \"hi\" \\ \d";
          .seed = 12u;
          .count = -4U;
          .on = FALSE;
          .xform = mat4(1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1);
          .weights[0] = -inf;
          .weights[1] = 1e999f;
    )"));
    EXPECT_EQ(read("a.tint", &impl::Input::asRgba), math::Rgba(0.5, 0.25, 0.125, 1.0));
    EXPECT_EQ(read("a.axis", &impl::Input::asVec3), math::Vec3(1, 2, 3));
    // An escaped quote and an escaped backslash lose their backslash, while the unknown escape \d
    // keeps it.
    EXPECT_EQ(text("a.label"), R"(say "hi" \ \d)");
    EXPECT_EQ(read("a.seed", &impl::Input::asUInt), 12u);
    // The unsigned suffix does not stop a negative number from reading as an Int.
    EXPECT_EQ(read("a.count", &impl::Input::asInt), -4);
    EXPECT_FALSE(read("a.on", &impl::Input::asBool));
    // Components are stored in the order written: counting from 0, number 13 of the list is the 5.
    EXPECT_EQ(read("a.xform", &impl::Input::asMat4).m[13], 5.0);
    EXPECT_EQ(real("a.weights[0]"), -std::numeric_limits<double>::infinity());
    // A number too large for a double becomes infinity, and the float suffix is accepted after the
    // exponent.
    EXPECT_EQ(real("a.weights[1]"), std::numeric_limits<double>::infinity());
}

// The statements waiting for the whole text keep one entry per input: the last statement's, at
// the place of the first, however each of them reached the input.
TEST_F(VsaReader, TheLastStatementOfAnInputWins) {
    ASSERT_TRUE(parse(R"(
        lamp a:
          .children[*] = b;
          .children[*] = c;
          .children[0] = c;
          .children[1] = null;
          .target = b;
          .target = c;
          .power |= b.outPower;
          .weights[*] = 1.0;
          .weights[0] |= c.outPower;
        lamp b;
        lamp c;
    )"));
    // The appends made elements 0 and 1, and the indexed statements then replaced b by c and c by
    // null without adding elements.
    EXPECT_EQ(input("a.children")->inputCount(), 2u);
    EXPECT_EQ(nodeName("a.children[0]"), "c");
    EXPECT_EQ(nodeName("a.children[1]"), "");
    EXPECT_EQ(nodeName("a.target"), "c");
    const auto sourceOf = [&](const char* path) {
        const auto* output = static_cast<impl::Output*>(input(path)->output());
        // Gives an empty string for an input without a connection, so that a lost one fails the
        // comparison instead of reading through a null pointer.
        return output ? std::string(output->path().buf()) : std::string();
    };
    EXPECT_EQ(sourceOf("a.power"), "b.outPower");
    EXPECT_EQ(sourceOf("a.weights[0]"), "c.outPower");
    // The two referrers are a.children[0] and a.target. Element 1 also named c before null
    // replaced it, and the connection from c.outPower is not counted among them.
    EXPECT_EQ(static_cast<impl::Node*>(scene.findNode("c"))->referrers().size(), 2u);
}

// Whole numbers are read without the decimal reading, and must come out as it gives them:
// rounded to a float where a float holds them, past 15 digits read as any other number.
// Components of one digit and of several, signed or not, in every order a matrix may mix them.
TEST_F(VsaReader, MatrixComponentsReadInAnyMixOfWidths) {
    const std::vector<std::string> widths = {"7", "0", "42", "-3", "1.5", "100"};
    // The first 100 lists draw from the two one-digit numbers alone, which gives matrices made
    // wholly of single digits; the other 200 mix all six widths.
    for (uint64 mix = 0; mix < 300; ++mix) {
        std::vector<std::string> components;
        std::string list;
        for (uint64 i = 0, state = mix * 2654435761u + 1; i < 16; ++i) {
            // A fixed generator rather than a random one, so a failing list comes back on every
            // run. The arithmetic wraps in 64 bits, and the choice uses the high bits because the
            // low bits of such a generator repeat after short periods.
            state = state * 6364136223846793005u + 1442695040888963407u;
            components.push_back(widths[(state >> 33) % (mix < 100 ? 2 : widths.size())]);
            list += (i ? " " : "") + components.back();
        }
        SCOPED_TRACE(list);
        std::string log;
        ASSERT_TRUE(parse("lamp a:\n  .xform = mat4(" + list + ");\n", log)) << log;
        const math::Mat4 xform = read("a.xform", &impl::Input::asMat4);
        for (size_t i = 0; i < 16; ++i)
            ASSERT_EQ(xform.m[i], std::strtod(components[i].c_str(), nullptr)) << i;
    }
}

TEST_F(VsaReader, WholeNumberComponentsReadAsTheirDecimals) {
    // The values sit at the edges of exact representation. 16777217 and 16777219 are 2^24 + 1 and
    // 2^24 + 3, which a float cannot hold; 9007199254740993 is 2^53 + 1 and 36028797018963971 is
    // 2^55 + 3, which a double cannot. Two numbers have exactly 15 digits and others have more,
    // and the zeros before 42 make a long text of a small number. The lone sign at the end is left
    // out of the lists below.
    const std::vector<std::string> numbers = {"0",
                                              "-0",
                                              "007",
                                              "990",
                                              "-16777217",
                                              "16777219",
                                              "123456789012345",
                                              "999999999999999",
                                              "1234567890123457",
                                              "9007199254740993",
                                              "-36028797018963971",
                                              "1.5",
                                              "-2e3",
                                              "3f",
                                              "0000000000000000000000042",
                                              "-"};
    std::string components;
    // A matrix needs 16 numbers and 15 are valid, so the last component repeats the first; the 15
    // fill five pos3f exactly.
    for (size_t i = 0; i < 16; ++i) components += (i ? " " : "") + numbers[i % 15];
    std::string points;
    for (size_t i = 0; i < 15; ++i) points += (i ? " " : "") + numbers[i];
    std::string log;
    ASSERT_TRUE(parse(
        "lamp a:\n  .xform = mat4(" + components + ");\n  .points = pos3f[5]{" + points + "};\n",
        log))
        << log;
    const math::Mat4 xform = read("a.xform", &impl::Input::asMat4);
    const BufRef buffer = read("a.points", &impl::Input::asBuffer);
    ASSERT_EQ(buffer.count, 5u);
    const auto* floats = static_cast<const float*>(buffer.ptr);
    for (size_t i = 0; i < 15; ++i) {
        SCOPED_TRACE(numbers[i]);
        const double expected = std::strtod(numbers[i].c_str(), nullptr);
        // Compares bytes, because == holds for 0 and -0 and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&xform.m[i], &expected, sizeof expected), 0) << xform.m[i];
        // Read straight to float, since going through double may round twice and give a different
        // last bit.
        const float expectedFloat = std::strtof(numbers[i].c_str(), nullptr);
        EXPECT_EQ(std::memcmp(&floats[i], &expectedFloat, sizeof expectedFloat), 0) << floats[i];
    }
    // A sign alone is no number.
    EXPECT_FALSE(parse("a.points = pos3f[1]{1 - 2};", log));
    EXPECT_THAT(log, HasSubstr("Failed to read 'pos3f' buffer."));
}

TEST_F(VsaReader, BuffersFromNumbersOrACompressedBlock) {
    std::string log;
    ASSERT_TRUE(parse(R"(
        lamp a:
          .points = pos3f[3]{1, 2 3 (4 5 6) 7e-1 8f};
          .colors = rgbaf[0]{};
          .bufs[1] = uint16[2]{65535 7};
    )",
                      log))
        << log;
    // Eight numbers were given for nine places. 8 / 3 gives two whole elements, which is the count
    // in the message, but the third element still keeps its 0.7 and 8 and only its last component
    // is zero.
    EXPECT_THAT(log, HasSubstr("Too few elements (2) for pos3f[3] buffer, remainder set to zero."));
    const BufRef points = read("a.points", &impl::Input::asBuffer);
    ASSERT_EQ(points.count, 3u);
    const auto* p = static_cast<const float*>(points.ptr);
    EXPECT_EQ(std::vector<float>(p, p + 9), (std::vector<float>{1, 2, 3, 4, 5, 6, 0.7f, 8, 0}));
    EXPECT_EQ(input("a.colors")->bufferType(), DataType::Rgbaf);
    // An empty buffer is a value of its own: it holds no elements but still has an element type.
    EXPECT_EQ(read("a.colors", &impl::Input::asBuffer).count, 0u);
    // The buffers of one array share the element type of the first one set.
    EXPECT_EQ(input("a.bufs[0]")->bufferType(), DataType::UInt16);
    const BufRef shorts = read("a.bufs[1]", &impl::Input::asBuffer);
    ASSERT_EQ(shorts.count, 2u);
    EXPECT_EQ(static_cast<const uint16_t*>(shorts.ptr)[0], 65535);

    // A byte buffer compressed by another zlib reads back byte for byte.
    qm::testing::TempFolder folder;
    // The block is written as ".1.", the byte count of the data, the count of hex digits and the
    // digits themselves, so the second count is twice the compressed size. The 1000 rgba8 elements
    // at 4 bytes each are the 4000 bytes of data.
    ASSERT_EQ(qm::testing::runPython(folder, R"(
import sys, zlib
data = bytes((i * 37 + i // 7) % 256 for i in range(4 * 1000))
packed = zlib.compress(data, 9).hex()
open(sys.argv[1], "w").write("a.bytes = rgba8[1000]{.1.%d.%d.%s};" % (len(data), len(packed), packed))
open(sys.argv[2], "wb").write(data)
)",
                                     folder / "block.vsa" + " " + folder / "data.bin"),
              0);
    ASSERT_TRUE(parse(qm::testing::readBytes(folder / "block.vsa"), log)) << log;
    const BufRef bytes = read("a.bytes", &impl::Input::asBuffer);
    ASSERT_EQ(bytes.count, 1000u);
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(std::string(static_cast<const char*>(bytes.ptr), 4000),
              qm::testing::readBytes(folder / "data.bin"));
}

TEST_F(VsaReader, ReadsFromAFileWithProgress) {
    // Records each report as one string, so that a single comparison checks the messages, their
    // fractions and their order.
    struct Recorder : SceneProgress {
        std::vector<std::string> stages;
        void onProgress(String message, double fraction) override {
            stages.push_back(std::string(message.buf()) + " " + std::to_string(fraction));
        }
    } progress;
    qm::testing::TempFolder folder;
    qm::testing::writeBytes(folder / "s.vsa", "lamp a:\n  .power = 4.0;\n");
    File file;
    ASSERT_TRUE(file.openReadBinary((folder / "s.vsa").c_str()));
    ASSERT_TRUE(impl::readVsa(&scene, file, &progress));
    EXPECT_EQ(real("a.power"), 4.0);
    // One report comes per stage, and the two resolving stages follow the reading of the text. The
    // fraction is -1 throughout, which std::to_string prints with six decimals.
    EXPECT_EQ(progress.stages,
              (std::vector<std::string>{"Reading VSA -1.000000", "Resolving connections -1.000000",
                                        "Resolving references -1.000000"}));
}

// Paths written as one run and with blanks between their tokens, values and a message quoting a
// path, with the file's chunk edge at each of their bytes in turn, read as from memory.
TEST_F(VsaReader, StatementsCutByTheFileChunkEdgeReadAsFromMemory) {
    // The second statement has blanks between the tokens of its path, so its bytes do not stand
    // together in the source. The third names a node that does not exist and makes the read fail
    // on purpose, so that a message has to quote a path that may have been cut.
    const std::string statements =
        "a.deep[1].m = 2.5;\na . deep [0] . n = \"s\";\nb.other[*] = 1;\n";
    qm::testing::TempFolder folder;
    const std::string path = folder / "edge.vsa";
    for (size_t cut = 0; cut <= statements.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::string text = "lamp a;\n";
        // Pads with spaces so that the statements start at kChunkBytes - cut, which puts the chunk
        // edge after their first `cut` bytes: at 0 it lies just before them, at the last value
        // just behind. The chunk must be larger than the statements and the first line together,
        // or the unsigned subtraction would wrap.
        text += std::string(impl::FileLexer::kChunkBytes - cut - text.size(), ' ') + statements;
        // A whole chunk after the edge, so that the refill overwrites the bytes before it.
        text += std::string(impl::FileLexer::kChunkBytes, ' ');
        std::string fromMemory;
        EXPECT_FALSE(parse(text, fromMemory));
        const double m = real("a.deep[1].m");
        // The local text hides the fixture's method of that name, hence this->.
        const std::string n = this->text("a.deep[0].n");
        // Without the removal, values left by the read from memory would satisfy the checks made
        // after the read from the file.
        scene.removeNode("a");

        qm::testing::writeBytes(path, text);
        File file;
        ASSERT_TRUE(file.openReadBinary(path.c_str()));
        // Starts as true so that the check below fails unless the read really ran and reported
        // failure.
        bool ok = true;
        const std::string fromFile =
            qm::testing::consoleOutputOf([&] { ok = impl::readVsa(&scene, file, nullptr); });
        EXPECT_FALSE(ok);
        // The messages carry their line and column, so positions too must come out the same across
        // a refill.
        EXPECT_EQ(fromFile, fromMemory);
        EXPECT_THAT(fromFile, HasSubstr("node 'b.other[*]' not found"));
        EXPECT_EQ(real("a.deep[1].m"), m);
        EXPECT_EQ(this->text("a.deep[0].n"), n);
        EXPECT_EQ(m, 2.5);
        EXPECT_EQ(n, "s");
        scene.removeNode("a");
    }
}

// A value on an ad hoc member `levels` deep below the node: a name, then objects.
std::string nestedPath(int levels) {
    std::string path = "a.deep";
    // The name "deep" is the first level and the loop adds the rest, names and indices in turn: 4
    // levels give a.deep.m[0].m.
    for (int i = 1; i < levels; ++i) path += i % 2 ? ".m" : "[0]";
    return "lamp a;\n" + path + " = 1.0;\n";
}

// The node's own name does not count towards the limit: a path with 64 names and indices below the
// node is still read, and one more is refused.
TEST_F(VsaReader, PathsDeeperThanSixtyFourLevelsAreAParseError) {
    std::string log;
    EXPECT_TRUE(parse(nestedPath(64), log)) << log;
    // 65 is the first depth refused; 20000 checks that a very long path ends in the same message.
    for (int levels : {65, 20000}) {
        EXPECT_FALSE(parse(nestedPath(levels), log)) << levels;
        EXPECT_THAT(log, HasSubstr("PARSE ERROR (2,")) << levels;
        EXPECT_THAT(log, HasSubstr("input path nests deeper than 64 levels.")) << levels;
    }
}

TEST_F(VsaReader, AReadSkipsABoundedNumberOfArrayElements) {
    // Each statement skips 4,000 elements, which one index may; together they would make
    // hundreds of thousands from a few hundred bytes.
    std::string text = "lamp a;\n";
    for (int i = 0; i < 40; ++i) text += "a.list" + std::to_string(i) + "[4000] = 1.0;\n";
    std::string log;
    EXPECT_FALSE(parse(text, log));
    EXPECT_THAT(log, HasSubstr("PARSE ERROR (18,"));
    EXPECT_THAT(log, HasSubstr("the text skips more than 65536 array elements."));
    // Appended one by one, elements cost nothing from the budget.
    text = "lamp b;\n";
    // 70000 is above the 65536 limit on purpose, to show that appended elements are not counted.
    for (int i = 0; i < 70000; ++i) text += "b.children[*] = null;\n";
    EXPECT_TRUE(parse(text, log)) << log;
    EXPECT_EQ(input("b.children")->inputCount(), 70000u);
}

// Numbers missing from a buffer's text are filled with zeros, so a few bytes of text could ask for
// a great deal of memory. The limit is on what the text leaves unfilled, and exceeding it is an
// error at the count.
TEST_F(VsaReader, ABufferLeavesAtMostAPageOfZerosBeyondItsText) {
    std::string log;
    // 32 empty 128-byte matrices are 4 KiB of zeros; 4096 of them would be 512 KiB.
    EXPECT_TRUE(parse("lamp a;\na.small = mat4d[32]{};\n", log)) << log;
    EXPECT_FALSE(parse("lamp a;\na.large = mat4d[4096]{};\n", log));
    EXPECT_THAT(log, HasSubstr("PARSE ERROR (2,23): invalid buffer element count: [4096]."));
}

TEST_F(VsaReader, NaNReadsWithAndWithoutItsSign) {
    ASSERT_TRUE(parse("lamp a:\n  .power = nan;\n  .count = 3;\nlamp b:\n  .power = -nan;\n"));
    // NaN is unequal to itself, so a comparison with an expected value would fail; its class and
    // its sign bit are checked instead.
    EXPECT_TRUE(std::isnan(real("a.power")) && !std::signbit(real("a.power")));
    EXPECT_TRUE(std::isnan(real("b.power")) && std::signbit(real("b.power")));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
