// Denoising and grain from several threads at once: each call owns its device, pool and
// working images, so each result is the one it has alone.
#include <gtest/gtest.h>

#include <thread>

#include "core/image/denoise.h"
#include "core/image/film_grain.h"
#include "core/testing/denoise_test_support.h"

namespace qm::vessa {
namespace {

using testing::copyOf;
using testing::DenoiseScene;
using testing::sameBytes;

struct Work {
    DenoiseScene scene;
    bool guided;  // the sample image's road; otherwise the old one's with unfiltered guides
    ImageFloat3 result;

    void run() {
        ImageFloat3 color = copyOf(scene.color), albedo = copyOf(scene.albedo),
                    normal = copyOf(scene.normal);
        const math::Vec2u size = color.size();
        const bool done = guided ? vsi::denoise(false, color, albedo, normal, size, true)
                                 : vsi::denoiseWithAux(true, color, albedo, normal, size, false);
        EXPECT_TRUE(done);
        result = copyOf(color);
    }
};

ImageFloat3 grainOf(const ImageFloat3& in) {
    ImageFloat3 out;
    EXPECT_TRUE(FilmGrain().render(out, in, 2, 3, {0.1f, 0.25f, 0.2f}));
    return out;
}

TEST(DenoiseConcurrency, TwoDenoisingsBesideAGrainRenderGetTheirOwnResults) {
    Work works[2] = {{testing::denoiseScene({48, 40}, 1, 4), true, {}},
                     {testing::denoiseScene({40, 48}, 2), false, {}}};
    const ImageFloat3 grainInput = testing::denoiseScene({40, 32}, 3).clean;
    ImageFloat3 alone[2];
    for (int i = 0; i < 2; ++i) {
        works[i].run();
        alone[i] = copyOf(works[i].result);
    }
    const ImageFloat3 grainAlone = grainOf(grainInput);
    for (int round = 0; round < 3; ++round) {
        ImageFloat3 grain;
        std::thread first([&] { works[0].run(); });
        std::thread second([&] { works[1].run(); });
        std::thread third([&] { grain = grainOf(grainInput); });
        first.join();
        second.join();
        third.join();
        EXPECT_TRUE(sameBytes(works[0].result, alone[0])) << round;
        EXPECT_TRUE(sameBytes(works[1].result, alone[1])) << round;
        EXPECT_TRUE(sameBytes(grain, grainAlone)) << round;
    }
}

}  // namespace
}  // namespace qm::vessa
