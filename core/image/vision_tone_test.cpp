// The vision-tone operator: its model for Rec.709 and D65, the grey that contrast 0 gives, and
// the probe colours against the oracle of the published model.
#include "core/image/vision_tone.h"

#include <gtest/gtest.h>

#include "core/testing/tonemap_test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::TempFolder;
using testing::OracleOperator;
using testing::probeColours;
using testing::TonemapRecords;

TEST(VisionTone, SetupBuildsTheModelForRec709AndReplacesIt) {
    VisionTone tone;
    EXPECT_EQ(tone.model(), nullptr);
    String error;
    ASSERT_TRUE(tone.setup(5, 2, 1, error)) << error.buf();
    const VisionToneModel* first = tone.model();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->space.red, float2(0.64f, 0.33f));
    EXPECT_EQ(first->space.white, float2(0.3127f, 0.329f));
    EXPECT_EQ(first->contrast, 2);
    // The adapted cones answer 1 each to the white, so the mean removal leaves it at 0.
    const float3 white(0.3127f / 0.329f, 1, (1 - 0.3127f - 0.329f) / 0.329f);
    const float3 cones = mul3x3(first->adaptedCone, white);
    EXPECT_NEAR(cones.x, 1, 1e-5f);
    EXPECT_NEAR(cones.y, 1, 1e-5f);
    EXPECT_NEAR(cones.z, 1, 1e-5f);
    // Vibrance 1 mixes nothing in.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(first->vibranceMix.m[i], first->adaptedCone.m[i], 1e-7f) << i;
    ASSERT_TRUE(tone.setup(10, 3, 1.5f, error));
    EXPECT_EQ(tone.model()->exposure, 10);
    EXPECT_EQ(tone.model()->vibrance, 1.5f);
}

// Every cone signal becomes (1/2)^2 whatever it is, so every colour, black included, maps to the
// grey of three responses of 0.25.
TEST(VisionTone, ContrastZeroMapsEveryColourToOneGrey) {
    VisionTone tone;
    String error;
    ASSERT_TRUE(tone.setup(5, 0, 1, error));
    const float3 grey = tone.apply(float3(0, 0, 0));
    for (const float3& rgb : probeColours()) {
        const float3 mapped = tone.apply(rgbToXyz(rgb));
        EXPECT_NEAR(mapped.x, grey.x, 1e-6f);
        EXPECT_NEAR(mapped.y, grey.y, 1e-6f);
        EXPECT_NEAR(mapped.z, grey.z, 1e-6f);
    }
    const float3 rgb = xyzToRgb(grey);
    EXPECT_NEAR(rgb.x, 0.25f, 1e-4f);
    EXPECT_NEAR(rgb.y, 0.25f, 1e-4f);
    EXPECT_NEAR(rgb.z, 0.25f, 1e-4f);
}

// Light so strong that a signal's power overflows is full response, not a NaN.
TEST(VisionTone, OverflowingSignalsStayFinite) {
    VisionTone tone;
    String error;
    ASSERT_TRUE(tone.setup(5e6f, 40, 1, error));
    const float3 mapped = tone.apply(float3(1e4f, 1e4f, 1e4f));
    EXPECT_TRUE(std::isfinite(mapped.x) && std::isfinite(mapped.y) && std::isfinite(mapped.z));
    EXPECT_NEAR(xyzToRgb(mapped).y, 1, 1e-3f);
}

TEST(VisionTone, MatchesThePublishedModel) {
    TempFolder folder;
    TonemapRecords records(folder / "vision.bin");
    const struct {
        float exposure, contrast, vibrance;
    } settings[] = {{5, 2, 1}, {1, 1.2f, 0.5f}, {12.5f, 3, 1.8f}, {5, 0.4f, 0}, {5, 0, 1}};
    for (const auto& s : settings) {
        VisionTone tone;
        String error;
        ASSERT_TRUE(tone.setup(s.exposure, s.contrast, s.vibrance, error));
        for (const float3& rgb : probeColours()) {
            const float3 xyz = rgbToXyz(rgb);
            records.put(OracleOperator::visionTone, {s.exposure, s.contrast, s.vibrance}, xyz,
                        tone.apply(xyz));
        }
    }
    ASSERT_TRUE(records.close());
    EXPECT_EQ(testing::tonemapOracle(folder / "vision.bin"), 0);
}

}  // namespace
}  // namespace qm::vessa
