#include "core/sampling/radical_inverse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/sampling/halton_tables.h"
#include "core/sampling/pcg_streams.h"
#include "core/testing/oracle_test_support.h"

namespace qm::vessa {
namespace {

using testing::BinaryWriter;
using testing::runOracle;
using testing::TempFolder;

const DigitTables& sharedDigits() {
    static const auto* const tables = [] {
        auto* t = new HaltonTables();
        buildDigitPermutations(t->digits, kDigitPermutationSeed);
        return t;
    }();
    return tables->digits;
}

double inverseAt(uint32 dimension, uint64 index) {
    return scrambledRadicalInverse(&sharedDigits(), dimension, index);
}

constexpr double kBelowOne = 1.0 - 0x1p-23;

TEST(RadicalInverse, KnownValuesOfTheFirstTwoDimensions) {
    struct Case {
        uint32 dimension;
        uint64 index;
        double value;
    };
    const Case cases[] = {
        {0, 0, 0},
        {0, 1, 0.5},
        {0, 2, 0.25},
        {0, 3, 0.75},
        {0, 12345, 0.60955810546875},
        // Base 3 keeps its digits in order: the plain radical inverse, scaled below 1.
        {1, 0, 0},
        {1, 1, kBelowOne / 3},
        {1, 2, 2 * kBelowOne / 3},
        {1, 3, kBelowOne / 9},
        {1, 5, (2.0 / 3 + 1.0 / 9) * kBelowOne},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(inverseAt(c.dimension, c.index), c.value) << c.dimension << " " << c.index;
    // Base 2 keeps 52 bits: the top index reverses to just below 1, and no bit of the index
    // beyond the 52 lowest changes the value.
    EXPECT_EQ(inverseAt(0, UINT64_MAX), 1.0 - 0x1p-52);
    EXPECT_EQ(inverseAt(0, uint64(1) << 52), 0.0);
    // Base 3 reads 20 digits.
    const uint64 threeTo20 = 3486784401ULL;
    EXPECT_EQ(inverseAt(1, threeTo20 + 7), inverseAt(1, 7));
}

TEST(RadicalInverse, LastDimensionIsBase1619WithThreeDigits) {
    const uint64 period = 1619ULL * 1619 * 1619;
    for (uint64 index : {uint64(1), uint64(1618), uint64(1619), uint64(123456789), period - 1}) {
        EXPECT_EQ(inverseAt(255, index + period), inverseAt(255, index)) << index;
        EXPECT_EQ(inverseAt(255, index + 5 * period), inverseAt(255, index)) << index;
    }
    // Indices 0 to 1618 differ only in their lowest digit, which becomes the top one: 1619
    // different values spread over [0, 1), one in each 1/1619.
    std::vector<bool> seen(1619);
    for (uint64 i = 0; i < 1619; ++i) {
        const double v = inverseAt(255, i);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, kBelowOne);
        seen[size_t(v * 1619)] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 1619);
}

TEST(RadicalInverse, DimensionsPastTheTableAreZero) {
    for (uint32 d : {256u, 257u, 1000u, UINT32_MAX}) EXPECT_EQ(inverseAt(d, 12345), 0.0);
    EXPECT_EQ(scrambledRadicalInverse(nullptr, 0, 3), 0.75);
    EXPECT_EQ(scrambledRadicalInverse(nullptr, 300, 3), 0.0);
}

// Python recomputes 10^5 values over the same table: by whole blocks (bit for bit) and digit by
// digit from the permutations read back out of the table (the definition).
TEST(RadicalInverse, PythonTranscriptionAgreesOnTheSameTable) {
    struct Record {
        uint32 dimension, pad;
        uint64 index;
        double value;
    };
    TempFolder folder;
    BinaryWriter table(folder / "digits.bin");
    table.put(sharedDigits().entries.data(), sharedDigits().entries.size());
    ASSERT_TRUE(table.close());
    BinaryWriter pairs(folder / "pairs.bin");
    PcgRng rng = kPlacementStream.start();
    for (int n = 0; n < 100000; ++n) {
        const uint32 dimension = rng.uniformUInt(258);
        // Small indices, 32-bit ones and full 64-bit ones.
        uint64 index = rng.uniformUInt();
        if (n % 3 == 1) index = (index << 32) | rng.uniformUInt();
        if (n % 3 == 2) index %= 5000;
        pairs.put(Record{dimension, 0, index, inverseAt(dimension, index)});
    }
    ASSERT_TRUE(pairs.close());
    EXPECT_EQ(runOracle(VESSA_SAMPLING_TESTDATA, "sequence_oracle.py",
                        "inverse " + (folder / "digits.bin") + " " + (folder / "pairs.bin")),
              0);
}

// The first 4096 points of dimensions (0, 1) and (254, 255) against 4096 points of the
// managers' generator: a chi-squared test on a 16 x 16 grid (a p-value above 1e-3, which a
// uniform set fails once in a thousand seeds) and a lower star discrepancy than the generator's.
TEST(RadicalInverse, LowDimensionsAndHighDimensionsAreUniform) {
    TempFolder folder;
    BinaryWriter out(folder / "points.bin");
    for (uint32 first : {0u, 254u})
        for (uint64 i = 0; i < 4096; ++i) {
            out.put(inverseAt(first, i));
            out.put(inverseAt(first + 1, i));
        }
    PcgRng rng = kRandomManagerStream.start();
    for (int i = 0; i < 4096; ++i) {
        out.put(rng.uniformDouble());
        out.put(rng.uniformDouble());
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(runOracle(VESSA_SAMPLING_TESTDATA, "sequence_oracle.py",
                        "uniformity " + (folder / "points.bin")),
              0);
}

}  // namespace
}  // namespace qm::vessa
