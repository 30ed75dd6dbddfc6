/*
 * Holds the eight-lane exponential exp(-src x length) and the medium weights to the values of
 * std::exp. The exponential is checked first at its ends, a length of 0 and products past 87.3,
 * and then for relative error across the range between them. The weight forms fill one table,
 * where each is compared with the same expression under its own added term and scale.
 */
#include "core/materials/optics/medium_attenuation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qm::vessa {
namespace {

TEST(SpectralExp, NoLengthPassesEverything) {
    // The entries are all finite, so each product with length 0 is exactly 0. An infinity here
    // would make the product NaN, which gives the clamp value instead of 1.
    const float src[8] = {0, 0.5f, 1, 2, 10, 1e6f, 3.4e38f, 1e-30f};
    float dst[8];
    EXPECT_EQ(spectralExp(dst, src, 0), dst);
    for (float v : dst) EXPECT_EQ(v, 1.0f);
}

// Thicker than exp(-87.3) (and a product that is NaN) gives that value, a normal float, never 0;
// the other lanes of the same call are unaffected.
TEST(SpectralExp, ClampsInsteadOfUnderflowing) {
    const float src[8] = {100,   1e30f, std::numeric_limits<float>::infinity(),
                          87.3f, 1,     std::numeric_limits<float>::quiet_NaN(),
                          50,    0};
    float dst[8];
    spectralExp(dst, src, 1);
    const float floor = std::exp(-87.3f);
    for (int j : {0, 1, 2, 3, 5}) {
        EXPECT_NEAR(dst[j], floor, floor * 2e-7) << j;
        // exp(-87.3) is about 1.22e-38, just above the smallest normal float of about 1.18e-38, so
        // a slightly lower clamp could already give a subnormal.
        EXPECT_TRUE(std::isnormal(dst[j])) << j;
    }
    EXPECT_NEAR(dst[4], std::exp(-1.0f), 2e-7 * std::exp(-1.0f));
    EXPECT_NEAR(dst[6], std::exp(-50.0f), 2e-7 * std::exp(-50.0f));
    EXPECT_EQ(dst[7], 1.0f);
}

// Against std::exp at 2^20 points over [-87.3, 0] and at the powers of two, where the reduction
// changes exponent: within 2e-7 relative (the polynomial's 1 ulp plus the reduction's rounding).
TEST(SpectralExp, MatchesTheLibraryExponential) {
    constexpr int kPoints = 1 << 20;
    double worst = 0;
    float worstAt = 0;
    for (int i = 0; i < kPoints; i += 8) {
        float src[8], dst[8];
        for (int j = 0; j < 8; ++j) src[j] = 87.3f * float(i + j) / float(kPoints - 1);
        spectralExp(dst, src, 1);
        for (int j = 0; j < 8; ++j) {
            const double exact = std::exp(-double(src[j]));
            const double error = std::fabs(dst[j] - exact) / exact;
            if (error > worst) {
                worst = error;
                worstAt = src[j];
            }
        }
    }
    // Stops at 2^6 = 64: the next power, 128, lies past 87.3, where the clamped result no longer
    // follows the exact one.
    for (int e = -20; e <= 6; ++e) {
        float src[8], dst[8];
        for (int j = 0; j < 8; ++j) src[j] = std::ldexp(1.0f, e) * (1 + 0.001f * float(j - 4));
        spectralExp(dst, src, 1);
        for (int j = 0; j < 8; ++j) {
            const double exact = std::exp(-double(src[j]));
            worst = std::max(worst, std::fabs(dst[j] - exact) / exact);
        }
    }
    EXPECT_LT(worst, 2e-7) << "at " << worstAt;
}

// Each form against min((exp(-tau) + add) c scale, 1).
TEST(MediumWeight, ClosedFormsTable) {
    const float tau[8] = {0, 0.5f, 1, 2, 4, 8, 0.1f, 3};
    const float c[8] = {1, 0.9f, 0.5f, 0.25f, 1, 2, 0.3f, 0.7f};
    struct Case {
        const char* name;
        float out[8];
        double add, scale;
    };
    // The added term is 1 over the sum of the cosines: 1 / (0.25 + 0.75) = 1 and 1 / (|-0.5| + 2)
    // = 0.4.
    Case cases[] = {
        {"different cosines are doubled", {}, 0, 2},  {"equal cosines are not", {}, 0, 1},
        {"directions give their z", {}, 0, 2},        {"the sum of the cosines", {}, 1, 1},
        {"the sum of |a.z| and b.z", {}, 1 / 2.5, 1},
    };
    mediumWeight(cases[0].out, tau, c, 0.2, 0.7);
    mediumWeight(cases[1].out, tau, c, 0.4, 0.4);
    mediumWeightDir(cases[2].out, tau, c, double3(0.3, 0.1, 0.6), double3(0.2, -0.1, -0.5));
    mediumWeightSum(cases[3].out, tau, c, 0.25, 0.75);
    mediumWeightSumDir(cases[4].out, tau, c, double3(0, 0, -0.5), double3(0, 0, 2));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        for (int j = 0; j < 8; ++j) {
            // Lane 0 of the doubled row gives (1 + 0) x 1 x 2 = 2 and is capped at 1; lane 2 gives
            // exp(-1) x 0.5 x 2 = 0.368 and is not.
            const double expected = (std::exp(-double(tau[j])) + test.add) * c[j] * test.scale;
            EXPECT_NEAR(test.out[j], std::min(expected, 1.0), 1e-7) << j;
        }
    }
}

}  // namespace
}  // namespace qm::vessa
