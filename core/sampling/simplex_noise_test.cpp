#include "core/sampling/simplex_noise.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/testing/oracle_test_support.h"
#include "corelib/pcg_rng.h"

namespace qm::vessa {
namespace {

using testing::BinaryWriter;
using testing::runOracle;
using testing::TempFolder;

TEST(SimplexNoise, ZeroAtOriginAndBoundedEverywhere) {
    EXPECT_EQ(simplexNoise3d(0, 0, 0), 0.0f);
    PcgRng rng(1);
    float lowest = 0, highest = 0;
    for (int i = 0; i < 100000; ++i) {
        const float v =
            simplexNoise3d(rng.uniformFloat() * 512 - 256, rng.uniformFloat() * 512 - 256,
                           rng.uniformFloat() * 512 - 256);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_GT(lowest, -1.05f);
    EXPECT_LT(highest, 1.05f);
    EXPECT_LT(lowest, -0.5f);
    EXPECT_GT(highest, 0.5f);
}

TEST(SimplexNoise, ContinuousAcrossCellBoundaries) {
    // Along a line through many cells, points 1e-4 apart differ by at most their distance times
    // the steepest slope; a seam between cells would jump by tenths.
    const auto along = [](float x) { return simplexNoise3d(x, 3.3f + 0.5f * x, 1.7f - 0.25f * x); };
    float previous = along(-20);
    for (int i = 1; i <= 400000; ++i) {
        const float x = -20 + float(i) * 1e-4f;
        const float v = along(x);
        ASSERT_LT(std::fabs(v - previous), 5e-3f) << x;
        previous = v;
    }
}

TEST(SimplexNoise, FarOrInvalidPositionsGiveZero) {
    for (float v : {2e9f, -3e30f, INFINITY, NAN})
        EXPECT_EQ(simplexNoise3d(v, 0.5f, 0.25f), 0.0f) << v;
}

// 10^4 points against a Python port of the published simplex reference with the improved-noise
// permutation.
TEST(SimplexNoise, MatchesReferencePortWithinOneInHundredThousand) {
    TempFolder folder;
    BinaryWriter out(folder / "noise.bin");
    PcgRng rng(2);
    for (int i = 0; i < 10000; ++i) {
        const float x = rng.uniformFloat() * 600 - 300, y = rng.uniformFloat() * 600 - 300,
                    z = rng.uniformFloat() * 600 - 300;
        out.put(x).put(y).put(z).put(simplexNoise3d(x, y, z));
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(runOracle(VESSA_SAMPLING_TESTDATA, "simplex_oracle.py", folder / "noise.bin"), 0);
}

}  // namespace
}  // namespace qm::vessa
