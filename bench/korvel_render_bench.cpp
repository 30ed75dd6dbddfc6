// A whole render of the main path tracer: a Cornell-like box built through the public SDK
// (diffuse walls, one area light, two boxes), 512 x 512 pixels at 16 samples each on four
// threads, beside the same camera rays traced through the render world's space partition alone,
// on as many threads, with no shading, so that what the path stages add to the tracing shows.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/camera/camera.h"
#include "core/engine/engine_scene.h"
#include "core/engine/space_partition.h"
#include "core/testing/korvel_render_test_support.h"
#include "core/testing/space_partition_test_support.h"

namespace qm::vessa::korvel_render_bench {
namespace {

using testing::KorvelScene;

constexpr uint32 kSize = 512;
constexpr uint32 kThreads = 4;

// Both take their samples per pixel as their argument: 16 for the figure, 1 for the benchmark
// smoke run, which leaves 16-sample renders out.
void samplesPerPixel(benchmark::internal::Benchmark* bench) {
    bench->ArgName("spp")->Arg(16)->Arg(1);
}

// The box: walls of side 2 about the origin, open towards the camera at z = -3.4, the light
// a square under the ceiling facing down, a tall and a short block on the floor.
KorvelScene cornellBox() {
    KorvelScene scene(kSize, {0, 0, -3.4});
    const vessa_sdk::Node white = scene.lambert("white", 0.73);
    const vessa_sdk::Node red = scene.lambert("red", 0.5);
    const vessa_sdk::Node green = scene.lambert("green", 0.5);
    red.input("reflectance") = math::Rgba(0.63, 0.06, 0.05, 1);
    green.input("reflectance") = math::Rgba(0.14, 0.45, 0.09, 1);
    scene.box("floor", {0, -1.05, 0}, {2.2, 0.1, 2.2}, white);
    scene.box("ceiling", {0, 1.05, 0}, {2.2, 0.1, 2.2}, white);
    scene.box("back", {0, 0, 1.05}, {2.2, 2.2, 0.1}, white);
    scene.box("left", {-1.05, 0, 0}, {0.1, 2.2, 2.2}, red);
    scene.box("right", {1.05, 0, 0}, {0.1, 2.2, 2.2}, green);
    scene.box("tall", {-0.35, -0.4, 0.35}, {0.6, 1.2, 0.6}, white);
    scene.box("short", {0.4, -0.7, -0.3}, {0.6, 0.6, 0.6}, white);
    // The quad faces along its local +z: turned a quarter about x, it faces down.
    math::Mat4d down = math::Mat4d::translation(0, 0.98, 0);
    down.m[5] = 0;
    down.m[6] = -1;
    down.m[9] = 1;
    down.m[10] = 0;
    const vessa_sdk::Node light = scene.under(scene.xform("lamp", down, {}), "areaLight", "panel");
    light.input("sizeX") = 0.5;
    light.input("sizeY") = 0.5;
    return scene;
}

void BM_KorvelRenderCornellBox(benchmark::State& state) {
    const auto samples = uint32(state.range(0));
    KorvelScene scene = cornellBox();
    testing::KorvelRenderOptions options;
    options.samples = samples;
    options.threads = kThreads;
    for (auto _ : state) {
        const testing::KorvelImage image = testing::renderKorvel(scene, options);
        if (image.failed) state.SkipWithError(image.log.c_str());
        benchmark::DoNotOptimize(image.xyz.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize * samples);
}
BENCHMARK(BM_KorvelRenderCornellBox)
    ->Apply(samplesPerPixel)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The twin: every camera sample's ray, one query each, on as many threads, nothing shaded.
void BM_KorvelTraceOnlyCornellBox(benchmark::State& state) {
    const auto samples = uint32(state.range(0));
    KorvelScene scene = cornellBox();
    testing::KorvelWorld world;
    Scene* built = world.build(scene) ? world.engineScene() : nullptr;
    if (!built || !built->currentCamera || !testing::waitForBuild(built->spacePartition)) {
        state.SkipWithError("the box's world cannot be built");
        return;
    }
    const Camera& camera = *built->currentCamera;
    const SpacePartition& partition = built->spacePartition;
    for (auto _ : state) {
        std::atomic<uint32> nextRow{0};
        std::atomic<uint64> hits{0};
        std::vector<std::thread> threads;
        for (uint32 t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                uint64 found = 0;
                for (uint32 y; (y = nextRow.fetch_add(1)) < kSize;)
                    for (uint32 x = 0; x < kSize; ++x)
                        for (uint32 s = 0; s < samples; ++s) {
                            float3 origin, direction;
                            float weights[8];
                            const float2 raster(float(x) + (float(s) + 0.5f) / float(samples),
                                                float(y) + 0.5f);
                            if (!(camera.generateRayFloat(origin, direction, weights, nullptr,
                                                          raster, float2(0.5f, 0.5f), 0) > 0))
                                continue;
                            RayHit hit;
                            hit.t = 1e30;
                            partition.intersect(hit,
                                                Ray{double3(origin.x, origin.y, origin.z),
                                                    double3(direction.x, direction.y, direction.z)},
                                                0, false);
                            found += hit.t < 1e30;
                        }
                hits += found;
            });
        for (std::thread& thread : threads) thread.join();
        benchmark::DoNotOptimize(hits.load());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSize * kSize * samples);
}
BENCHMARK(BM_KorvelTraceOnlyCornellBox)
    ->Apply(samplesPerPixel)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace qm::vessa::korvel_render_bench
