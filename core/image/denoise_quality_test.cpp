// Denoising renders that numpy makes up (core/image/testdata/denoise_oracle.py): the noise goes,
// the albedo and normal edges stay, and a clean image comes back as it went in.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>

#include "core/image/denoise.h"
#include "core/testing/denoise_test_support.h"
#include "core/testing/oracle_test_support.h"

namespace qm::vessa::vsi {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::TempFolder;
using testing::copyOf;

constexpr uint32 kSide = 128;

int denoiseOracle(const std::string& arguments) {
    return qm::testing::runOracle(VESSA_IMAGE_TESTDATA, "denoise_oracle.py", arguments);
}

struct Scene {
    ImageFloat3 clean, noisy, albedo, normal;
};

bool readScene(const std::string& path, Scene& scene) {
    std::ifstream in(path, std::ios::binary);
    for (ImageFloat3* image : {&scene.clean, &scene.noisy, &scene.albedo, &scene.normal}) {
        image->resize({kSide, kSide});
        in.read(reinterpret_cast<char*>(image->data), std::streamsize(kSide * kSide * 12));
    }
    return bool(in);
}

void putResult(BinaryWriter& out, uint32 kind, const ImageFloat3& image) {
    out.put(kind).put(image.width).put(image.height).put(image.data, image.elementCount());
}

TEST(DenoiseQuality, NoiseGoesWhileEdgesAndCleanImagesStay) {
    const ImageFloat3 none;
    for (const bool hdr : {false, true}) {
        SCOPED_TRACE(hdr ? "hdr" : "ldr");
        TempFolder folder;
        const std::string scenePath = folder / "scene.bin", resultsPath = folder / "results.bin";
        // Values up to about 4 for the high-dynamic-range case.
        ASSERT_EQ(denoiseOracle("scene " + scenePath + " 128 128 " + (hdr ? "4" : "1") + " 11"), 0);
        Scene scene;
        ASSERT_TRUE(readScene(scenePath, scene));
        BinaryWriter results(resultsPath);
        for (const bool aux : {true, false})
            for (const uint32 kind : {0u, 1u}) {
                ImageFloat3 color = copyOf(kind == 0 ? scene.noisy : scene.clean);
                ASSERT_TRUE(denoiseWithAux(false, color, aux ? scene.albedo : none,
                                           aux ? scene.normal : none, {kSide, kSide}, hdr));
                putResult(results, kind, color);
            }
        // The sample image's road: the guides cleaned first, then the colour.
        ImageFloat3 color = copyOf(scene.noisy), albedo = copyOf(scene.albedo),
                    normal = copyOf(scene.normal);
        ASSERT_TRUE(denoise(false, color, albedo, normal, {kSide, kSide}, hdr));
        putResult(results, 0, color);
        ASSERT_TRUE(results.close());
        EXPECT_EQ(denoiseOracle("check " + scenePath + " " + resultsPath), 0);
    }
}

// A light's face seen straight on: radiance 10 without noise in front of a noisy wall of 0.5,
// with guides that cannot tell the two apart (a light lets the path on to the wall behind it, so
// the first-hit albedo and normal are the wall's). The face's border pixels are half covered, each
// of their 4 samples on the face or on the wall at random, as a render's are. Only the colour can
// keep the edge: the face must keep its radiance and the wall beside it must not take on the
// light's, and the border's noise must fall without the border blurring into either.
TEST(DenoiseQuality, ABrightFaceTheGuidesDoNotSeeKeepsItsEdge) {
    constexpr int32 kWide = 64, kHigh = 32, kLeft = 20, kRight = 44, kTop = 8, kBottom = 14;
    constexpr float kLight = 10, kWall = 0.1f;
    ImageFloat3 color, albedo, normal;
    for (ImageFloat3* image : {&color, &albedo, &normal}) image->resize({kWide, kHigh});
    std::mt19937 random(5);
    std::gamma_distribution<float> mean(16, 1.0f / 16);
    std::bernoulli_distribution onFace(0.5);
    // Pixels outside the face, 0 on its border ring, negative inside.
    auto outside = [&](int32 x, int32 y) {
        return std::max({kLeft - x, x - (kRight - 1), kTop - y, y - (kBottom - 1)});
    };
    for (int32 y = 0; y < kHigh; ++y)
        for (int32 x = 0; x < kWide; ++x) {
            const float wall = kWall * mean(random);
            float value = outside(x, y) < 0 ? kLight : wall;
            if (outside(x, y) == 0) {
                int32 covered = 0;
                for (int32 k = 0; k < 4; ++k) covered += onFace(random) ? 1 : 0;
                value = (float(covered) * kLight + float(4 - covered) * wall) / 4;
            }
            color.at(uint32(x), uint32(y)) = math::Vec3f(1, 1, 1) * value;
            albedo.at(uint32(x), uint32(y)) = {0.7f, 0.7f, 0.7f};
            normal.at(uint32(x), uint32(y)) = {0, -1, 0};
        }
    // The border's squared error against its expected value, half the face's and half the
    // wall's, before and after.
    constexpr double kBorder = (kLight + kWall) / 2;
    auto borderError = [&] {
        double sum = 0;
        uint32 pixels = 0;
        for (int32 y = 0; y < kHigh; ++y)
            for (int32 x = 0; x < kWide; ++x)
                if (outside(x, y) == 0) {
                    const double d = color.at(uint32(x), uint32(y)).y - kBorder;
                    sum += d * d;
                    ++pixels;
                }
        return sum / pixels;
    };
    const double noisyBorder = borderError();
    ASSERT_TRUE(denoise(false, color, albedo, normal, {uint32(kWide), uint32(kHigh)}, true));
    // The face inside its border, and the wall from two to four pixels away from the face.
    double face = 0, wall = 0;
    uint32 facePixels = 0, wallPixels = 0;
    for (int32 y = 0; y < kHigh; ++y)
        for (int32 x = 0; x < kWide; ++x) {
            const double value = color.at(uint32(x), uint32(y)).y;
            const int32 away = outside(x, y);
            if (away < -1) {
                face += value;
                ++facePixels;
            } else if (away >= 2 && away <= 4) {
                wall += value;
                ++wallPixels;
            }
        }
    // The border pixels are averaged along the border, not with the face or the wall beside
    // them, so their error falls (to 0.69 of it here; weighed pixel against pixel, each took on
    // so much of the face or the wall that it grew by a quarter).
    EXPECT_LT(borderError(), 0.8 * noisyBorder) << noisyBorder;
    EXPECT_NEAR(face / facePixels, kLight, 0.02 * kLight);
    // Unfiltered, the wall's mean over these pixels deviates by about 1 / sqrt(16 x 400), 1 %.
    EXPECT_NEAR(wall / wallPixels, kWall, 0.1 * kWall);
}

}  // namespace
}  // namespace qm::vessa::vsi
