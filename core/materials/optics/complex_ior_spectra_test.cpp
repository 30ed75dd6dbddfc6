/*
 * Checks how pairs become tables, which pairs are skipped or refused, and that a failure leaves
 * nothing behind. The buffers are flat lists in which wavelength and value alternate, and the
 * expected numbers follow from constant or linear data, so they can be worked out by hand.
 */
#include "core/materials/optics/complex_ior_spectra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/testing/pair_buffer_test_support.h"

namespace qm::vessa {
namespace {

using Pairs = testing::PairBuffer;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// empty() looks at n only, so the count of k and both tables are checked separately.
void expectCleared(const ComplexIorSpectra& spectra) {
    EXPECT_TRUE(spectra.empty());
    EXPECT_EQ(spectra.k.count, 0u);
    for (uint32 i = 0; i < kSpectralBins; ++i) {
        EXPECT_EQ(spectra.nTable[i], 0);
        EXPECT_EQ(spectra.kTable[i], 0);
    }
}

// A linear index over the grid comes back in the table, and k follows its own pairs.
TEST(ComplexIorSpectra, TabulatesBothTables) {
    const Pairs n{{300, 1.6, 380, 1.6, 500, 1.5, 600, 1.4, 725, 1.3, 900, 1.3}};
    const Pairs k{{380, 2, 725, 4}};
    ComplexIorSpectra spectra;
    ASSERT_TRUE(spectra.set(n.buffer(), k.buffer()));
    EXPECT_EQ(spectra.n.count, kSpectralBins);
    EXPECT_NEAR(spectra.nTable[0], 1.6f, 1e-6);
    EXPECT_NEAR(spectra.nTable[255], 1.3f, 1e-6);
    EXPECT_NEAR(spectra.kTable[0], 2, 1e-6);
    EXPECT_NEAR(spectra.kTable[255], 4, 1e-6);
    // Sample 128 lies at 380 + 345 x 128 / 255, about 553.2 nm, and k rises by 2 over the 345 nm,
    // which gives about 3.004.
    EXPECT_NEAR(spectra.kTable[128], 2 + 2 * (345.0 * 128 / 255) / 345, 1e-4);
    // The resampled curve must stay between the smallest and largest n given, with no overshoot
    // near the points.
    for (float v : spectra.nTable) {
        EXPECT_LE(v, 1.6f + 1e-6f);
        EXPECT_GE(v, 1.3f - 1e-6f);
    }
}

TEST(ComplexIorSpectra, WithoutKTheExtinctionIsZero) {
    // The pairs cover only 400 to 550 nm, yet every sample must be 1.5: beyond its ends the table
    // keeps the end value.
    const Pairs n{{400, 1.5, 450, 1.5, 500, 1.5, 550, 1.5}};
    ComplexIorSpectra spectra;
    ASSERT_TRUE(spectra.set(n.buffer(), BufRef()));
    for (float v : spectra.kTable) EXPECT_EQ(v, 0);
    for (float v : spectra.nTable) EXPECT_FLOAT_EQ(v, 1.5f);
}

// Pairs that are not finite are skipped: they count for nothing and spread no NaN.
TEST(ComplexIorSpectra, RefusalsAndSkippedPairs) {
    struct Case {
        const char* name;
        Pairs n;
        bool accepted;
    };
    // In the first case 300 and 800 nm lie outside the grid, which leaves three pairs. In the
    // accepted one 400, 500, 600 and 700 nm remain; 1e300 is finite as a double but too large for
    // a float.
    const Case cases[] = {
        {"three wavelengths inside the grid",
         {{300, 1, 400, 1.5, 500, 1.5, 600, 1.5, 800, 2}},
         false},
        {"a fourth one that is NaN", {{400, 1.5, 500, 1.5, 600, 1.5, kNaN, 1.5}}, false},
        {"a fourth value that is infinite", {{400, 1.5, 500, 1.5, 600, 1.5, 700, kInf}}, false},
        {"four finite among bad ones",
         {{kNaN, kNaN, 400, 1.5, kInf, 2, 500, 1.5, 600, 1.5, 1e300, 1.5, 700, 1.5}},
         true},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComplexIorSpectra spectra;
        // Only the pair at 500 nm is usable, and that single one makes k equal to 1 over the whole
        // grid.
        const Pairs k{{400, kNaN, 500, 1, kInf, 3}};
        EXPECT_EQ(spectra.set(c.n.buffer(), k.buffer()), c.accepted);
        if (!c.accepted) {
            expectCleared(spectra);
            continue;
        }
        for (uint32 i = 0; i < kSpectralBins; ++i) {
            EXPECT_FLOAT_EQ(spectra.nTable[i], 1.5f) << i;
            EXPECT_FLOAT_EQ(spectra.kTable[i], 1) << i;
        }
    }
}

TEST(ComplexIorSpectra, AFailedSetClearsAnEarlierOne) {
    const Pairs good{{400, 1.5, 500, 1.5, 600, 1.5, 700, 1.5}};
    const Pairs few{{400, 1.5}};
    ComplexIorSpectra spectra;
    ASSERT_TRUE(spectra.set(good.buffer(), good.buffer()));
    // One pair is below the minimum of four, and the values from the successful call before must
    // not remain.
    EXPECT_FALSE(spectra.set(few.buffer(), good.buffer()));
    expectCleared(spectra);
    ComplexIorSpectra copy;
    // Filled again because the failed call emptied it.
    ASSERT_TRUE(spectra.set(good.buffer(), good.buffer()));
    ASSERT_TRUE(copy.assign(spectra));
    EXPECT_EQ(copy.nTable[100], spectra.nTable[100]);
    EXPECT_EQ(copy.n.count, spectra.n.count);
    // Copying an empty object counts as success, and it must also remove what the copy held.
    ASSERT_TRUE(copy.assign(ComplexIorSpectra()));
    expectCleared(copy);
}

}  // namespace
}  // namespace qm::vessa
