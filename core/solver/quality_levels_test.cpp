/*
 * Checks the level formulas in two ways: against the same formulas run in Python, and against a
 * short table of known counts. The Python script writes one row per input to a file, first the
 * sample counts and then the levels, and the test reads the rows back in that order.
 */
#include "core/solver/quality_levels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "corelib/testing/file_test_support.h"

namespace qm::vessa {
namespace {

// The level formulas in Python's double arithmetic: for each sample count its level and whole
// level, for each level its samples and whole sample count, as exact hexadecimal doubles.
const char* const kOracle = R"(import math, sys
def to_level(s): return math.log(s * 0.065520147662814 + 1.0517644668592305) * 9.017027644840859
def to_samples(l): return (math.exp(l * 0.11090129024636576) - 1.0517644668592305) * 15.262480865371288
def count(l):
    if l < 0: return -1
    if l == 0: return 0
    return math.ceil(to_samples(min(l, 100)))
with open(sys.argv[1], 'w') as out:
    for s in [0, 1, 2, 4, 31, 3891, 1000001, 4294967295]:
        print(s, to_level(s).hex(), int(to_level(s)), file=out)
    for l in [-3, 0, 1, 2, 10, 50, 99, 100, 150]:
        print(l, to_samples(l).hex(), count(l), file=out)
)";

TEST(QualityLevels, MatchPythonInDoublePrecision) {
    qm::testing::TempFolder folder;
    const std::string out = folder / "levels.txt";
    ASSERT_EQ(qm::testing::runPython(folder, kOracle, out), 0);
    std::istringstream rows(qm::testing::readBytes(out));
    // The 8 rows here and the 9 below must match the lengths of the script's two lists; a missing
    // row fails the read.
    for (int i = 0; i < 8; ++i) {
        double samples = 0;
        std::string level;
        unsigned whole = 0;
        ASSERT_TRUE(rows >> samples >> level >> whole);
        SCOPED_TRACE(samples);
        // The level is read as text and parsed by strtod, which accepts hexadecimal doubles. These
        // lose nothing in printing, so the comparison can be exact.
        EXPECT_EQ(samplesToLevel(samples), std::strtod(level.c_str(), nullptr));
        EXPECT_EQ(levelOfSamples(samples), whole);
    }
    for (int i = 0; i < 9; ++i) {
        int level = 0, count = 0;
        std::string samples;
        ASSERT_TRUE(rows >> level >> samples >> count);
        SCOPED_TRACE(level);
        EXPECT_EQ(levelToSamples(level), std::strtod(samples.c_str(), nullptr));
        EXPECT_EQ(levelToSampleCount(level), count);
    }
}

TEST(QualityLevels, KnownCountsAndTruncation) {
    const struct {
        int level;
        int count;
    } known[] = {{1, 1}, {2, 4}, {10, 31}, {50, 3891}, {100, 1000001}, {0, 0}, {-1, -1}};
    // Level 100 gives 1000001 and not a million because the formula lands slightly above it and
    // the ceiling rounds up.
    for (const auto& k : known) EXPECT_EQ(levelToSampleCount(k.level), k.count) << k.level;
    // One sample lies a hair below level 1.
    EXPECT_LT(samplesToLevel(1.0), 1.0);
    // Truncation turns that small shortfall into a whole level.
    EXPECT_EQ(levelOfSamples(1.0), 0u);
}

}  // namespace
}  // namespace qm::vessa
