// The per-pass sample image: where samples land, its buffers, the host figures, the settings it
// reads from the scene's camera and the step count it reports.
#include "core/image/vsi_old_image.h"
#include "core/testing/vsi_old_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "core/image/downsample_kernel.h"
#include "core/testing/camera_scene_test_support.h"
#include "corelib/pcg_rng.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

// Gives sizes a comparable, printable form, so a failed EXPECT_EQ shows both the expected and the
// actual dimensions.
std::pair<uint32, uint32> dims(uint32 width, uint32 height) {
    return {width, height};
}
template <class T>
std::pair<uint32, uint32> dims(const Vector2d<T>& buffer) {
    return {buffer.width, buffer.height};
}

float luminanceAt(const VsiOldImage& image, uint32 column, uint32 row) {
    return image.sums.luminance.at(column, row);
}

TEST(VsiOldImage, SamplesLandInTheirPixelAndSubPixel) {
    VsiOldImage image;
    ASSERT_TRUE(image.allocate({8, 16}, 50, nullptr));
    // Column: 3.49 is pixel 3, and twice the fraction 0.49 truncates to 0, giving 2 * 3 + 0 = 6.
    // Row: 7.5 is pixel 7, and twice 0.5 is 1, giving 2 * 7 + 1 = 15.
    image.addSample({0.2f, 0.3f, 0.5f}, {3.49f, 7.5f});
    const math::Vec3f& sum = image.sums.colour.at(3, 7);
    EXPECT_EQ(sum.x, 0.2f);
    EXPECT_EQ(sum.y, 0.3f);
    EXPECT_EQ(sum.z, 0.5f);
    // 0.2f + 0.3f + 0.5f rounds to exactly 1 in single precision.
    EXPECT_EQ(luminanceAt(image, 6, 15), 1.0f);

    // The same pixel through the other entry point, in the opposite quarter: offset 0.75 gives
    // column 6 + 1 = 7 and 0.25 gives row 14 + 0. The luminance is 1 + 2 + 4 = 7, and blue-slot z
    // grows from 0.5 to 4.5.
    image.addSampleAtPixel({1, 2, 4}, {3, 7}, {0.75f, 0.25f});
    EXPECT_EQ(luminanceAt(image, 7, 14), 7.0f);
    EXPECT_EQ(image.sums.colour.at(3, 7).z, 4.5f);

    // Nothing else moved, and the counts are the solver's.
    double others = 0;
    // The loop covers the extra last column and row as well, so a sample spilling past the image
    // would also be noticed.
    for (uint32 y = 0; y < image.sums.luminance.height; ++y)
        for (uint32 x = 0; x < image.sums.luminance.width; ++x)
            if (!(x == 6 && y == 15) && !(x == 7 && y == 14)) others += luminanceAt(image, x, y);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(image.totalSamples(), 0u);
}

// Each sample is added once to its pixel's colour and once to one of that pixel's four quarters,
// so the quarters together must equal x + y + z of the colour sum.
TEST(VsiOldImage, EachPixelsSubPixelsShareItsWholeLuminance) {
    VsiOldImage image;
    ASSERT_TRUE(image.allocate({4, 3}, 50, nullptr));
    // A fixed seed makes the sample sequence, and with it the rounding error, the same on each
    // run.
    PcgRng rng(7, 11);
    for (int i = 0; i < 2000; ++i) {
        const math::Vec2f at(4 * rng.uniformFloat(), 3 * rng.uniformFloat());
        // Keeps positions below 4 and 3: a sample at exactly 4 would land in the spare column,
        // which the loops below don't read.
        image.addSample({rng.uniformFloat(), rng.uniformFloat(), rng.uniformFloat()},
                        {std::min(at.x, 3.999f), std::min(at.y, 2.999f)});
    }
    for (uint32 y = 0; y < 3; ++y)
        for (uint32 x = 0; x < 4; ++x) {
            const math::Vec3f& c = image.sums.colour.at(x, y);
            const double quarters =
                luminanceAt(image, 2 * x, 2 * y) + luminanceAt(image, 2 * x + 1, 2 * y) +
                luminanceAt(image, 2 * x, 2 * y + 1) + luminanceAt(image, 2 * x + 1, 2 * y + 1);
            // Two float sums of about 170 samples each, in different orders: a few ulps of 500.
            EXPECT_NEAR(quarters, double(c.x) + c.y + c.z, 1e-3) << x << ", " << y;
        }
}

TEST(VsiOldImage, AllocationSizesTheBuffersAndRecordsThisHost) {
    VsiOldImage image;
    testing::VsiOwnerDouble owner;
    ASSERT_TRUE(image.allocate({5, 3}, 20, &owner));
    // Colour has one spare column and row, and luminance has one beyond the doubled size: 2 * 5 +
    // 1 = 11 by 2 * 3 + 1 = 7.
    EXPECT_EQ(dims(image.sums.colour), dims(6, 4));
    EXPECT_EQ(dims(image.sums.luminance), dims(11, 7));
    EXPECT_EQ(dims(image.sums.albedo), dims(10, 6));
    EXPECT_EQ(dims(image.sums.normal), dims(10, 6));
    EXPECT_EQ(dims(image.sums.counts), dims(5, 3));
    EXPECT_EQ(dims(image.floatOutput), dims(5, 3));
    EXPECT_EQ(dims(image.rgba8Output), dims(5, 3));
    // Tiles have a fixed size, whatever the resolution of the image.
    EXPECT_EQ(dims(image.tileA), dims(2048, 1208));
    EXPECT_EQ(image.sums.hostIds.size(), 1u);
    // The id comes from the owner double, and its seconds start at 0.
    EXPECT_EQ(image.sums.hostIds[0], 5u);
    EXPECT_EQ(image.sums.hostSeconds[0], 0u);
    EXPECT_EQ(image.state.sharpness, 20);
    float kernel[16];
    vsi::buildDownsampleKernel(kernel, 20);
    EXPECT_EQ(std::memcmp(kernel, image.sharpnessKernel, sizeof kernel), 0);
    EXPECT_FALSE(image.isAborting());
    // The flag is changed on the owner alone, which shows that isAborting asks the solver at each
    // call instead of keeping an answer.
    owner.aborting = true;
    EXPECT_TRUE(image.isAborting());

    // A side beyond what a sample-image file may hold is refused.
    EXPECT_FALSE(image.allocate({VsiOldImage::kMaxResolution + 1, 1}, 20, &owner));

    // Without counts: a working image with a border or without, the owner let go.
    ASSERT_TRUE(image.allocate({5, 3}, 20, &owner));
    // The border adds 2 per side length, so 7 x 2 becomes 9 x 4. The size differs from the stored
    // output size, so the sums are freed as well.
    ASSERT_TRUE(image.allocateImageBuffers({7, 2}));
    EXPECT_EQ(dims(image.workingImage), dims(9, 4));
    EXPECT_TRUE(image.sums.counts.isEmpty());
    // The owner still says it is aborting; the answer is false because the image no longer points
    // to it.
    EXPECT_FALSE(image.isAborting());
    ASSERT_TRUE(image.allocateImageBuffersNoBorder({6, 2}));
    EXPECT_EQ(dims(image.workingImage), dims(6, 2));
    EXPECT_EQ(dims(image.floatOutput), dims(6, 2));
    EXPECT_EQ(image.numOutputImages(true), 1u);

    // Buffers that cannot be had leave none behind.
    EXPECT_FALSE(image.allocateImageBuffers({70000, 70000}));
    EXPECT_TRUE(image.workingImage.isEmpty());
    EXPECT_TRUE(image.floatOutput.isEmpty());
    EXPECT_TRUE(image.rgba8Output.isEmpty());
}

// The total is 100 + 40 whichever host asks. Starting mine at 99 proves that an unknown host, 7
// here, overwrites the caller's value with 0.
TEST(VsiOldImage, HostSecondsSumAllHostsAndPickThisOne) {
    VsiOldImage image;
    image.sums.hostIds = {9, 5};
    image.sums.hostSeconds = {100, 40};
    uint64 mine = 99;
    EXPECT_EQ(image.hostSamples(5, mine), 140u);
    EXPECT_EQ(mine, 40u);
    EXPECT_EQ(image.hostSamples(7, mine), 140u);
    EXPECT_EQ(mine, 0u);
}

TEST(VsiOldImage, TheSdkImageRefersToTheOutputs) {
    VsiOldImage image;
    EXPECT_FALSE(image.makeSdkImage(nullptr).isValid());
    ASSERT_TRUE(image.allocate({4, 2}, 50, nullptr));
    const vessa_sdk::Image whole = image.makeSdkImage(nullptr);
    ASSERT_TRUE(whole.isValid());
    EXPECT_EQ(whole.width(), 4u);
    EXPECT_EQ(whole.height(), 2u);
    // Equal addresses show that the SDK image shares the output buffers, so their lifetime bounds
    // its own.
    EXPECT_EQ(static_cast<const void*>(whole.rgba8()), static_cast<void*>(image.rgba8Output.data));
    EXPECT_EQ(static_cast<const void*>(whole.rgbf()), static_cast<void*>(image.floatOutput.data));
}

// The fixture's scene is edited through its sensor and lens nodes, then applied with update, which
// also captures what the call prints to the console.
struct SceneSettings : testing::CameraScene {
    VsiOldImage image;
    std::string update() {
        return qm::testing::consoleOutputOf([&] { image.updateFromScene(sdk); });
    }
};

TEST_F(SceneSettings, SharpnessIsClampedAndTheKernelRebuiltOnlyOnChange) {
    const struct {
        double input;
        // The order matters: the last row leaves the sharpness at 100, which the check after the
        // loop depends on.
        float used;
    } rows[] = {{250, 100}, {-3, 0}, {0, 0}, {37.5, 37.5f}, {100, 100}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        sensor.input("sharpness") = row.input;
        update();
        EXPECT_EQ(image.state.sharpness, row.used);
        float kernel[16];
        vsi::buildDownsampleKernel(kernel, row.used);
        EXPECT_EQ(std::memcmp(kernel, image.sharpnessKernel, sizeof kernel), 0);
    }
    // The same sharpness again leaves the kernel alone (here: the zeros put in its place).
    std::memset(image.sharpnessKernel, 0, sizeof image.sharpnessKernel);
    // 130 is clamped to 100 before the comparison, so it equals the current value and no rebuild
    // takes place. A rebuild would replace the zeros.
    sensor.input("sharpness") = 130.0;
    update();
    for (float weight : image.sharpnessKernel) EXPECT_EQ(weight, 0);
}

// Steps are 1, plus 1 for each effect that is on, plus 1 for denoising if there is an effect: both
// effects with denoising make 4. Planes are 6 x 4 for bloom alone and doubled once diffraction is
// on.
TEST_F(SceneSettings, PostProcessStepsAndEffectPlanesFollowTheEffects) {
    ASSERT_TRUE(image.allocate({6, 4}, 50, nullptr));
    const vessa_sdk::Input bloom = sensor.input("bloom");
    const struct {
        const char* diffraction;
        const char* bloomApply;
        bool denoise;
        uint32 steps;
        math::Vec2u planes;
    } rows[] = {
        {"never", "never", true, 1, {0, 0}},  {"never", "never", false, 1, {0, 0}},
        {"never", "atEnd", true, 3, {6, 4}},  {"never", "atEnd", false, 2, {6, 4}},
        {"atEnd", "atEnd", true, 4, {12, 8}}, {"atEnd", "never", false, 2, {12, 8}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.diffraction << " " << row.bloomApply);
        // updateFromScene creates planes only when effectX is empty, so each row starts without
        // them to get the size its own settings ask for.
        image.freeEffectPlanes();
        lens.input("aperture").input("diffraction") = row.diffraction;
        bloom.input("apply") = row.bloomApply;
        bloom.input("uniform") = 0.5;
        update();
        EXPECT_EQ(image.numOutputImages(row.denoise), row.steps);
        EXPECT_EQ(dims(image.effectX), dims(row.planes.x, row.planes.y));
        EXPECT_EQ(dims(image.effectZ), dims(row.planes.x, row.planes.y));
    }
    // A bloom kernel made for other amounts must be made again.
    image.state.bloomInitialised = true;
    // The last row left diffraction on, so update takes the branch that refreshes the bloom
    // amounts and finds this 0.25 out of step with the scene.
    image.state.bloomKernels.parameters[0] = 0.25f;
    update();
    EXPECT_FALSE(image.state.bloomInitialised);

    // Without sample counts there is one step whatever the effects.
    ASSERT_TRUE(image.allocateImageBuffers({6, 4}));
    EXPECT_EQ(image.numOutputImages(true), 1u);
}

}  // namespace
}  // namespace qm::vessa
