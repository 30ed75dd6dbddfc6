// The per-pass image's tile tone mapping and effect planes against closed forms: a pixel's
// sub-pixel colour is its mean sample colour (times the exposure) for any sample count.
#include "core/image/vsi_old_tonemap.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/image/tonemapping.h"
#include "core/sampling/colour_spaces.h"

namespace qm::vessa::vsi_old {
namespace {

// Hands back what it is given, or a fixed colour when one is set.
class FixedTonemapping final : public qm::vessa::Tonemapping {
public:
    float3 apply(const float3& xyz) const override { return fixed ? *fixed : xyz; }
    void applyRow(float3* out, const float3* in, uint32 count) const override {
        for (uint32 k = 0; k < count; ++k) out[k] = apply(in[k]);
    }
    const float3* fixed = nullptr;
};

// A 4 x 3 accumulation where pixel (i, j) took i + j samples of `colour`, spread evenly over
// its sub-pixels (pixel (0, 0) has none).
struct Accumulation {
    explicit Accumulation(float3 colour) {
        EXPECT_TRUE(image.allocate({4, 3}, 50, nullptr));
        for (uint32 j = 0; j < 3; ++j)
            for (uint32 i = 0; i < 4; ++i)
                for (uint32 n = 0; n < i + j; ++n) {
                    image.addSampleAtPixel(colour, {i, j},
                                           {0.25f + 0.5f * (n & 1), 0.25f + 0.5f * ((n >> 1) & 1)});
                    ++image.sums.counts.at(i, j);
                }
    }
    VsiOldImage image;
};

Vector2d<float3> subPixelImage() {
    Vector2d<float3> image;
    EXPECT_TRUE(image.resize({8, 6}));
    return image;
}

TEST(VsiOldTonemap, SubPixelsCarryTheMeanSampleColour) {
    const float3 colour(0.3f, 0.4f, 0.2f);
    Accumulation acc(colour);
    // Sub-pixels share the pixel's colour by their luminance, so their unlimited mean is the
    // pixel's mean colour whatever the count.
    FixedTonemapping identity;
    Vector2d<float3> a = subPixelImage(), b = subPixelImage(), c = subPixelImage();
    const Tile whole{{0, 0}, {4, 3}, {0, 0}, {4, 3}};
    tonemapTileRows(acc.image.sums, identity, 2.0f, whole, {}, {&a, &b, &c, false}, 0, 3);
    const float3 expected = xyzToRgb(colour * 2.0f);
    for (uint32 j = 0; j < 3; ++j)
        for (uint32 i = 0; i < 4; ++i) {
            float3 mean(0, 0, 0);
            for (uint32 k = 0; k < 4; ++k)
                mean = mean + a.at(2 * i + (k & 1), 2 * j + (k >> 1)) * 0.25f;
            SCOPED_TRACE(::testing::Message() << "pixel " << i << ", " << j);
            const float3 want = i + j == 0 ? float3(0, 0, 0) : expected;
            EXPECT_NEAR(mean.x, want.x, 1e-5f);
            EXPECT_NEAR(mean.y, want.y, 1e-5f);
            EXPECT_NEAR(mean.z, want.z, 1e-5f);
        }
}

TEST(VsiOldTonemap, TheHighlightPairKeepsWhatTheLimitCuts) {
    Accumulation acc({0.3f, 0.4f, 0.2f});
    const float3 hot = rgbToXyz({1.5f, 0.2f, -0.1f});
    FixedTonemapping fixed;
    fixed.fixed = &hot;
    Vector2d<float3> a = subPixelImage(), b = subPixelImage();
    const Tile whole{{0, 0}, {4, 3}, {0, 0}, {4, 3}};
    tonemapTileRows(acc.image.sums, fixed, 1.0f, whole, {}, {&a, &b, nullptr, false}, 0, 3);
    EXPECT_NEAR(a.at(2, 2).x, 1.5f, 1e-5f);
    EXPECT_NEAR(a.at(2, 2).y, 0.2f, 1e-5f);
    EXPECT_EQ(a.at(2, 2).z, 0.0f);
    EXPECT_EQ(b.at(2, 2).x, 1.0f);
    EXPECT_NEAR(b.at(2, 2).y, 0.2f, 1e-5f);
    // The pixel without samples is black in both, not the tone mapper's colour of nothing.
    EXPECT_EQ(a.at(0, 0), float3(0, 0, 0));
    EXPECT_EQ(b.at(1, 1), float3(0, 0, 0));
}

TEST(VsiOldTonemap, EffectPlanesHoldTheExposedColourAndAddTheirGlare) {
    const float3 colour(0.3f, 0.4f, 0.2f);
    Accumulation acc(colour);
    ImageFloat px, py, pz;
    ASSERT_TRUE(px.create({4, 3}) && py.create({4, 3}) && pz.create({4, 3}));
    const EffectPlanes planes{&px, &py, &pz, false};
    fillEffectPlanes(acc.image.sums, 2.0f, planes, 4, 0, 3);
    EXPECT_EQ(px.at(0, 0), 0.0f);
    EXPECT_NEAR(py.at(3, 2), 0.8f, 1e-6f);
    EXPECT_NEAR(pz.at(1, 0), 0.4f, 1e-6f);
    // Glare added to one pixel's plane reaches each of its sub-pixels in full (pixels (2, 2)
    // and (3, 1) took one sample in each sub-pixel).
    px.at(2, 2) += 0.5f;
    FixedTonemapping identity;
    Vector2d<float3> a = subPixelImage(), b = subPixelImage();
    const Tile whole{{0, 0}, {4, 3}, {0, 0}, {4, 3}};
    tonemapTileRows(acc.image.sums, identity, 2.0f, whole, planes, {&a, &b, nullptr, false}, 0, 3);
    const float3 plain = xyzToRgb(colour * 2.0f),
                 glared = xyzToRgb(colour * 2.0f + float3(0.5f, 0, 0));
    EXPECT_NEAR(a.at(4, 4).x, glared.x, 1e-5f);
    EXPECT_NEAR(a.at(5, 5).y, glared.y, 1e-5f);
    EXPECT_NEAR(a.at(6, 2).x, plain.x, 1e-5f);
}

TEST(VsiOldTonemap, GuidesAreMeansAndNeverNaN) {
    Accumulation acc({0.3f, 0.4f, 0.2f});
    VsiOldSums& sums = acc.image.sums;
    for (uint64 i = 0; i < sums.albedo.elementCount(); ++i) {
        sums.albedo.data[i] = {half(0.5f), half(3.0f), half(-1.0f)};
        sums.normal.data[i] = {half(0.0f), half(0.0f), half(2.0f), half(0.0f)};
    }
    sums.normal.at(5, 3).x = half(NAN);
    Vector2d<float3> albedo = subPixelImage(), normal = subPixelImage();
    tileGuides(sums, {{0, 0}, {4, 3}, {0, 0}, {4, 3}}, albedo, normal);
    // Pixel (1, 1) took 2 samples: the sums halve, the albedo limited to [0, 1].
    EXPECT_EQ(albedo.at(2, 3), float3(0.25f, 1.0f, 0.0f));
    EXPECT_EQ(normal.at(3, 2), float3(0.0f, 0.0f, 1.0f));
    // Pixel (2, 1) took 3: the damaged normal and the pixel without samples both give 0.
    EXPECT_EQ(normal.at(5, 3), float3(0.0f, 0.0f, 2.0f / 3.0f));
    EXPECT_EQ(albedo.at(1, 1), float3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(normal.at(0, 0), float3(0.0f, 0.0f, 0.0f));
}

}  // namespace
}  // namespace qm::vessa::vsi_old
