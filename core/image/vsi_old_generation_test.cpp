// The per-pass sample image's generated images: tiles join without seams, a uniform
// accumulation gives its closed-form pixel, empty pixels stay black and finite, and a
// generation that cannot run says so and returns false.
#include "core/image/vsi_old_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/geometry/sensor.h"
#include "core/image/tonemapping.h"
#include "core/sampling/colour_spaces.h"
#include "core/testing/camera_scene_test_support.h"
#include "core/testing/vsi_old_test_support.h"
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

// `colour` once in each sub-pixel of every pixel, counted.
void addFourSamplesPerPixel(VsiOldImage& image, const float3& colour) {
    for (uint32 y = 0; y < image.floatOutput.height; ++y)
        for (uint32 x = 0; x < image.floatOutput.width; ++x)
            for (uint32 k = 0; k < 4; ++k) {
                image.addSampleAtPixel(colour, {x, y},
                                       {0.25f + 0.5f * (k & 1), 0.25f + 0.5f * (k >> 1)});
                ++image.sums.counts.at(x, y);
            }
}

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

// The tiled road's steps share the image's kept worker pool, each worker on rows of its own: two
// generations of the same sums give the same bits however the rows were handed out.
using VsiOldGenerationConcurrency = VsiOldGeneration;

TEST_F(VsiOldGenerationConcurrency, TheKeptPoolGivesTheSameImageEveryTime) {
    ASSERT_TRUE(allocate({203, 121}));
    addRandomSamples(2, 5);
    for (const bool postProcess : {false, true}) {
        ASSERT_TRUE(generate(postProcess));
        const Vector2d<math::Vec3f> first = copyOfOutput();
        ASSERT_TRUE(generate(postProcess));
        EXPECT_EQ(std::memcmp(first.data, image.floatOutput.data,
                              first.elementCount() * sizeof(math::Vec3f)),
                  0)
            << postProcess;
    }
}

TEST_F(VsiOldGeneration, UniformSamplesGiveTheirToneMappedColour) {
    ASSERT_TRUE(allocate({9, 7}));
    const float3 colour(0.3f, 0.4f, 0.2f);
    addFourSamplesPerPixel(image, colour);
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

// The road without sample counts: the working image holds each pixel's sum over the header's
// iterations.
struct VsiOldUntiled : VsiOldGeneration {
    bool allocateUntiled(math::Vec2u size, bool border) {
        sensor.activeTonemapper = &tonemapper;
        image.generationBands = 8;
        if (!(border ? image.allocateImageBuffers(size) : image.allocateImageBuffersNoBorder(size)))
            return false;
        image.solver = &owner;
        return true;
    }
    void fillWorking(const float3& sum) {
        for (uint64 i = 0; i < image.workingImage.elementCount(); ++i)
            image.workingImage.data[i] = sum;
    }
    testing::VsiOwnerDouble owner;
};

TEST_F(VsiOldUntiled, AUniformImageMatchesTheTiledRoad) {
    const float3 colour(0.3f, 0.4f, 0.2f);
    VsiOldImage tiled;
    tiled.generationBands = 3;
    ASSERT_TRUE(tiled.allocate({9, 7}, 50, nullptr));
    addFourSamplesPerPixel(tiled, colour);
    tiled.exposureFactor = 2.0f;
    sensor.activeTonemapper = &tonemapper;
    ASSERT_TRUE(tiled.generateImages(false, "linear", sensor, 0, false, false));
    float kernelSum = 0;
    for (float k : tiled.sharpnessKernel) kernelSum += k;

    for (const bool border : {false, true}) {
        SCOPED_TRACE(border);
        ASSERT_TRUE(allocateUntiled({9, 7}, border));
        fillWorking(colour * 4.0f);
        image.header.iterations = 4;
        image.exposureFactor = 2.0f;
        ASSERT_TRUE(generate(false));
        for (uint64 i = 0; i < image.floatOutput.elementCount(); ++i) {
            const float3 got = image.floatOutput.data[i], want = tiled.floatOutput.data[i];
            ASSERT_NEAR(got.x, want.x / kernelSum, 1e-5f) << i;
            ASSERT_NEAR(got.y, want.y / kernelSum, 1e-5f) << i;
            ASSERT_NEAR(got.z, want.z / kernelSum, 1e-5f) << i;
        }
        EXPECT_EQ(image.rgba8Output.at(8, 6).a, 255);
    }
}

// Returns the XYZ colour whose RGB is (1.5, 0.2, -0.1), whatever it is given.
class FixedRgbTonemapping final : public Tonemapping {
public:
    float3 apply(const float3&) const override { return rgbToXyz({1.5f, 0.2f, -0.1f}); }
    void applyRow(float3* out, const float3* in, uint32 count) const override {
        for (uint32 k = 0; k < count; ++k) out[k] = apply(in[k]);
    }
};

TEST_F(VsiOldUntiled, ANegativeComponentLiftsThePixel) {
    FixedRgbTonemapping fixed;
    ASSERT_TRUE(allocateUntiled({4, 3}, true));
    sensor.activeTonemapper = &fixed;
    image.header.iterations = 1;
    ASSERT_TRUE(generate(false));
    const float3 pixel = image.floatOutput.at(3, 2);
    EXPECT_NEAR(pixel.x, 1.0f, 1e-5f);
    EXPECT_NEAR(pixel.y, 0.3f, 1e-5f);
    EXPECT_NEAR(pixel.z, 0.0f, 1e-5f);
}

// Saturates at 0.5: an infinite exposure would show as grey, not as black or NaN.
class SaturatingTonemapping final : public Tonemapping {
public:
    float3 apply(const float3& xyz) const override {
        const auto saturate = [](float v) { return std::min(std::max(v, 0.0f), 0.5f); };
        return float3(saturate(xyz.x), saturate(xyz.y), saturate(xyz.z));
    }
    void applyRow(float3* out, const float3* in, uint32 count) const override {
        for (uint32 k = 0; k < count; ++k) out[k] = apply(in[k]);
    }
};

// Iterations and sums come from files: none of them may make a pixel that is not finite.
TEST_F(VsiOldUntiled, ZeroIterationsAndDamagedSumsGiveFiniteImages) {
    SaturatingTonemapping saturating;
    const struct {
        const char* name;
        float3 sum;
        uint64 iterations;
        bool black;
    } cases[] = {
        {"no iterations", {5.0f, 5.0f, 5.0f}, 0, true},
        {"iterations beyond 32 bits", {5.0f, 5.0f, 5.0f}, uint64(1) << 32, true},
        {"infinite sum", {INFINITY, 1.0f, -INFINITY}, 3, false},
        {"NaN sum", {NAN, 1.0f, 1.0f}, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(allocateUntiled({6, 5}, true));
        sensor.activeTonemapper = &saturating;
        fillWorking(c.sum);
        image.header.iterations = c.iterations;
        ASSERT_TRUE(generate(false));
        for (uint64 i = 0; i < image.floatOutput.elementCount(); ++i) {
            const float3 v = image.floatOutput.data[i];
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << i;
            if (c.black) ASSERT_EQ(v, float3(0.0f, 0.0f, 0.0f)) << i;
        }
    }
}

// A generation that cannot finish leaves the published bytes as they were.
TEST_F(VsiOldUntiled, AnAbortOrAThreadThatCannotStartFails) {
    ASSERT_TRUE(allocateUntiled({30, 20}, true));
    fillWorking({1.0f, 1.0f, 1.0f});
    image.header.iterations = 1;
    for (uint64 i = 0; i < image.rgba8Output.elementCount(); ++i)
        image.rgba8Output.data[i] = {1, 2, 3, 4};
    const std::string before = testing::bytesOf(image.rgba8Output);

    owner.aborting = true;
    EXPECT_FALSE(generate(false));
    EXPECT_EQ(testing::bytesOf(image.rgba8Output), before);
    owner.aborting = false;

    image.generationPool.failingStart = 2;
    const std::string log = qm::testing::consoleOutputOf([&] { EXPECT_FALSE(generate(false)); });
    EXPECT_NE(log.find("Cannot start the workers of an image"), std::string::npos) << log;
    EXPECT_EQ(testing::bytesOf(image.rgba8Output), before);
    image.generationPool.failingStart = ~0u;
    EXPECT_TRUE(generate(false));
    EXPECT_NE(testing::bytesOf(image.rgba8Output), before);
}

// Post-processing tells the solver its steps: the untiled road one step, the tiled road one
// report per tile, each followed by the render's own progress.
TEST_F(VsiOldUntiled, PostProcessingReportsProgressToTheSolver) {
    ASSERT_TRUE(allocateUntiled({6, 5}, true));
    image.header.iterations = 1;
    ASSERT_TRUE(generate(false));
    EXPECT_TRUE(owner.reports.empty());
    ASSERT_TRUE(generate(true));
    ASSERT_EQ(owner.reports.size(), 2u);
    EXPECT_EQ(owner.reports[0].step, 1);
    EXPECT_EQ(owner.reports[0].stepCount, 1u);
    EXPECT_EQ(owner.reports[1].step, -1);

    owner.reports.clear();
    VsiOldImage tiled;
    tiled.generationBands = 3;
    ASSERT_TRUE(tiled.allocate({961, 8}, 50, &owner));
    ASSERT_TRUE(tiled.generateImages(false, "linear", sensor, 0, true, false));
    ASSERT_EQ(owner.reports.size(), 3u);
    EXPECT_EQ(owner.reports[0].fraction, 0.0f);
    EXPECT_EQ(owner.reports[1].fraction, 0.5f);
    EXPECT_EQ(owner.reports[1].step, 0);
    EXPECT_EQ(owner.reports[2].step, -1);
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
    // Nothing allocated: neither road has its buffers.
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
