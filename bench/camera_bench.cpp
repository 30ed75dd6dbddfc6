// Primary rays and the evaluation context per hit. A thin-lens ray through a circular and a
// hexagonal aperture beside the pinhole ray of the same camera (what the aperture sample costs);
// the context refreshed at a hit and one constant evaluated, beside the bare virtual read of the
// same input without the context's work.
#include <benchmark/benchmark.h>

#include "core/camera/camera_thin_lens.h"
#include "core/camera/path_eval_ctx.h"
#include "core/testing/camera_test_support.h"
#include "core/testing/surface_test_support.h"

namespace qm::vessa::camera_bench {
namespace {

void runRays(benchmark::State& state, const char* shape, bool pinhole) {
    LensSettings settings;
    settings.transform = math::Mat4::translation(0, 0, -1);
    settings.shape = shape;
    settings.blades = 6;
    settings.pinhole = pinhole;
    CameraThinLens camera;
    testing::setFilm(camera.sensor(), 0.036f, 0.024f, 1920, 1080);
    camera.setUp(settings, Projection::perspective);
    float weights[8];
    float3 origin, direction;
    uint32 i = 0;
    for (auto _ : state) {
        const float2 raster(float(i % 1920), float(i / 1920 % 1080));
        const float2 lens(float(i * 2654435761u >> 8) * 0x1p-24f, float(i * 40503u % 4096) / 4096);
        benchmark::DoNotOptimize(
            camera.generateRayFloat(origin, direction, weights, nullptr, raster, lens, 0));
        benchmark::DoNotOptimize(direction);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void GenerateRayFloatCircular(benchmark::State& state) {
    runRays(state, "circular", false);
}
BENCHMARK(GenerateRayFloatCircular);
void GenerateRayFloatHexagonal(benchmark::State& state) {
    runRays(state, "straight", false);
}
BENCHMARK(GenerateRayFloatHexagonal);
void GenerateRayFloatPinhole(benchmark::State& state) {
    runRays(state, "circular", true);
}
BENCHMARK(GenerateRayFloatPinhole);

struct HitScene {
    testing::BoxSurface surface;
    testing::PlainMaterial material;
    Instance instance{
        10, vessa_sdk::Path(), 1, &surface, math::Mat4d::translation(1, 2, 3), &material, {}, 0};
    vessa_sdk::Input constant = testing::valueInput(0.5);
    math::Vec2f uvs[16];
    Frame frame;
    HitScene() { Frame::fromNormal(frame, float3(0, 0, 1)); }
};

void SetHitAndEvalFloat(benchmark::State& state) {
    HitScene scene;
    PathEvalCtx ctx;
    ctx.setInput(scene.constant);
    for (auto _ : state) {
        ctx.setHit(scene.instance, scene.uvs, math::Pos3f(1, 2, 3), scene.frame,
                   scene.surface.bounds);
        benchmark::DoNotOptimize(ctx.evalFloat());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SetHitAndEvalFloat);

void BareInputRead(benchmark::State& state) {
    HitScene scene;
    vessa_sdk::EvalCtx ctx;
    for (auto _ : state) {
        double value = 0;
        scene.constant.impl()->asReal(value, true, &ctx);
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BareInputRead);

}  // namespace
}  // namespace qm::vessa::camera_bench
