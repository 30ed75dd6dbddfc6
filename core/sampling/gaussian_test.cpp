/*
 * Checks the uniform and normal draws of Rng and the covariance test and evaluation of Gaussian2d.
 * Simple cases are compared exactly here. The distribution of the normal draws and the values of
 * random Gaussians are written to files and judged by one Python script, whose first argument
 * picks the check.
 */
#include "core/sampling/gaussian.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/testing/oracle_test_support.h"

namespace qm::vessa {
namespace {

using testing::BinaryWriter;
using testing::runOracle;
using testing::TempFolder;

TEST(Rng, ReferenceSeedingGivesThePublishedOutputs) {
    Rng rng(54, 42);
    EXPECT_EQ(rng.uniformUInt(), 0xa15c02b7u);
    EXPECT_EQ(rng.uniformUInt(), 0x7b47f409u);
    EXPECT_EQ(rng.uniformUInt(), 0xba1d3330u);
}

TEST(Rng, GaussianOfZeroDeviationIsTheMean) {
    Rng rng(1);
    // Exact equality works because the rejection keeps s strictly between 0 and 1. The square root
    // is then finite, and a deviation of 0 makes the whole added term 0.
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(rng.gaussian(2.5f, 0), 2.5f);
}

// Without rejection a fifth of the draws were exactly the mean; now no value repeats often and
// 10^6 draws pass scipy's Kolmogorov-Smirnov test against the normal law.
TEST(Rng, GaussianDrawsFollowTheNormalLaw) {
    Rng rng(54, 42);
    TempFolder folder;
    // The file holds bare floats with no header; the mean 1.5 and deviation 2 are neither written
    // nor passed to the script.
    BinaryWriter out(folder / "gaussian.bin");
    int atMean = 0;
    for (int i = 0; i < 1000000; ++i) {
        const float v = rng.gaussian(1.5f, 2.0f);
        ASSERT_TRUE(std::isfinite(v));
        atMean += v == 1.5f;
        out.put(v);
    }
    ASSERT_TRUE(out.close());
    // Floats near 1.5 are about 1.2e-7 apart and the density there is about 0.2, so a million
    // draws should hit the mean about 0.02 times. A bound of 10 leaves ample room for chance.
    EXPECT_LT(atMean, 10);
    EXPECT_EQ(runOracle(VESSA_SAMPLING_TESTDATA, "spectrum_oracle.py",
                        "normal " + (folder / "gaussian.bin")),
              0);
}

TEST(Gaussian2d, InitRefusesCovariancesThatAreNotPositiveDefinite) {
    Gaussian2d g;
    // The arguments are x, y, xx, xy, yy. The determinants here are 1, then 0, -3 and -1; 0 is
    // refused because evaluate divides by it.
    EXPECT_TRUE(g.init(0, 0, 2, 1, 1));
    EXPECT_FALSE(g.init(0, 0, 1, 1, 1));
    EXPECT_FALSE(g.init(0, 0, 1, 2, 1));
    EXPECT_FALSE(g.init(0, 0, -1, 0, 1));
    EXPECT_TRUE(g.init(3, 4, 1, 0, 1));
    // At the centre the exponent is 0, so the result is the weight itself.
    EXPECT_EQ(g.evaluate(3, 4, 2), 2.0f);
}

TEST(Gaussian2d, EvaluateMatchesNumpy) {
    TempFolder folder;
    BinaryWriter out(folder / "gaussian2d.bin");
    Rng rng(8);
    int accepted = 0;
    while (accepted < 2000) {
        Gaussian2d g;
        const float xx = rng.uniformFloat() * 4, yy = rng.uniformFloat() * 4,
                    xy = rng.uniformFloat() * 4 - 2;
        // Refused covariances are redrawn without being counted, so the file holds exactly 2,000
        // records.
        if (!g.init(rng.uniformFloat(), rng.uniformFloat(), xx, xy, yy)) continue;
        ++accepted;
        const float x = rng.uniformFloat() * 6 - 3, y = rng.uniformFloat() * 6 - 3, w = 1.5f;
        // The centre is taken from g because the language does not fix which of the two draws in
        // the init call is made first.
        out.put(g.sxx).put(g.sxy).put(g.syy).put(g.centreX).put(g.centreY);
        out.put(x).put(y).put(w).put(g.evaluate(x, y, w));
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(runOracle(VESSA_SAMPLING_TESTDATA, "spectrum_oracle.py",
                        "gaussian2d " + (folder / "gaussian2d.bin")),
              0);
}

}  // namespace
}  // namespace qm::vessa
