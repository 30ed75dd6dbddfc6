// The per-pass sample image's generated images: tiles join without seams, a uniform
// accumulation gives its closed-form pixel, empty pixels stay black and finite, and a
// generation that cannot run says so and returns false.
#include "core/image/vsi_old_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/geometry/sensor.h"
#include "core/image/tonemapping.h"
#include "core/sampling/colour_spaces.h"
#include "core/testing/camera_scene_test_support.h"
#include "corelib/pcg_rng.h"
#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/testing/image_file_test_support.h"

namespace qm::vessa {
namespace {

// Scales XYZ by a constant: a tone mapper whose output the test can predict.
class ScaleTonemapping final : public Tonemapping {
public:
    float3 apply(const float3& xyz) const override { return xyz * 0.5f; }
    void applyRow(float3* out, const float3* in, uint32 count) const override {
        for (uint32 k = 0; k < count; ++k) out[k] = apply(in[k]);
    }
};

struct VsiOldGeneration : ::testing::Test {
    bool allocate(math::Vec2u size) {
        sensor.activeTonemapper = &tonemapper;
        image.generationBands = 3;
        return image.allocate(size, 50, nullptr);
    }
    // `samples` random samples per pixel, some pixels left without any.
    void addRandomSamples(uint32 samples, uint64 seed) {
        PcgRng rng(seed);
        const math::Vec2u size = image.floatOutput.size();
        for (uint32 y = 0; y < size.y; ++y)
            for (uint32 x = 0; x < size.x; ++x) {
                if (rng.uniformUInt(16) == 0) continue;
                for (uint32 n = 0; n < samples; ++n) {
                    // Now and then a bright sample, so that limits and the highlight filter act.
                    const float k = rng.uniformUInt(50) == 0 ? 20.0f : 1.0f;
                    image.addSampleAtPixel(
                        {k * rng.uniformFloat(), k * rng.uniformFloat(), k * rng.uniformFloat()},
                        {x, y}, {rng.uniformFloat(), rng.uniformFloat()});
                    ++image.sums.counts.at(x, y);
                }
            }
    }
    bool generate(bool postProcess) {
        return image.generateImages(false, "linear", sensor, 0, postProcess, false);
    }
    Vector2d<math::Vec3f> copyOfOutput() {
        Vector2d<math::Vec3f> copy;
        EXPECT_TRUE(copy.resize(image.floatOutput.size()));
        std::memcpy(static_cast<void*>(copy.data), image.floatOutput.data,
                    copy.elementCount() * sizeof(math::Vec3f));
        return copy;
    }

    ScaleTonemapping tonemapper;
    Sensor sensor;
    VsiOldImage image;
};

TEST_F(VsiOldGeneration, TilesJoinWithoutSeams) {
    // The smallest image with a seam each way, post-processed so that the highlight filter's
    // neighbourhoods cross the seams too (the reduction's alone are checked on three columns
    // with the tile steps).
    ASSERT_TRUE(allocate({961, 541}));
    addRandomSamples(2, 11);
    {
        image.wholeImageTile = false;
        ASSERT_TRUE(generate(true));
        const Vector2d<math::Vec3f> tiled = copyOfOutput();
        image.wholeImageTile = true;
        ASSERT_TRUE(generate(true));
        for (uint64 i = 0; i < tiled.elementCount(); ++i) {
            const math::Vec3f& want = image.floatOutput.data[i];
            ASSERT_TRUE(std::isfinite(tiled.data[i].x)) << i;
            ASSERT_NEAR(tiled.data[i].x, want.x, 1e-6f) << i;
            ASSERT_NEAR(tiled.data[i].y, want.y, 1e-6f) << i;
            ASSERT_NEAR(tiled.data[i].z, want.z, 1e-6f) << i;
        }
    }
}

TEST_F(VsiOldGeneration, UniformSamplesGiveTheirToneMappedColour) {
    ASSERT_TRUE(allocate({9, 7}));
    const float3 colour(0.3f, 0.4f, 0.2f);
    for (uint32 y = 0; y < 7; ++y)
        for (uint32 x = 0; x < 9; ++x)
            for (uint32 k = 0; k < 4; ++k) {
                image.addSampleAtPixel(colour, {x, y},
                                       {0.25f + 0.5f * (k & 1), 0.25f + 0.5f * (k >> 1)});
                ++image.sums.counts.at(x, y);
            }
    image.exposureFactor = 2.0f;
    float kernelSum = 0;
    for (float k : image.sharpnessKernel) kernelSum += k;
    // Exposure 2 and the tone mapper's 0.5 cancel: each sub-pixel is the colour in RGB.
    const float3 rgb = xyzToRgb(colour);
    for (const bool postProcess : {false, true}) {
        ASSERT_TRUE(generate(postProcess));
        for (uint64 i = 0; i < image.floatOutput.elementCount(); ++i) {
            EXPECT_NEAR(image.floatOutput.data[i].x, rgb.x * kernelSum, 1e-5f);
            EXPECT_NEAR(image.floatOutput.data[i].z, rgb.z * kernelSum, 1e-5f);
        }
        const math::Rgba8 byte = image.rgba8Output.at(4, 3);
        EXPECT_NEAR(byte.g, rgb.y * kernelSum * 255.99985f, 1.0f);
        EXPECT_EQ(byte.a, 255);
    }
}

TEST_F(VsiOldGeneration, PixelsWithoutSamplesAreBlackAndFinite) {
    ASSERT_TRUE(allocate({5, 4}));
    // Colour without a count (a damaged resume file) and a count without colour.
    image.sums.colour.at(1, 1) = {1.0f, 1.0f, 1.0f};
    image.sums.luminance.at(2, 2) = 3.0f;
    image.sums.counts.at(3, 2) = 7;
    ASSERT_TRUE(generate(true));
    for (uint64 i = 0; i < image.floatOutput.elementCount(); ++i) {
        EXPECT_EQ(image.floatOutput.data[i].x, 0.0f) << i;
        EXPECT_EQ(image.rgba8Output.data[i].r, 0) << i;
    }
}

TEST_F(VsiOldGeneration, DenoisedTilesStayFinite) {
    ASSERT_TRUE(allocate({24, 16}));
    addRandomSamples(2, 9);
    for (uint64 i = 0; i < image.sums.albedo.elementCount(); ++i)
        image.sums.albedo.data[i] = {half(0.5f), half(0.5f), half(0.5f)};
    ASSERT_TRUE(image.generateImages(false, "linear", sensor, 0, true, true));
    for (uint64 i = 0; i < image.floatOutput.elementCount(); ++i)
        ASSERT_TRUE(std::isfinite(image.floatOutput.data[i].y)) << i;
}

TEST_F(VsiOldGeneration, DitheredBytesRepeatForAPinnedBandCount) {
    ASSERT_TRUE(allocate({40, 30}));
    addRandomSamples(3, 5);
    ASSERT_TRUE(generate(true));
    Vector2d<math::Rgba8> first;
    ASSERT_TRUE(first.resize(image.rgba8Output.size()));
    std::memcpy(first.data, image.rgba8Output.data, first.elementCount() * sizeof(math::Rgba8));
    ASSERT_TRUE(generate(true));
    EXPECT_EQ(0, std::memcmp(first.data, image.rgba8Output.data,
                             first.elementCount() * sizeof(math::Rgba8)));
}

TEST_F(VsiOldGeneration, ImagesThatCannotBeGeneratedFailCleanly) {
    // Nothing allocated: no counts, so the road without counts would be taken.
    EXPECT_FALSE(generate(false));
    ASSERT_TRUE(allocate({5, 4}));
    sensor.activeTonemapper = nullptr;
    EXPECT_FALSE(generate(false));
    sensor.activeTonemapper = &tonemapper;
    // Outputs that no longer match the sums (sizes read from a file).
    ASSERT_TRUE(image.floatOutput.resize({6, 4}));
    EXPECT_FALSE(generate(false));
}

TEST_F(VsiOldGeneration, FilesHoldTheFloatOutputAndTheDitheredBytes) {
    ASSERT_TRUE(vessa_sdk::Scene().loadDefs("load-core-nodes-only"));
    ASSERT_TRUE(allocate({12, 8}));
    addRandomSamples(2, 21);
    ASSERT_TRUE(generate(true));
    const qm::testing::TempFolder folder;
    const std::string exr = folder.path() + "/pass.exr", png = folder.path() + "/pass.png";
    ASSERT_TRUE(image.writeImages(exr.c_str(), 32, "linear", nullptr));
    const vessa_sdk::testing::DumpedImage floats = vessa_sdk::testing::dumpedImage(exr);
    ASSERT_EQ(floats.width, 12);
    ASSERT_EQ(floats.channels, 3);
    ASSERT_EQ(floats.samples.size(), 3u * 12 * 8);
    for (uint32 i = 0; i < 12 * 8; ++i) {
        ASSERT_NEAR(floats.samples[3 * i], image.floatOutput.data[i].x, 1e-6) << i;
        ASSERT_NEAR(floats.samples[3 * i + 2], image.floatOutput.data[i].z, 1e-6) << i;
    }
    // At 8 bits the file is the image's own bytes, dithered after the conversion to sRGB.
    ASSERT_TRUE(image.writeImages(png.c_str(), 8, "auto", nullptr));
    const vessa_sdk::testing::DumpedImage bytes = vessa_sdk::testing::dumpedImage(png);
    ASSERT_EQ(bytes.channels, 4);
    ASSERT_EQ(bytes.samples.size(), 4u * 12 * 8);
    for (uint32 i = 0; i < 12 * 8; ++i) {
        ASSERT_EQ(bytes.samples[4 * i + 1], image.rgba8Output.data[i].g) << i;
        // The sRGB encoding (IEC 61966-2-1, in double); dithering moves a byte by at most one.
        const double y = image.floatOutput.data[i].y;
        const double encoded = y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1 / 2.4) - 0.055;
        ASSERT_NEAR(bytes.samples[4 * i + 1], encoded * 255.99985, 1.0) << i;
    }
    EXPECT_FALSE(image.writeImages("", 8, "auto", nullptr));
}

struct VsiOldEffects : testing::CameraScene {
    void SetUp() override {
        testing::CameraScene::SetUp();
        sensor.input("bloom").input("apply") = "atEnd";
        sensor.input("bloom").input("uniform") = 0.5;
        image.updateFromScene(sdk);
        ASSERT_TRUE(image.allocate({16, 12}, 50, nullptr));
        image.generationBands = 2;
        cameraSensor.activeTonemapper = &tonemapper;
        for (uint32 y = 0; y < 12; ++y)
            for (uint32 x = 0; x < 16; ++x) {
                const float k = x == 8 && y == 6 ? 400.0f : 0.2f;
                image.addSampleAtPixel({k, k, k}, {x, y}, {0.3f, 0.3f});
                image.sums.counts.at(x, y) = 1;
            }
    }
    ScaleTonemapping tonemapper;
    Sensor cameraSensor;
    VsiOldImage image;
};

TEST_F(VsiOldEffects, PlanesAreFilledAndBloomedOnlyWhenPostProcessing) {
    ASSERT_EQ(image.effectY.size(), (math::Vec2u{16, 12}));
    image.effectY.fill(-7.0f);
    image.tileA.at(3, 3) = {-7.0f, -7.0f, -7.0f};
    const std::string plain = qm::testing::consoleOutputOf(
        [&] { EXPECT_TRUE(image.generateImages(false, "linear", cameraSensor, 0, false, false)); });
    EXPECT_EQ(plain.find("bloom"), std::string::npos) << plain;
    EXPECT_EQ(image.effectY.at(5, 5), -7.0f);
    EXPECT_EQ(image.tileA.at(3, 3).x, -7.0f);
    const float darkWithout = image.floatOutput.at(4, 6).y;

    const std::string bloomed = qm::testing::consoleOutputOf(
        [&] { EXPECT_TRUE(image.generateImages(false, "linear", cameraSensor, 0, true, false)); });
    const size_t init = bloomed.find("Initialize bloom data..."),
                 compute = bloomed.find("Compute bloom...");
    ASSERT_NE(init, std::string::npos) << bloomed;
    ASSERT_NE(compute, std::string::npos) << bloomed;
    EXPECT_LT(init, compute);
    EXPECT_NE(image.effectY.at(5, 5), -7.0f);
    // The bright pixel's glare reaches its neighbours four pixels away.
    EXPECT_GT(image.floatOutput.at(4, 6).y, darkWithout);
    for (uint64 i = 0; i < image.floatOutput.elementCount(); ++i)
        ASSERT_TRUE(std::isfinite(image.floatOutput.data[i].x)) << i;
}

}  // namespace
}  // namespace qm::vessa
