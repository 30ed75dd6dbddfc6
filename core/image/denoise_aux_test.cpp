/*
 * Checks both guide builders on a single pixel small enough to work out by hand. OnePixel spreads
 * given sums over a 2 x 2 block, and the tests compare the means at pixel and sub-pixel resolution
 * with expected values. The last test covers NaN albedo and the sizes that must be refused.
 */
#include "core/image/denoise_aux.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qm::vessa::vsi {
namespace {

// One pixel's sums over its four sub-pixels and its count, with guides of the sample image's
// 2x block size.
struct OnePixel {
    Vector2d<half3> albedoSums, normalSums;
    Vector2d<uint32> counts;
    Vector2d<float3> albedo, normal;

    // The guides are allocated at 2 x 2 although makeDenoiseAux fills just element 0;
    // makeDenoiseAux2x needs the whole block.
    OnePixel(uint32 count, const float3& albedoSum, const float3& normalSum) {
        albedoSums.resize({2, 2});
        normalSums.resize({2, 2});
        counts.resize({1, 1});
        albedo.resize({2, 2});
        normal.resize({2, 2});
        counts.data[0] = count;
        // The pixel's sum spread unevenly over its sub-pixels: a quarter, a half, a quarter, 0.
        const float parts[4] = {0.25f, 0.5f, 0.25f, 0.0f};
        // A sum of 2 becomes 0.5, 1, 0.5 and 0; these values are exact as halves, so storing them
        // adds no rounding.
        for (int i = 0; i < 4; ++i) {
            albedoSums.data[i] = {half(albedoSum.x * parts[i]), half(albedoSum.y * parts[i]),
                                  half(albedoSum.z * parts[i])};
            normalSums.data[i] = {half(normalSum.x * parts[i]), half(normalSum.y * parts[i]),
                                  half(normalSum.z * parts[i])};
        }
    }
};

void expectColour(const float3& c, const float3& expected) {
    EXPECT_FLOAT_EQ(c.x, expected.x);
    EXPECT_FLOAT_EQ(c.y, expected.y);
    EXPECT_FLOAT_EQ(c.z, expected.z);
}

// With count 1 the factor is 0.25: albedo 2 gives 0.5 and -1 gives -0.25, clamped to 0, while
// normal -4 stays negative at -1. Count 2 halves these means. In the third case 8 and 4.5 give 2
// and 1.125, both clamped to 1.
TEST(DenoiseAux, PixelMeansAreClampedAlbedoAndFreeNormals) {
    struct Case {
        uint32 count;
        float3 albedoSum, normalSum, albedo, normal;
    };
    // A zero count gives zeros, where 0.25 / 0 would make them infinite or NaN.
    const Case cases[] = {
        {1, {2, 0.5f, -1}, {4, 0, -4}, {0.5f, 0.125f, 0}, {1, 0, -1}},
        {2, {2, 0.5f, -1}, {4, 0, -4}, {0.25f, 0.0625f, 0}, {0.5f, 0, -0.5f}},
        {1, {8, 4.5f, 0}, {0, 0, 0}, {1, 1, 0}, {0, 0, 0}},
        {0, {2, 0.5f, -1}, {4, 0, -4}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        OnePixel p(c.count, c.albedoSum, c.normalSum);
        ASSERT_TRUE(makeDenoiseAux(p.albedo, p.normal, p.albedoSums, p.normalSums, p.counts));
        expectColour(p.albedo.data[0], c.albedo);
        expectColour(p.normal.data[0], c.normal);
    }
}

TEST(DenoiseAux, SubPixelsTakeTheirOwnSumOverTheirPixelsCount) {
    for (const uint32 count : {2u, 0u}) {
        SCOPED_TRACE(count);
        OnePixel p(count, {2, 0.5f, -1}, {4, 0, -4});
        ASSERT_TRUE(makeDenoiseAux2x(p.albedo, p.normal, p.albedoSums, p.normalSums, p.counts));
        const float s = count == 0 ? 0.0f : 0.5f;
        // Sub-pixel 1 holds half the pixel's sums.
        expectColour(p.albedo.data[1], {1 * s, 0.25f * s, 0});
        expectColour(p.normal.data[1], {2 * s, 0, -2 * s});
        expectColour(p.albedo.data[3], {0, 0, 0});
    }
}

TEST(DenoiseAux, NotANumberAlbedoIsOneAndMismatchedSizesWriteNothing) {
    OnePixel p(1, {0, 0, 0}, {0, 0, 0});
    // One NaN sub-pixel makes the whole pixel's sum NaN, so the mean's x must come out as 1.
    p.albedoSums.data[0].x = half(std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(makeDenoiseAux(p.albedo, p.normal, p.albedoSums, p.normalSums, p.counts));
    EXPECT_EQ(p.albedo.data[0].x, 1.0f);

    // A marker outside [0, 1], which no albedo write could produce.
    p.albedo.data[0] = {7, 7, 7};
    Vector2d<uint32> wrong;
    // Counts of 2 x 1 call for sums of 4 x 2, but these are 2 x 2.
    wrong.resize({2, 1});
    wrong.data[0] = wrong.data[1] = 1;
    EXPECT_FALSE(makeDenoiseAux(p.albedo, p.normal, p.albedoSums, p.normalSums, wrong));
    EXPECT_FALSE(makeDenoiseAux2x(p.albedo, p.normal, p.albedoSums, p.normalSums, wrong));
    // One element would be enough for makeDenoiseAux here, but the sub-pixel version needs guides
    // of exactly 2 x 2.
    Vector2d<float3> small;
    small.resize({1, 1});
    EXPECT_FALSE(makeDenoiseAux2x(small, p.normal, p.albedoSums, p.normalSums, p.counts));
    // Nothing to build from: no guides, rather than empty ones that would count as made.
    Vector2d<half3> noSums;
    Vector2d<uint32> noCounts;
    EXPECT_FALSE(makeDenoiseAux(p.albedo, p.normal, noSums, noSums, noCounts));
    EXPECT_FALSE(makeDenoiseAux2x(p.albedo, p.normal, noSums, noSums, noCounts));
    // The marker has survived the refused calls that were given this albedo.
    EXPECT_EQ(p.albedo.data[0].x, 7.0f);
}

}  // namespace
}  // namespace qm::vessa::vsi
