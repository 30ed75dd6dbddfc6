// Denoising renders that numpy makes up (core/image/testdata/denoise_oracle.py): the noise goes,
// the albedo and normal edges stay, and a clean image comes back as it went in.
#include <gtest/gtest.h>

#include <fstream>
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

}  // namespace
}  // namespace qm::vessa::vsi
