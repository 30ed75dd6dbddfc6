// The value, maths, comparison, conversion, random and decimal-time nodes as a host sees them:
// nodes of a scene with the built-in definitions, prepared, then read through their outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "corelib/pcg_rng.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/api/vessa.h"
#include "sdk/files/vsa_reader.h"
#include "sdk/scene/scene.h"

namespace qm::vessa_sdk {
namespace {

// Used as an operand and as a time. It compares unequal to itself, so tests check for it with
// std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Holds one scene per test. A test reads a scene text, which also prepares the nodes, then asks
// outputs by node and output name. After changing an input by hand it must call nodePrep itself
// wherever the node samples that input in Prep.
class MathsNodes : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    // A new scene with the built-in definitions, for the next row of a table.
    void fresh() {
        // Replacing the whole scene lets the rows of a table reuse names such as n, s and v
        // without meeting nodes of an earlier row.
        m_scene = Scene();
        ASSERT_TRUE(m_scene.loadDefs("load-core-nodes-only"));
    }

    // Reads the nodes of `vsa` into the scene and prepares every one of them, sources first (the
    // text declares them first).
    void read(const char* vsa) {
        // A failed parse leaves read() at once, so nothing half read is prepared; the message
        // shows the scene text.
        ASSERT_TRUE(impl::parseVsa(static_cast<impl::Scene*>(m_scene.impl()), vsa)) << vsa;
        for (Node node : m_scene.nodes()) node.nodePrep();
    }
    Node node(const char* name) { return m_scene.findNode(name); }
    Output out(const char* name, const char* output) { return node(name).output(output); }
    // Whether the output evaluates at all: the handle's orphan answer hides a refusal.
    bool evaluates(const char* name, const char* output) {
        // The number itself is dropped; what counts is the result of asReal on the implementation
        // object.
        double value = 0.0;
        auto* object = out(name, output).impl();
        EvalCtx ctx = EvalCtx::make(object);
        return object && object->asReal(value, &ctx);
    }

    Scene m_scene;
};

// One scene text, the output to read from it and the number expected there.
struct RealRow {
    const char* vsa;
    const char* node;
    const char* output;
    double expected;
};

// GoogleTest finds this overload by argument type, and PrintToString below uses it. Without it, a
// failing row would be shown as raw bytes.
void PrintTo(const RealRow& row, std::ostream* out) {
    *out << row.vsa << " -> " << row.node << '.' << row.output;
}

// Inputs a row does not set keep their definition's defaults, so "number n;" has value 50, min 0
// and max 100.
TEST_F(MathsNodes, RealOutputsFollowTheirInputs) {
    for (const RealRow& row : {
             // outValue is clamped to the range, whereas outPercent is the unclamped share of max:
             // 150 of 100 gives 100 and 1.5.
             RealRow{"number n;", "n", "outValue", 50},
             RealRow{"number n;", "n", "outPercent", 0.5},
             RealRow{"number n: .value = 150;", "n", "outValue", 100},
             RealRow{"number n: .value = 150;", "n", "outPercent", 1.5},
             RealRow{"number n: .value = -5;", "n", "outValue", 0},
             RealRow{"number n: .value = -5;", "n", "outPercent", -0.05},
             // An empty range: above max gives max, anything else min.
             RealRow{"number n: .value = 5; .min = 10; .max = 0;", "n", "outValue", 0},
             RealRow{"number n: .value = 20; .min = 10; .max = 0;", "n", "outValue", 0},
             RealRow{"number n: .value = -5; .min = 10; .max = 0;", "n", "outValue", 10},
             RealRow{"percent p: .value = 150;", "p", "outValue", 1.5},
             RealRow{"scalarOp s: .valueA = 5; .valueB = 3; .operation = \" Subtract \";", "s",
                     "outValue", 2},
             RealRow{"scalarOp s: .valueA = 2; .valueB = 4; .operation = \"multiply\";", "s",
                     "outValue", 8},
             RealRow{"scalarOp s: .valueA = 1; .valueB = 4; .operation = \"divide\";", "s",
                     "outValue", 0.25},
             RealRow{"scalarOp s: .valueA = 2; .valueB = 4; .operation = \"MIN\";", "s", "outValue",
                     2},
             RealRow{"scalarOp s: .valueA = 2; .valueB = 4; .operation = \"max\";", "s", "outValue",
                     4},
             // The product halved, as stored scenes expect.
             RealRow{"scalarOp s: .valueA = 2; .valueB = 4; .operation = \"average\";", "s",
                     "outValue", 4},
             RealRow{"scalarOp s: .valueA = 2; .valueB = 10; .operation = \"power\";", "s",
                     "outValue", 1024},
             RealRow{"scalarOp s: .valueA = 3; .valueB = 3; .operation = \"threshold\";", "s",
                     "outValue", 0},
             RealRow{"scalarOp s: .valueA = 3; .valueB = 2; .operation = \"thresholdValue\";", "s",
                     "outValue", 3},
             RealRow{"compare c: .a = 1; .b = 2;", "c", "outValue", 1},
             RealRow{"compare c: .a = 2; .b = 2; .relation = \"lesserOrEqual\";", "c", "outValue",
                     1},
             RealRow{"compare c: .a = 0.30000000000000004; .b = 0.3; .relation = \"equal\";", "c",
                     "outValue", 0},
             RealRow{"compare c: .a = 3; .b = 2; .relation = \" Greater \";", "c", "outValue", 1},
             RealRow{"scalarToVector v: .x = 1; .y = 3;\n"
                     "vectorToScalar s: .vec2 |= v.outVec2; .vec4 = vec4(9 9 9 9);",
                     "s", "outAverage", 2},
             RealRow{"scalarToVector v: .x = 1; .y = 3;\n"
                     "vectorToScalar s: .vec2 |= v.outVec2;",
                     "s", "outMin", 1},
             RealRow{"scalarToVector v: .x = 1; .y = 3;\n"
                     "vectorToScalar s: .vec2 |= v.outVec2;",
                     "s", "outMax", 3},
             RealRow{"scalarToVector v: .x = 1; .y = 3; .z = 7; .w = 7;\n"
                     "vectorToScalar s: .vec2 |= v.outVec2;",
                     "s", "outZ", 0},
             RealRow{"scalarToVector v: .x = 1; .y = 3; .z = 7; .w = 7;\n"
                     "vectorToScalar s: .vec2 |= v.outVec2;",
                     "s", "outW", 0},
             // Both connected: the wider vec3 wins.
             RealRow{"scalarToVector v: .x = 1; .y = 3; .z = 8;\n"
                     "vectorToScalar s: .vec2 |= v.outVec2; .vec3 |= v.outVec3;",
                     "s", "outAverage", 4},
             // Nothing connected: vec4's own value.
             RealRow{"vectorToScalar s: .vec4 = vec4(1 2 3 6);", "s", "outAverage", 3},
             RealRow{"vectorToScalar s: .vec4 = vec4(1 2 3 6);", "s", "outMax", 6},
             RealRow{"randomNumber r: .deviation = 0; .mean = 0.25;", "r", "outValue", 0.25},
         }) {
        // Names the row in any failure below, as the assertion lines are the same for the whole
        // table.
        SCOPED_TRACE(::testing::PrintToString(row));
        fresh();
        read(row.vsa);
        // Allows a few units in the last place. The equal relation has no such tolerance: its row
        // expects 0 for 0.30000000000000004 against 0.3.
        EXPECT_DOUBLE_EQ(out(row.node, row.output).asReal(), row.expected);
    }
}

// Covers number formatting and path building. Numbers show at most 12 significant digits here:
// 0.6666666666666666 becomes 0.666666666667.
TEST_F(MathsNodes, TextOutputsFollowTheirInputs) {
    // The path rows show the joining rules. A separator is added when dir lacks one, and an ext of
    // "*" is appended without a dot. With no ext set, inputPath gives .vsa and inputImagePath
    // gives .png. outDir keeps a backslash as given, while outPath turns it into a slash.
    const struct {
        const char* vsa;
        const char* node;
        const char* output;
        const char* expected;
    } rows[] = {
        {"number n;", "n", "outString", "50"},
        {"number n: .value = 150;", "n", "outString", "100"},
        {"number n: .value = -5;", "n", "outString", "0"},
        {"number n: .value = 0.6666666666666666;", "n", "outString", "0.666666666667"},
        {"percent p: .value = 150;", "p", "outString", "150"},
        {"string a: .value = \"fed\";\nstring b: .value |= a.outValue;", "b", "outValue", "fed"},
        {"dir d: .dir = \"/scenes\";", "d", "outDir", "/scenes"},
        {"inputPath p: .dir = \"/scenes/\"; .file = \"cube\"; .ext = \".vsa\";", "p", "outPath",
         "/scenes/cube.vsa"},
        {"inputPath p: .file = \"cube\"; .ext = \".vsa\";", "p", "outPath", "cube.vsa"},
        {"inputPath p: .dir = \"/scenes/\"; .file = \"cube\"; .ext = \"*\";", "p", "outPath",
         "/scenes/cube*"},
        {"inputPath p: .dir = \"/scenes\\\\sub\"; .file = \"cube\";", "p", "outDir",
         "/scenes\\sub"},
        {"inputPath p: .dir = \"/scenes\\\\sub\"; .file = \"cube\";", "p", "outPath",
         "/scenes/sub/cube.vsa"},
        {"inputImagePath p: .dir = \"/img\"; .file = \"sky\";", "p", "outPath", "/img/sky.png"},
        {"outputPath p: .file = \"a\"; .ext = \"b\";", "p", "outExt", "b"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.vsa);
        fresh();
        read(row.vsa);
        // Compares the characters; EXPECT_EQ on the two pointers would compare addresses.
        EXPECT_STREQ(out(row.node, row.output).asString().buf(), row.expected);
    }
}

// The average here is the mean, so 2 and 4 give 3, unlike the scalarOp row, where the same
// operands give 4.
TEST_F(MathsNodes, VectorOutputsFollowTheirInputs) {
    // Expected values are Vec4 for all widths; components that the output lacks are expected as 0.
    // The min rows pick a whole vector by its first differing component: (1 5 0) against (2 0 0)
    // gives (1 5 0), where a minimum per component would give (1 0 0).
    const struct {
        const char* vsa;
        const char* node;
        const char* output;
        math::Vec4 expected;
    } rows[] = {
        {"vectorOp v: .valueA = vec3(1 5 0); .valueB = vec3(1 2 9); .operation = \"min\";",
         "v",
         "outVec3",
         {1, 2, 9, 0}},
        {"vectorOp v: .valueA = vec3(1 5 0); .valueB = vec3(2 0 0); .operation = \"min\";",
         "v",
         "outVec3",
         {1, 5, 0, 0}},
        {"vectorOp v: .valueA = vec3(2 2 2); .valueB = vec3(4 4 4); .operation = \"average\";",
         "v",
         "outVec3",
         {3, 3, 3, 0}},
        {"vectorOp v: .valueA = vec3(5 5 5); .valueB = vec3(1 2 3); .operation = \"subtract\";",
         "v",
         "outVec3",
         {4, 3, 2, 0}},
        {"vectorOp v: .valueA = vec3(2 2 2); .valueB = vec3(1 2 3); .operation = \"power\";",
         "v",
         "outVec3",
         {2, 4, 8, 0}},
        {"scalarToVector v: .all = 5; .x = 1; .y = 2; .z = 3; .w = 4;",
         "v",
         "outVec4",
         {1, 2, 3, 4}},
        {"scalarToVector v: .x = 1; .y = 2; .z = 3;", "v", "outVec3", {1, 2, 3, 0}},
        {"scalarToVector v: .x = 1; .y = 2;", "v", "outVec2", {1, 2, 0, 0}},
        {"number n: .value = 7;\nscalarToVector v: .all |= n.outValue; .x |= n.outPercent;",
         "v",
         "outVec4",
         {7, 7, 7, 7}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.vsa);
        fresh();
        read(row.vsa);
        // One accessor serves the three output widths, which keeps the table to a single expected
        // type.
        EXPECT_EQ(out(row.node, row.output).asVec4(), row.expected);
    }
}

// Equal vectors give B, which a NaN-free pair cannot tell from A; a NaN pair can.
TEST_F(MathsNodes, VectorMinAndMaxNeverMixComponents) {
    read("vectorOp lo: .operation = \"min\";\nvectorOp hi: .operation = \"max\";");
    for (const char* name : {"lo", "hi"}) {
        // A NaN in x with ordinary numbers in y and z shows which operand was taken: a result
        // mixed from both would fail one of the checks below.
        node(name).input("valueA") = math::Vec3(kNaN, 1, 1);
        node(name).input("valueB") = math::Vec3(0, 2, 2);
        node(name).nodePrep();
    }
    const math::Vec3 lo = out("lo", "outVec3").asVec3();
    // Only x is checked, since comparing the whole vector would fail on the NaN even when A is
    // returned.
    EXPECT_TRUE(std::isnan(lo.x)) << "a NaN pair counts A as the lesser";
    EXPECT_EQ(out("hi", "outVec3").asVec3(), math::Vec3(0, 2, 2));
}

TEST_F(MathsNodes, UnknownOperationsGiveNoValueUntilAPrepFindsOne) {
    // Three misses: "modulo" and "unequal" are in no list, and "Subtract" differs from a vector
    // operation only in its capital.
    read(
        "scalarOp s: .valueA = 5; .valueB = 3; .operation = \"modulo\";\n"
        "vectorOp v: .operation = \"Subtract\";\n"
        "compare c: .relation = \"unequal\";");
    EXPECT_FALSE(evaluates("s", "outValue"));
    EXPECT_FALSE(evaluates("c", "outValue"));
    // evaluates() asks for a real number, so the vector output is asked directly with its own
    // type.
    math::Vec3 vec;
    auto* vectorOut = out("v", "outVec3").impl();
    EvalCtx ctx = EvalCtx::make(vectorOut);
    EXPECT_FALSE(vectorOut->asVec3(vec, &ctx)) << "vectorOp matches names exactly";

    // 5 - 3 = 2. The new name counts from the Prep on the next line, since evaluation uses the
    // stored code.
    node("s").input("operation") = "subtract";
    node("s").nodePrep();
    EXPECT_EQ(out("s", "outValue").asReal(), 2.0);
    // The same unknown name that gave no value above now leaves subtract in force, so the result
    // is still 2.
    node("s").input("operation") = "modulo";
    node("s").nodePrep();
    EXPECT_EQ(out("s", "outValue").asReal(), 2.0) << "the last operation found stays";
}

// Extreme operands give the IEEE results; nothing is undefined (the sanitizer build checks).
TEST_F(MathsNodes, ExtremeOperandsGiveDefinedResults) {
    // valueB of the division is not set and stays at its default 0, so each pass below divides by
    // zero.
    read(
        "scalarOp s: .operation = \"divide\";\ncompare c: .relation = \"equal\";\n"
        "number n;\ndecimalTime t;");
    // The values reach a division, a comparison, number formatting and the conversion from double
    // to integer, where NaN and huge values need care.
    for (const double value : {kNaN, HUGE_VAL, -HUGE_VAL, 1e300, -1e300}) {
        SCOPED_TRACE(value);
        node("s").input("valueA") = value;
        node("c").input("a") = value;
        node("c").input("b") = value;
        node("n").input("value") = value;
        node("t").input("time") = value;
        for (const char* name : {"s", "c", "n", "t"}) node(name).nodePrep();
        // The quotient is not compared; the call is here so that the division is carried out.
        out("s", "outValue").asReal();
        // IEEE equality: NaN equals nothing, itself included.
        EXPECT_EQ(out("c", "outValue").asReal(), std::isnan(value) ? 0.0 : 1.0);
        // NaN and the infinities must still format as some text.
        EXPECT_FALSE(out("n", "outString").asString().isEmpty());
        // The limits are inclusive because a time past the end of the day gives 24, 60 and 60, as
        // the next test's 1e300 row shows.
        EXPECT_LE(out("t", "outHour").asUInt(), 24u);
        EXPECT_LE(out("t", "outMinute").asUInt(), 60u);
        EXPECT_LE(out("t", "outSecond").asUInt(), 60u);
    }
}

TEST_F(MathsNodes, DecimalTimeTruncatesEachStep) {
    // 23.999 leaves 0.999 * 60 = 59.94, cut to 59 minutes, and 0.94 * 60 = 56.4, cut to 56
    // seconds. Rounding at either step would give other numbers. Negative times and NaN give
    // zeros.
    const struct {
        double time;
        uint64 hour, minute, second;
    } rows[] = {
        {12.5, 12, 30, 0}, {23.999, 23, 59, 56}, {24, 24, 0, 0},      {0, 0, 0, 0},
        {-3.5, 0, 0, 0},   {kNaN, 0, 0, 0},      {1e300, 24, 60, 60},
    };
    read("decimalTime t;");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.time);
        node("t").input("time") = row.time;
        // Needed for each row: the outputs hold what the last Prep split, not the current time.
        node("t").nodePrep();
        EXPECT_EQ(out("t", "outHour").asUInt(), row.hour);
        EXPECT_EQ(out("t", "outMinute").asUInt(), row.minute);
        EXPECT_EQ(out("t", "outSecond").asUInt(), row.second);
    }
}

// A fed input passes its source's value; when the source fails, the value of the last Prep.
TEST_F(MathsNodes, FedStringFallsBackToItsPreparedValue) {
    // "none" is no operation name, so broken refuses to evaluate and serves as a failing source.
    read("scalarOp broken: .operation = \"none\";\nstring s: .value = \"own\";");
    // Connects the input and keeps its own value, which the Prep on the next line then stores as
    // the fallback.
    node("s").input("value") |= node("broken").output("outValue");
    node("s").nodePrep();
    EXPECT_STREQ(out("s", "outValue").asString().buf(), "own");
}

// Seeds 7 and 8 against a PCG32 of a few lines (the reference seeding, the seed as stream).
TEST_F(MathsNodes, RandomNumberDrawsThePcgSequenceFromItsSeed) {
    qm::testing::TempFolder folder;
    // Computes the expected draws independently of PcgRng, so an error there cannot hide in both
    // sides. A seed of 7 gives the increment 7 * 2 + 1 = 15. The last formula spreads r around
    // mean 2 with deviation 3, from -1 to 5. repr writes enough digits for the double to survive
    // the text file.
    const std::string script = R"(
import sys
M = 6364136223846793005
MASK = (1 << 64) - 1
def first_output(seq):
    inc = ((seq << 1) | 1) & MASK
    state = (0 * M + inc) & MASK
    state = (state + 0x853C49E6748FEA9B) & MASK
    state = (state * M + inc) & MASK
    xorshifted = (((state >> 18) ^ state) >> 27) & 0xFFFFFFFF
    rot = state >> 59
    return ((xorshifted >> rot) | (xorshifted << ((-rot) & 31))) & 0xFFFFFFFF
scale = 0x3DF00000000FFFFF
import struct
step = struct.unpack('<d', struct.pack('<Q', scale))[0]
with open(sys.argv[1], 'w') as out:
    for seed in (7, 8):
        r = first_output(seed) * step
        out.write(repr((1 - r) * (2 - 3) + (2 + 3) * r) + '\n')
)";
    const std::string answers = folder / "answers.txt";
    // Stops the test if the script fails, as the numbers read below would then mean nothing.
    ASSERT_EQ(qm::testing::runPython(folder, script, answers), 0);
    std::ifstream in(answers);
    double seven = 0.0, eight = 0.0;
    in >> seven >> eight;

    // The seed, mean and deviation must match the constants in the script.
    read("randomNumber r: .seed = 7; .mean = 2; .deviation = 3;");
    // Each read draws once, so the first gives seed 7 and the second seed 8. Another read of this
    // output in between would shift the sequence.
    EXPECT_DOUBLE_EQ(out("r", "outValue").asReal(), seven);
    EXPECT_DOUBLE_EQ(out("r", "outValue").asReal(), eight);
    // Prep sets the counter back to 7, so the first number returns.
    node("r").nodePrep();
    EXPECT_DOUBLE_EQ(out("r", "outValue").asReal(), seven) << "a Prep starts again";
}

TEST_F(MathsNodes, RandomNumberWithSeedMinusOneDrawsOncePerInstance) {
    read("randomNumber r: .seed = -1;");
    // Works on the implementation object because the test has to pass in a context with a hash of
    // its choice.
    auto* object = out("r", "outValue").impl();
    EvalCtx ctx = EvalCtx::make(object);
    ctx.setHash(0x1234);
    // Different starting values, so that two answers left unwritten could not pass as equal.
    double first = 0.0, second = 1.0;
    ASSERT_TRUE(object->asReal(first, &ctx));
    ASSERT_TRUE(object->asReal(second, &ctx));
    EXPECT_EQ(first, second);
    // Another hash selects another stream, and so another number.
    ctx.setHash(0x4321);
    ASSERT_TRUE(object->asReal(second, &ctx));
    EXPECT_NE(first, second);
}

// Concurrent draws of one node each take their own counter value.
TEST(MathsNodesConcurrency, RandomDrawsGetDistinctCounterValues) {
    Scene scene;
    ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
    // The seed keeps its default 0, so the counter starts at 0.
    Node random = scene.createNode("randomNumber", "r");
    // With mean and deviation both 0.5 the spread runs from 0 to 1, so the outputs can be compared
    // directly with the raw draws.
    random.input("deviation") = 0.5;
    random.input("mean") = 0.5;
    ASSERT_TRUE(random.nodePrep());
    constexpr int kThreads = 8, kDraws = 10000;
    // Sized before the threads start, so each thread appends to its own vector and no lock is
    // needed.
    std::vector<std::vector<double>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it; the rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            auto* object = random.output("outValue").impl();
            for (int i = 0; i < kDraws; ++i) {
                // Each draw has its own context, which leaves the node's counter as the state the
                // threads share.
                EvalCtx ctx = EvalCtx::make(object);
                double value = 0.0;
                object->asReal(value, &ctx);
                drawn[t].push_back(value);
            }
        });
    }
    // The results may be read only after all threads have finished.
    for (auto& thread : threads) thread.join();
    std::vector<double> all;
    for (const auto& values : drawn) all.insert(all.end(), values.begin(), values.end());
    std::vector<double> expected;
    // The counter values 0 to 79999, one for each of the 8 * 10000 draws.
    for (int seed = 0; seed < kThreads * kDraws; ++seed)
        expected.push_back(PcgRng(static_cast<uint64>(seed)).uniformDouble());
    // Which thread gets which value is a matter of timing, so both lists are sorted before they
    // are compared.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    // Exact equality is intended: a value drawn twice or skipped would make the sorted lists
    // differ.
    EXPECT_EQ(all, expected) << "each counter value drawn exactly once";
}

}  // namespace
}  // namespace qm::vessa_sdk
