// Placing instances and connecting shading points to lights: setTransform over many instances
// beside a plain copy of the same 16 doubles each (what storing the matrix alone costs), and one
// light connection beside the bare arithmetic of the same connection.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/geometry/surface_hit.h"
#include "core/testing/surface_test_support.h"
#include "core/world/instance.h"

namespace qm::vessa::surfaces_bench {
namespace {

// Two pairs of benchmarks, each a call into the renderer's core beside a hand-written loop doing
// its minimal work. Both matrix benchmarks draw their input from transformOf, and both connection
// benchmarks start from shadingPoint and the same moving light, so a pair's times compare only
// while these inputs stay alike. Setup stays outside the timed loops.
constexpr int kInstances = 100000;

math::Mat4d transformOf(int i) {
    // The scale cycles through 1 to 2.5 and the turn about z grows by 0.001 radian per index; i =
    // 8 gives scale 1.25 and translation (8, -8, 4).
    const double s = 1 + (i % 7) * 0.25, c = std::cos(i * 0.001), n = std::sin(i * 0.001);
    return math::Mat4d(s * c, -s * n, 0, i, s * n, s * c, 0, -i, 0, 0, s, 0.5 * i, 0, 0, 0, 1);
}

void SetTransformOfManyInstances(benchmark::State& state) {
    // Declared before the instances, which are given their addresses, so both are destroyed after
    // them.
    testing::BoxSurface surface;
    testing::PlainMaterial material;
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<math::Mat4d> transforms;
    for (int i = 0; i < kInstances; ++i) {
        transforms.push_back(transformOf(i));
        instances.push_back(std::make_unique<Instance>(10 + i, vessa_sdk::Path(), i, &surface,
                                                       transforms.back(), &material,
                                                       PartMaterialMap(), 0));
    }
    for (auto _ : state) {
        // Each instance is passed the matrix it was built with, so every pass repeats the same
        // values.
        for (int i = 0; i < kInstances; ++i) instances[i]->setTransform(transforms[i], true);
        // Makes the compiler treat memory as observed, so it cannot drop stores nobody reads.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(SetTransformOfManyInstances)->Unit(benchmark::kMillisecond);

void PlainCopyOfTheSameMatrices(benchmark::State& state) {
    // The destination is sized up front, so the timed loop never allocates.
    std::vector<math::Mat4d> transforms, stored(kInstances);
    for (int i = 0; i < kInstances; ++i) transforms.push_back(transformOf(i));
    for (auto _ : state) {
        for (int i = 0; i < kInstances; ++i)
            std::memcpy(stored[i].m, transforms[i].m, sizeof(stored[i].m));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(PlainCopyOfTheSameMatrices)->Unit(benchmark::kMillisecond);

SurfaceHit shadingPoint() {
    SurfaceHit hit;
    hit.above = float3(0, 0, 1e-3f);
    hit.below = float3(0, 0, -1e-3f);
    hit.geometricNormal = hit.shadingNormal = float3(0, 0, 1);
    return hit;
}

void ConnectPoint(benchmark::State& state) {
    const SurfaceHit hit = shadingPoint();
    float3 light(0.3f, -0.2f, 2);
    for (auto _ : state) {
        // A new sample each pass, so its construction is part of the measured time.
        LightSample sample;
        sample.flags = LightSample::kFrontAllowed;
        benchmark::DoNotOptimize(sample.connectPoint(hit, light, float3(0, 0, -1), float2(), 1, 0));
        benchmark::DoNotOptimize(sample);
        // Near 0.3 floats lie about 3e-8 apart, so this step does change x, and the result cannot
        // be computed once ahead of the loop.
        light.x += 1e-7f;
    }
}
BENCHMARK(ConnectPoint);

// The same vector difference, length, direction, cosine and geometric term with no side logic.
void ConnectPointArithmeticOnly(benchmark::State& state) {
    const SurfaceHit hit = shadingPoint();
    const float3 normal(0, 0, -1);
    float3 light(0.3f, -0.2f, 2);
    for (auto _ : state) {
        const float3 v = light - hit.above;
        const float length = float3::length(v);
        const float3 direction = v * (1 / length);
        // Negated because the light's normal points down at the surface while the direction points
        // up: at the start 1.999 / 2.031 gives 0.984, and the term is about 0.239.
        const float cosine = -float3::dot(normal, direction);
        float term = cosine / (length * length);
        benchmark::DoNotOptimize(term);
        light.x += 1e-7f;
    }
}
BENCHMARK(ConnectPointArithmeticOnly);

}  // namespace
}  // namespace qm::vessa::surfaces_bench
