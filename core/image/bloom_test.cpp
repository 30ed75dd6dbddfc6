// Bloom: the glare kernel against the published point-spread function, its extents and crop,
// the threshold mask, and the effect on planes of a camera scene.
#include "core/image/bloom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/image/effect_scale.h"
#include "core/image/fft.h"
#include "core/image/image_gen_state.h"
#include "core/testing/camera_scene_test_support.h"
#include "core/testing/image_test_support.h"
#include "core/testing/post_effect_test_support.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::TempFolder;

using testing::RecordedProgress;
using testing::UnchangedTonemapping;

TEST(BloomKernel, AngularExtentAndNominalSide) {
    const struct {
        double uniform, extent;
    } extents[] = {
        {0.5, (0.06981317 - 26.17994) * 0.5 + 26.17994},
        {0.25, (0.06981317 - 26.17994) * 0.25 + 26.17994},
        {0.75, (0.06981317 - 26.17994) * (3 - 1 - 2 * 0.5625) + 26.17994},
        {1, 0.06981317},
        {5.5, (0.008726646 - 0.06981317) * 0.5 + 0.06981317},
        {10, 0.008726646},
        {40, 0.008726646},
    };
    for (const auto& c : extents)
        EXPECT_NEAR(bloomAngularExtent(c.uniform), c.extent, 1e-7 * c.extent) << c.uniform;
    EXPECT_EQ(bloomKernelSide({1000, 600}), 2000u);
    // The nominal side is capped, so planes beyond 2048 share the largest kernel.
    EXPECT_EQ(bloomKernelSide({3000, 2000}), 4096u);
    EXPECT_EQ(bloomKernelSide({17, 40}), 80u);
}

TEST(BloomKernel, MaskIsAHalfAtTheThreshold) {
    EXPECT_FLOAT_EQ(bloomMaskWeight(1.3f), 0.5f);
    EXPECT_NEAR(bloomMaskWeight(3), 1, 1e-7);
    EXPECT_NEAR(bloomMaskWeight(0.3f), 1 / (std::exp(10.0) + 1), 1e-9);
    EXPECT_EQ(bloomMaskWeight(-1e6f), 0);
    EXPECT_EQ(bloomMaskWeight(1e30f), 1);
    EXPECT_EQ(bloomMaskWeight(std::nanf("")), 0);
}

// The kernel at 20 radii along a diagonal and a row against numpy's evaluation of the model
// written from the paper's weights.
TEST(BloomKernel, MatchesThePublishedPointSpreadAndSumsToOne) {
    for (const float uniform : {0.5f, 10.0f}) {
        SCOPED_TRACE(uniform);
        KernelSet set;
        constexpr uint32 c = 64;
        ASSERT_TRUE(set.makeBloomKernel(c, uniform, 0, 2));
        const ImageFloat& kernel = set.kernels[1].image;
        // The crop takes whole rings from the border, so the kernel stays centred.
        ASSERT_LE(kernel.width, c);
        ASSERT_EQ(kernel.width, kernel.height);
        const uint32 ring = (c - kernel.width) / 2;
        EXPECT_EQ(set.kernelSizes[1], kernel.size());
        EXPECT_EQ(set.parameters[0], uniform);
        EXPECT_NEAR(kernel.sum(), 1, 1e-5);
        // The spectrum's canvas holds the kernel and a plane of c texels.
        EXPECT_EQ(set.kernels[1].spectrum.size(), math::Vec2u(128, 128));
        TempFolder folder;
        BinaryWriter out(folder / "psf.bin");
        out.put(c).put(float(bloomAngularExtent(uniform))).put(20u);
        for (uint32 k = 0; k < 10; ++k) {
            const uint32 diagonal = 32 + 2 * k, along = 33 + 2 * k;
            out.put(float(diagonal)).put(float(diagonal));
            out.put(kernel.at(diagonal - ring, diagonal - ring));
            out.put(float(along)).put(32.0f).put(kernel.at(along - ring, 32 - ring));
        }
        ASSERT_TRUE(out.close());
        EXPECT_EQ(qm::testing::runOracle(VESSA_IMAGE_TESTDATA, "post_effects_oracle.py",
                                         "psf " + std::string(folder / "psf.bin")),
                  0);
    }
}

TEST(BloomKernel, VerticalAloneIsTheCentreColumn) {
    KernelSet set;
    ASSERT_TRUE(set.makeBloomKernel(32, 0, 0.5f, 1));
    const ImageFloat& kernel = set.kernels[1].image;
    // The column reaches the border rings, so nothing is cropped.
    ASSERT_EQ(kernel.size(), math::Vec2u(32, 32));
    for (uint32 y = 0; y < 32; ++y)
        for (uint32 x = 0; x < 32; ++x)
            EXPECT_FLOAT_EQ(kernel.at(x, y), x == 16 ? 1.0f / 32 : 0) << x << ", " << y;
}

// Both amounts zero leave nothing above the crop threshold: the kernel is zero, never the
// undefined texels of a fresh block.
TEST(BloomKernel, NoAmountGivesAZeroKernel) {
    KernelSet set;
    ASSERT_TRUE(set.makeBloomKernel(16, 0, 0, 1));
    const ImageFloat& kernel = set.kernels[1].image;
    ASSERT_EQ(kernel.size(), math::Vec2u(16, 16));
    EXPECT_EQ(kernel.sum(), 0);
    EXPECT_FALSE(set.makeBloomKernel(0, 1, 0, 1));
}

// Spread over an image wide enough that no light leaves it, the glare keeps the total.
TEST(BloomKernel, KeepsTheEnergyOfAPaddedImage) {
    KernelSet set;
    ASSERT_TRUE(set.makeBloomKernel(32, 10, 0.3f, 2));
    FilterKernel& kernel = set.kernels[1];
    ImageFloat source;
    ASSERT_TRUE(source.createZero({96, 96}));
    for (uint32 y = 44; y < 52; ++y)
        for (uint32 x = 44; x < 52; ++x) source.at(x, y) = float(1 + x % 3 + y % 2);
    ASSERT_TRUE(kernel.transform(
        {canvasSide(kernel.image.width, 96), canvasSide(kernel.image.height, 96)}, 2));
    ImageFloat glare;
    ASSERT_TRUE(convolvePlane(glare, source, kernel, 1, 2));
    EXPECT_NEAR(glare.sum() / source.sum(), 1, 1e-3);
}

class BloomOnPlanes : public testing::CameraScene {
protected:
    void SetUp() override {
        CameraScene::SetUp();
        setAmounts(5, 0);
        sensor.input("bloom").input("apply") = "atEnd";
        state.setScene(sdk);
        for (ImageFloat* plane : planes) {
            ASSERT_TRUE(plane->createZero({16, 12}));
            plane->fill(0.25f);
            plane->at(8, 6) = 40;
        }
    }
    void setAmounts(double uniform, double vertical) {
        sensor.input("bloom").input("uniform") = uniform;
        sensor.input("bloom").input("vertical") = vertical;
    }
    std::string apply(PostEffectProgress* progress = nullptr) {
        return qm::testing::consoleOutputOf(
            [&] { state.applyBloom(x, y, z, progress, toneMapper, 2, 2, 3); });
    }
    ImageGenState state;
    UnchangedTonemapping toneMapper;
    ImageFloat x, y, z;
    ImageFloat* planes[3] = {&x, &y, &z};
};

TEST_F(BloomOnPlanes, SpreadsTheBrightPixelAndReportsItsPhases) {
    const double before = y.sum();
    RecordedProgress progress;
    const std::string log = apply(&progress);
    EXPECT_NE(log.find("Initialize bloom data..."), std::string::npos) << log;
    EXPECT_NE(log.find("Compute bloom..."), std::string::npos) << log;
    EXPECT_TRUE(state.bloomInitialised && state.bloomReady);
    EXPECT_EQ(progress.fractions,
              (std::vector<float>{0, 0.25f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1}));
    EXPECT_EQ(progress.steps, std::vector<uint32>(9, 2));
    EXPECT_EQ(progress.stepCounts, std::vector<uint32>(9, 3));
    // Dim pixels (mask ~ 1e-5) add almost nothing; the bright one spreads across the plane, the
    // kernel being twice as wide, so part of it leaves.
    EXPECT_GT(y.at(0, 0), 0.25f + 1e-4f);
    EXPECT_GT(y.at(8, 6), 40.0f);
    EXPECT_GT(y.sum(), before + 1);
    EXPECT_LT(y.sum(), before + 40);
    for (uint32 i = 0; i < x.elementCount(); ++i) EXPECT_EQ(x.data[i], y.data[i]);
}

TEST_F(BloomOnPlanes, RebuildsOnlyWhenTheAmountsChange) {
    apply();
    EXPECT_EQ(state.bloomKernels.parameters[0], 5);
    const struct {
        double uniform;
        bool rebuilds;
    } steps[] = {{5, false}, {6, true}, {6, false}};
    for (const auto& step : steps) {
        setAmounts(step.uniform, 0);
        state.refreshBloomAmounts();
        const std::string log = apply();
        EXPECT_EQ(log.find("Initialize bloom data...") != std::string::npos, step.rebuilds)
            << step.uniform << "\n"
            << log;
        EXPECT_EQ(state.bloomKernels.parameters[0], float(step.uniform));
    }
}

// The kernel made for smaller planes is kept (the amounts did not change) and its spectrum is
// made again for a canvas that holds the larger ones, rather than wrapping them around.
TEST_F(BloomOnPlanes, KeptKernelServesLargerPlanes) {
    apply();
    for (ImageFloat* plane : planes) {
        ASSERT_TRUE(plane->createZero({40, 30}));
        plane->at(39, 29) = 40;
    }
    const std::string log = apply();
    EXPECT_EQ(log.find("Initialize bloom data..."), std::string::npos) << log;
    EXPECT_EQ(log.find("Cannot"), std::string::npos) << log;
    // Light from the far corner reaches the near one only by wrapping around, which would bring
    // it some 1e-3; the transforms' rounding leaves about 1e-8.
    EXPECT_LT(y.at(0, 0), 1e-6f);
    EXPECT_GT(y.at(30, 20), 0);
}

TEST_F(BloomOnPlanes, PlanesOfDifferentSizesAreLeftAlone) {
    ASSERT_TRUE(z.createZero({4, 4}));
    const ImageFloat before(x);
    const std::string log = apply();
    EXPECT_NE(log.find("Cannot compute bloom"), std::string::npos) << log;
    EXPECT_TRUE(testing::sameTexels(x, before));
}

// A plane reduced for its convolution keeps its own detail and, for a smooth source, comes
// close to the full-size result.
TEST(EffectScale, ReducedConvolutionKeepsDetailAndTotal) {
    EXPECT_EQ(effectReduction(4096), 1u);
    EXPECT_EQ(effectReduction(4097), 2u);
    EXPECT_EQ(effectReduction(8192), 2u);
    EXPECT_EQ(effectReduction(12289), 4u);
    EXPECT_EQ(reducedSize({4097, 10}, 2), math::Vec2u(2049, 5));
    EXPECT_EQ(canvasSide(7, 32), 64u);
    EXPECT_EQ(canvasSide(1, 4096), 8192u);
    KernelSet set;
    ASSERT_TRUE(set.makeBloomKernel(16, 10, 0, 1));
    FilterKernel& kernel = set.kernels[1];
    ImageFloat source;
    ASSERT_TRUE(source.create({64, 64}));
    for (uint32 yy = 0; yy < 64; ++yy)
        for (uint32 xx = 0; xx < 64; ++xx)
            source.at(xx, yy) = 2 + std::sin(0.1f * float(xx)) * std::cos(0.13f * float(yy));
    ASSERT_TRUE(kernel.transform({128, 128}, 1));
    ImageFloat whole, reduced;
    ASSERT_TRUE(convolvePlane(whole, source, kernel, 1, 1));
    ASSERT_TRUE(convolvePlane(reduced, source, kernel, 2, 1));
    // Away from the borders, where the two sizes see the zero padding differently.
    for (uint32 yy = 16; yy < 48; yy += 5)
        for (uint32 xx = 16; xx < 48; xx += 5)
            EXPECT_NEAR(reduced.at(xx, yy), whole.at(xx, yy), 0.15f) << xx << ", " << yy;
}

}  // namespace
}  // namespace qm::vessa
