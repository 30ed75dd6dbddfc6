// The settings of sensor noise and film grain: from the setters' values and from the nodes a
// scene connects to its settings.
#include "core/image/noise_and_grain.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/testing/denoise_test_support.h"
#include "sdk/api/vessa.h"

namespace qm::vessa {
namespace {

TEST(NoiseAndGrain, SensorNoiseSettingsFollowTheTypeAndWeight) {
    struct Case {
        bool enable;
        const char* type;
        float weight, chromaticity;
        int32 mode;
        float level, storedChromaticity;
    };
    const Case cases[] = {
        {true, "gaussian", 1.6f, 0.25f, 1, 0.1f, 0.25f},
        {true, "poisson", 1.6f, 0, 2, 0.3f, 0},
        {true, "poisson", 0.25f, 0, 2, 0.046875f, 0},
        // Off for a weight of 0, a type of another spelling, or when not enabled.
        {true, "gaussian", 0, 0.5f, 0, 0, 0},
        {true, "Gaussian", 1, 0.5f, 0, 0, 0.5f},
        {false, "gaussian", 1, 0.5f, 0, 0, 0},
        // Scene values outside the input's range: NaN and negatives off, beyond 4 as 4.
        {true, "gaussian", NAN, 0, 0, 0, 0},
        {true, "gaussian", -2, 0, 0, 0, 0},
        {true, "gaussian", 9, 3, 1, 0.25f, 1},
    };
    for (const Case& c : cases) {
        NoiseAndGrain settings;
        settings.setSensorNoise(c.enable, c.type, c.weight, c.chromaticity);
        const NoiseSettings& noise = settings.noise();
        EXPECT_EQ(noise.mode, c.mode) << c.type << " " << c.weight;
        EXPECT_FLOAT_EQ(c.mode == 2 ? noise.poissonLevel : noise.gaussianLevel, c.level);
        EXPECT_EQ(noise.chromaticity, c.storedChromaticity) << c.type << " " << c.weight;
    }
}

TEST(NoiseAndGrain, FilmGrainSettingsAreTakenWithinTheirRanges) {
    struct Case {
        bool enable;
        float radius, deviation, chromaticity;
        GrainSettings expected;
    };
    const Case cases[] = {
        {true, 0.03125f, 0.125f, 0.5f, {0.03125f, 0.125f, 0.5f}},
        {false, 0.03125f, 0.125f, 0.5f, {0, 0, 0}},
        {true, NAN, NAN, NAN, {0, 0, 0}},
        {true, -1, -1, -1, {0, 0, 0}},
        // The largest averageRadius (8) and deviation (16) of a node, converted.
        {true, 5, 9, 2, {1, 4, 1}},
    };
    for (const Case& c : cases) {
        NoiseAndGrain settings;
        settings.setFilmGrain(c.enable, c.radius, c.deviation, c.chromaticity);
        EXPECT_EQ(settings.grain().radius, c.expected.radius) << c.radius;
        if (!c.enable) continue;
        EXPECT_EQ(settings.grain().deviation, c.expected.deviation) << c.deviation;
        EXPECT_EQ(settings.grain().chromaticity, c.expected.chromaticity) << c.chromaticity;
    }
}

class NoiseAndGrainNodes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_scene.loadDefs("load-core-nodes-only")); }
    vessa_sdk::Scene m_scene;
};

TEST_F(NoiseAndGrainNodes, NodeValuesBecomeTheSettings) {
    NoiseAndGrain settings;
    // A node's defaults: photon-shot noise of weight 0.25.
    vessa_sdk::Node noise = m_scene.createNode("sensorNoise");
    settings.setFromNode(noise);
    EXPECT_EQ(settings.noise().mode, 2);
    EXPECT_FLOAT_EQ(settings.noise().poissonLevel, 0.25f * 0.1875f);
    EXPECT_EQ(settings.grain().radius, 0);
    noise["type"] = String("gaussian");
    noise["weight"] = 1.6;
    noise["chromaticity"] = 0.75;
    settings.setFromNode(noise);
    EXPECT_EQ(settings.noise().mode, 1);
    EXPECT_FLOAT_EQ(settings.noise().gaussianLevel, 0.1f);
    EXPECT_FLOAT_EQ(settings.noise().chromaticity, 0.75f);

    // Grain of the defaults: averageRadius 0.25 and deviation 0.5 are mu_r 1/32 pixel and
    // sigma_r 1/256 pixel.
    settings.setFromNode(m_scene.createNode("filmGrain"));
    EXPECT_EQ(settings.noise().mode, 0);
    EXPECT_EQ(settings.grain().radius, 0.03125f);
    EXPECT_EQ(settings.grain().deviation, 0.125f);
    FilmGrain grain;
    ASSERT_TRUE(grain.prepare(0, settings.grain()));
    EXPECT_EQ(grain.radius, 0.03125f);
    EXPECT_EQ(grain.radiusDeviation, 0.00390625f);

    // Any other node, or none, turns both off.
    for (const vessa_sdk::Node& other : {m_scene.createNode("aces"), vessa_sdk::Node()}) {
        settings.setFromNode(noise);
        settings.setFromNode(other);
        EXPECT_EQ(settings.noise().mode, 0);
        EXPECT_EQ(settings.grain().radius, 0);
    }
}

TEST(NoiseAndGrain, GrainComesBeforeNoiseAndIsOnUntilSet) {
    const ImageFloat3 image = testing::denoiseScene({24, 16}, 3).clean;
    // Never set: grain of radius 0.025 pixels.
    NoiseAndGrain settings;
    EXPECT_EQ(settings.grain().radius, 0.025f);
    ImageFloat3 pixels = testing::copyOf(image);
    ASSERT_TRUE(settings.apply(pixels, 2));
    EXPECT_FALSE(testing::sameBytes(pixels, image));
    EXPECT_EQ(settings.filmGrain().pixelWise, 1);

    // With both set, the grain alone.
    settings.setSensorNoise(true, "gaussian", 2, 0);
    settings.setFilmGrain(true, 0.05f, 0.1f, 0);
    ImageFloat3 both = testing::copyOf(image), grainOnly = testing::copyOf(image);
    ASSERT_TRUE(settings.apply(both, 2));
    FilmGrain grain;
    ImageFloat3 in = testing::copyOf(image);
    ASSERT_TRUE(grain.render(grainOnly, in, 0, 2, settings.grain()));
    EXPECT_TRUE(testing::sameBytes(both, grainOnly));
}

}  // namespace
}  // namespace qm::vessa
