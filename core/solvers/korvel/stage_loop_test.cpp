// Whole renders of the main path tracer from host scenes whose answers are known in closed form.
#include "core/solvers/korvel/stage_loop.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/testing/korvel_render_test_support.h"

namespace qm::vessa::korvel::cpu {
namespace {

using vessa::testing::KorvelImage;
using vessa::testing::KorvelRenderOptions;
using vessa::testing::KorvelScene;
using vessa::testing::renderKorvel;

TEST(KorvelRender, Smoke) {
    KorvelScene scene(32);
    scene.uniformDome(1.0);
    scene.sphere("ball", {0, 0, 0}, 1, scene.lambert("grey", 0.5));
    KorvelRenderOptions options;
    options.samples = 8;
    const KorvelImage image = renderKorvel(scene, options);
    std::cerr << image.log << "\n";
    ASSERT_FALSE(image.failed);
    for (uint32 y = 0; y < image.height; ++y) {
        for (uint32 x = 0; x < image.width; ++x)
            fprintf(stderr, "%5.3f ", image.at(x, y).y / image.at(0, 0).y);
        fprintf(stderr, "\n");
    }
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
