// The stage loop on many render threads at once: the work of a pass is shared, drained, stolen
// and abandoned on an abort without a pixel left behind or a race between the threads.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "core/engine/scene_preparation.h"
#include "core/testing/korvel_render_test_support.h"

namespace qm::vessa::korvel::cpu {
namespace {

using vessa::testing::KorvelImage;
using vessa::testing::KorvelRenderOptions;
using vessa::testing::KorvelScene;
using vessa::testing::renderKorvel;

struct KorvelStageLoopConcurrency : ::testing::Test {
    // The kernel builds on the building thread alone: its own workers are not instrumented, so
    // the thread checker would read their joins as races.
    ScopedDeviceConfig oneThread{"threads=1"};
};

// Every pixel of a 32 x 32 film gets its samples on eight threads: blocks of single pixels at
// the end of the pass leave each thread warps of fewer than 16 paths, which only the flush
// drains. The dome's pixels carry its exact value.
TEST_F(KorvelStageLoopConcurrency, EightThreadsDrainEveryPixelToItsTarget) {
    KorvelScene scene = vessa::testing::lambertBallUnderDome(0.5);
    KorvelRenderOptions options;
    options.threads = 8;
    options.samples = 24;
    const KorvelImage image = renderKorvel(scene, options);
    ASSERT_FALSE(image.failed) << image.log;
    EXPECT_EQ(image.threads, 8u);
    const float dome = image.at(0, 0).y;
    ASSERT_GT(dome, 0.0f);
    for (uint64 i = 0; i < image.xyz.size(); ++i) {
        ASSERT_EQ(image.samples[i], 24u) << i;
        ASSERT_TRUE(std::isfinite(image.xyz[i].y)) << i;
        ASSERT_LE(image.xyz[i].y, dome * 1.0001f) << i;
    }
}

// One corner of the film costs far more than the rest: a cluster of nearly white balls that
// paths bounce between until roulette or the limits end them. Threads that finish early take
// what is left of the others' work; the pass still ends with every pixel at its target.
TEST_F(KorvelStageLoopConcurrency, ASkewedSceneEndsWithEveryPixelAtItsTarget) {
    KorvelScene scene(32);
    scene.uniformDome(1.0);
    const vessa_sdk::Node white = scene.lambert("white", 0.99);
    int k = 0;
    for (const double x : {-1.6, -1.2, -0.8})
        for (const double y : {0.8, 1.2, 1.6}) {
            const std::string name = "pebble" + std::to_string(k++);
            scene.sphere(name.c_str(), {x, y, 0}, 0.25, white);
        }
    KorvelRenderOptions options;
    options.threads = 8;
    const KorvelImage image = renderKorvel(scene, options);
    ASSERT_FALSE(image.failed) << image.log;
    for (uint64 i = 0; i < image.xyz.size(); ++i) {
        ASSERT_EQ(image.samples[i], options.samples) << i;
        ASSERT_TRUE(std::isfinite(image.xyz[i].y)) << i;
    }
}

// An abort while the threads render makes them skip the rest of their work and wait: the render
// ends long before its million samples per pixel, failed by nothing, with finite pixels.
TEST_F(KorvelStageLoopConcurrency, AnAbortMidPassEndsTheRender) {
    KorvelScene scene = vessa::testing::lambertBallUnderDome(0.5);
    KorvelRenderOptions options;
    options.threads = 8;
    options.samples = 1000000;
    options.during = [](SolverOld& adapter) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        adapter.abortRequest();
    };
    const auto start = std::chrono::steady_clock::now();
    const KorvelImage image = renderKorvel(scene, options);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    ASSERT_FALSE(image.failed) << image.log;
    for (uint64 i = 0; i < image.xyz.size(); ++i) {
        ASSERT_LT(image.samples[i], options.samples) << i;
        ASSERT_TRUE(std::isfinite(image.xyz[i].y)) << i;
    }
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
