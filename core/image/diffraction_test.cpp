// Diffraction: the aperture map's scale, the Airy pattern of a round aperture and the spikes of
// a bladed one against numpy and scipy, the grating image read from the lens, and the effect on
// the planes of a camera scene.
#include "core/image/diffraction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/image/camera_readers.h"
#include "core/image/image_gen_state.h"
#include "core/sampling/spectrum.h"
#include "core/testing/camera_scene_test_support.h"
#include "core/testing/image_test_support.h"
#include "core/testing/post_effect_test_support.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::TempFolder;

int postEffectsOracle(const std::string& mode, const std::string& file) {
    return qm::testing::runOracle(VESSA_IMAGE_TESTDATA, "post_effects_oracle.py",
                                  mode + " " + file);
}

TEST(ApertureMapPlan, MapSizeFollowsTheFNumber) {
    const struct {
        double fNumber;
        uint32 resolution;
        double ratio, size;
    } rows[] = {
        // 50 mm on a 36 mm sensor: at f/8 4096 texels cannot spread the pattern over the
        // sensor, so the map doubles; at f/22 it can.
        {8, 8192, 1.3198222, 2 * 1.3198222 * 3.125},
        {22, 4096, 1.8147555, 2 * 1.8147555 * 50 / 22 / 2},
        // A pattern short of the sensor even at 8192 texels keeps the floor of 1.01.
        {2, 8192, 0.3299556, 2 * 1.01 * 12.5},
    };
    for (const auto& row : rows) {
        ApertureMapPlan plan;
        ASSERT_TRUE(planApertureMap(50, 50 / row.fNumber, 36, plan)) << row.fNumber;
        EXPECT_EQ(plan.resolution, row.resolution) << row.fNumber;
        EXPECT_NEAR(plan.ratio, row.ratio, 1e-6) << row.fNumber;
        EXPECT_NEAR(plan.size, row.size, 1e-6) << row.fNumber;
    }
    ApertureMapPlan plan;
    EXPECT_FALSE(planApertureMap(50, 0, 36, plan));
    EXPECT_FALSE(planApertureMap(50, INFINITY, 36, plan));
    EXPECT_FALSE(planApertureMap(50, 6.25, 0, plan));
    EXPECT_FALSE(planApertureMap(NAN, 6.25, 36, plan));
}

TEST(GratingImage, TexelIsTheMeanOfItsBytes) {
    EXPECT_NEAR(gratingTexel({10, 20, 30}), 60.0f / 765, 1e-7);
    EXPECT_NEAR(gratingTexel({255, 255, 255}), 1, 1e-6);
    EXPECT_EQ(gratingTexel({0, 0, 0}), 0);
}

// The optics of the kernel tests, scaled down so that a 1024-texel map holds an aperture 32
// texels across and the kernel's first dark ring lies some 15 texels out: 50 mm at f/22, the
// pattern of 725 nm spread over exactly the sensor.
struct SmallOptics {
    static constexpr uint32 kMap = 1024, kKernel = 512, kApertureTexels = 32;
    static constexpr double kFocal = 50, kFNumber = 22, kLongest = 0.000725;
    double diameter = kFocal / kFNumber;
    double mapSize = diameter * kMap / kApertureTexels;
    double extent = kMap * kLongest * kFocal / mapSize;
};

class DiffractionKernels : public testing::CameraScene {
protected:
    void SetUp() override {
        CameraScene::SetUp();
        lens.input("steps")[0].input("focalLen") = SmallOptics::kFocal;
        lens.input("steps")[0].input("fStop") = SmallOptics::kFNumber;
        camera.input("exposureMode") = "manual";
    }
    // The kernels of the aperture the lens has now.
    void build() {
        state.setScene(sdk);
        ImageFloat map;
        const ImageFloat noGrating;
        ASSERT_TRUE(state.makeApertureMap(map, noGrating, 1, float(optics.diameter / 2),
                                          float(optics.mapSize), SmallOptics::kMap, 3));
        // The map holds the aperture's area in texels, blurred but not lost.
        const double area = M_PI * 16 * 16;
        if (apertureShape(state) == ApertureShape::circular)
            EXPECT_NEAR(map.sum(), area, 0.02 * area);
        ASSERT_TRUE(state.diffractionKernels.makeDiffractionKernels(
            map, SmallOptics::kKernel, SmallOptics::kMap, 32, float(SmallOptics::kLongest),
            float(optics.extent), 3));
    }
    const ImageFloat& kernel(int c) const { return state.diffractionKernels.kernels[c].image; }

    SmallOptics optics;
    ImageGenState state;
};

TEST_F(DiffractionKernels, RoundApertureGivesSymmetricKernelsWithTheAiryRing) {
    build();
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const ImageFloat& k = kernel(c);
        ASSERT_FALSE(k.isEmpty());
        EXPECT_EQ(k.size(), kernel(1).size());
        EXPECT_EQ(state.diffractionKernels.kernelSizes[c], k.size());
        // Normalised by its sum accumulated in float over some 250000 texels, which leaves a
        // few parts in 1e4.
        EXPECT_NEAR(k.sum(), 1, 1e-3);
        // Mirrored exactly, then blurred: the blur's sums may round apart in the last bits.
        for (uint32 y = 0; y < k.height; ++y)
            for (uint32 x = 0; x < k.width; ++x) {
                const float t = k.at(x, y), tolerance = 1e-5f * t;
                ASSERT_NEAR(k.at(k.width - 1 - x, y), t, tolerance) << x << ", " << y;
                ASSERT_NEAR(k.at(x, k.height - 1 - y), t, tolerance) << x << ", " << y;
            }
    }
    // The Y weights of the 32 wavelengths, as the kernels integrate them.
    TabulatedSpectrum spectrum;
    ASSERT_TRUE(spectrum.initRange(32, 380, 725));
    std::vector<float> wavelengths, weights;
    for (uint32 k = 0; k < 32; ++k) {
        spectrum.values[k] = 1;
        weights.push_back(spectrum.toXyz().y);
        spectrum.values[k] = 0;
        wavelengths.push_back(float(0.00038 + k * 0.000345 / 32));
    }
    const ImageFloat& y = kernel(1);
    TempFolder folder;
    BinaryWriter out(folder / "airy.bin");
    out.put(SmallOptics::kKernel).put(y.width);
    out.put(float(optics.extent)).put(float(SmallOptics::kFNumber)).put(32u);
    out.put(wavelengths.data(), 32).put(weights.data(), 32);
    out.put(&y.at(0, y.height / 2), y.width);
    ASSERT_TRUE(out.close());
    EXPECT_EQ(postEffectsOracle("airy", folder / "airy.bin"), 0);
}

TEST_F(DiffractionKernels, SixBladesGiveSixSpikes) {
    lens.input("aperture").input("shape") = "straight";
    lens.input("aperture").input("blades") = uint64(6);
    lens.input("aperture").input("rotation") = 0.0;
    build();
    const ImageFloat& y = kernel(1);
    TempFolder folder;
    BinaryWriter out(folder / "spikes.bin");
    out.put(y.width).put(y.height).put(6u).put(0.0f).put(y.data, y.elementCount());
    ASSERT_TRUE(out.close());
    EXPECT_EQ(postEffectsOracle("spikes", folder / "spikes.bin"), 0);
}

TEST_F(DiffractionKernels, NothingToDiffractIsRefused) {
    state.setScene(sdk);
    ImageFloat dark;
    ASSERT_TRUE(dark.createZero({64, 64}));
    EXPECT_FALSE(
        state.diffractionKernels.makeDiffractionKernels(dark, 32, 64, 32, 0.000725f, 1, 1));
    ImageFloat wrongSize;
    ASSERT_TRUE(wrongSize.createZero({64, 32}));
    EXPECT_FALSE(
        state.diffractionKernels.makeDiffractionKernels(wrongSize, 32, 64, 32, 0.000725f, 1, 1));
}

// The workers share the map's columns and the kernels' rows: any count, more than there are
// columns included, gives the same bits.
using DiffractionConcurrency = DiffractionKernels;

TEST_F(DiffractionConcurrency, WorkerCountDoesNotChangeTheResult) {
    lens.input("aperture").input("shape") = "straight";
    state.setScene(sdk);
    const ImageFloat noGrating;
    ImageFloat alone, shared;
    const float radius = float(optics.diameter / 2), size = float(optics.diameter * 64 / 20);
    ASSERT_TRUE(state.makeApertureMap(alone, noGrating, 1, radius, size, 64, 1));
    // The aperture's box is some 22 columns wide.
    ASSERT_TRUE(state.makeApertureMap(shared, noGrating, 1, radius, size, 64, 100));
    EXPECT_TRUE(testing::sameTexels(alone, shared));
    KernelSet one, many;
    ASSERT_TRUE(one.makeDiffractionKernels(alone, 48, 64, 32, 0.000725f, 0.2f, 1));
    ASSERT_TRUE(many.makeDiffractionKernels(alone, 48, 64, 32, 0.000725f, 0.2f, 64));
    for (int c = 0; c < 3; ++c)
        EXPECT_TRUE(testing::sameTexels(one.kernels[c].image, many.kernels[c].image)) << c;
}

class DiffractionOnPlanes : public testing::CameraScene {
protected:
    void SetUp() override {
        CameraScene::SetUp();
        camera.input("resolution") = math::Vec2d(8, 8);
        camera.input("exposureMode") = "manual";
        lens.input("steps")[0].input("focalLen") = 50.0;
        lens.input("steps")[0].input("fStop") = 22.0;
        sensor.input("size") = math::Vec2d(36, 24);
        lens.input("aperture").input("diffraction") = "atEnd";
        for (ImageFloat* plane : planes) {
            ASSERT_TRUE(plane->createZero({16, 16}));
            plane->at(8, 8) = 100;
        }
    }
    std::string apply(PostEffectProgress* progress = nullptr) {
        state.setScene(sdk);
        return qm::testing::consoleOutputOf(
            [&] { state.applyDiffraction(x, y, z, progress, 3, 1, 2); });
    }
    vessa_sdk::Node addGrating(const char* type) {
        const vessa_sdk::Node grating = sdk.createNode("gratingFilter");
        grating.input("type") = type;
        grating.input("resolution") = uint64(64);
        grating.input("lineSpacing") = uint64(8);
        grating.input("rotation") = 90.0;
        lens.input("filters").appendElement() = grating;
        return grating;
    }
    ImageGenState state;
    ImageFloat x, y, z;
    ImageFloat* planes[3] = {&x, &y, &z};
};

TEST_F(DiffractionOnPlanes, SpreadsAPointOverItsKernel) {
    testing::RecordedProgress progress;
    const std::string log = apply(&progress);
    EXPECT_NE(log.find("Initialize diffraction data..."), std::string::npos) << log;
    EXPECT_NE(log.find("Compute diffraction..."), std::string::npos) << log;
    ASSERT_TRUE(state.diffractionReady) << log;
    EXPECT_EQ(progress.fractions,
              (std::vector<float>{0, 0, 0.15f, 0.2f, 0.9f, 0.93f, 0.96f, 0.99f}));
    for (int c = 0; c < 3; ++c) {
        const ImageFloat& k = state.diffractionKernels.kernels[c].image;
        // A kernel of at most 16 texels keeps the point's light on the plane.
        ASSERT_LE(k.width, 16u);
        EXPECT_NEAR(planes[c]->sum(), 100, 1e-3 * 100) << c;
        EXPECT_LT(planes[c]->at(8, 8), 100) << c;
        EXPECT_NEAR(planes[c]->at(8 - k.width / 2, 8 - k.height / 2), 100 * k.at(0, 0), 1e-4) << c;
    }
}

// Planes wider than the largest side convolved whole are reduced, convolved and what the
// kernel moved is added back at full size.
TEST_F(DiffractionOnPlanes, WidePlanesAreProcessedReduced) {
    for (ImageFloat* plane : planes) {
        ASSERT_TRUE(plane->createZero({4100, 2}));
        plane->at(2000, 0) = plane->at(2001, 0) = plane->at(2000, 1) = plane->at(2001, 1) = 100;
    }
    const std::string log = apply();
    EXPECT_NE(log.find("Diffraction on planes reduced 2 times"), std::string::npos) << log;
    EXPECT_EQ(log.find("Cannot"), std::string::npos) << log;
    ASSERT_TRUE(state.diffractionReady);
    EXPECT_LT(y.at(2000, 0), 100);
    EXPECT_GT(y.at(2004, 0), 0);
    // Far beyond the kernel only the transforms' rounding is left.
    EXPECT_LT(y.at(10, 0), 1e-6f);
}

TEST_F(DiffractionOnPlanes, CurvedBladesLeaveThePlanes) {
    lens.input("aperture").input("shape") = "curved";
    const std::string log = apply();
    EXPECT_NE(log.find("Curved-blade aperture does not currently support diffraction."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Initialize diffraction data..."), std::string::npos) << log;
    for (ImageFloat* plane : planes) {
        EXPECT_EQ(plane->at(8, 8), 100);
        EXPECT_EQ(plane->sum(), 100);
    }
}

TEST_F(DiffractionOnPlanes, GratingImageComesFromTheLensFilter) {
    state.setScene(sdk);
    EXPECT_TRUE(state.loadGratingImage());
    EXPECT_TRUE(state.gratingImage.isEmpty());
    const vessa_sdk::Node grating = addGrating("parallel");
    state.setScene(sdk);
    // Not prepared: its buffer holds nothing, and the image stays as it was.
    EXPECT_FALSE(state.loadGratingImage());
    ASSERT_TRUE(vessa_sdk::Node(grating).nodePrep());
    ASSERT_TRUE(state.loadGratingImage());
    EXPECT_NEAR(state.gratingRotation, M_PI / 2, 1e-6);
    ASSERT_EQ(state.gratingImage.size(), math::Vec2u(64, 64));
    EXPECT_EQ(state.gratingImage.at(5, 8), 0);
    EXPECT_NEAR(state.gratingImage.at(5, 9), 1, 1e-6);
    // Without the filter the rotation is 0 and the old lines are dropped.
    camera.input("lens") = sdk.createNode("thinLens");
    state.setScene(sdk);
    EXPECT_TRUE(state.loadGratingImage());
    EXPECT_EQ(state.gratingRotation, 0);
    EXPECT_TRUE(state.gratingImage.isEmpty());
}

TEST_F(DiffractionOnPlanes, BadPlanesAndCamerasAreLeftAlone) {
    sensor.input("size") = math::Vec2d(0, 0);
    std::string log = apply();
    EXPECT_NE(log.find("Cannot compute diffraction"), std::string::npos) << log;
    EXPECT_FALSE(state.diffractionReady);
    EXPECT_EQ(y.sum(), 100);
    sensor.input("size") = math::Vec2d(36, 24);
    ASSERT_TRUE(z.createZero({3, 3}));
    log = apply();
    EXPECT_NE(log.find("different sizes"), std::string::npos) << log;
    EXPECT_EQ(y.sum(), 100);
}

}  // namespace
}  // namespace qm::vessa
