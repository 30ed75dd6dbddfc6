// The space partition: the background build of 10^5 instances of 100 shared spheres beside the
// same top-level build done directly on the caller's thread, and world queries through the
// partition (adapter, ray check, floating-point guard, ground and clip planes) beside the bare
// kernel query on the same scene and rays: over the spheres, and over a million triangles on one
// thread and on all of them, with a guard per query and under one guard per thread. The
// floating-point guard alone stands beside the whole-environment hold and restore it replaces.
#include <benchmark/benchmark.h>

#include <cfenv>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "core/engine/engine_scene.h"
#include "core/shapes/sphere_surface.h"
#include "core/testing/placed_world_test_support.h"
#include "core/testing/shape_test_support.h"
#include "core/testing/wavy_field_test_support.h"
#include "corelib/fp_env_guard.h"

namespace qm::vessa::space_partition_bench {
namespace {

constexpr int kSurfaces = 100;
constexpr int kInstances = 100000;
constexpr int kRays = 4096;

math::Mat4d placeAt(int i) {
    return testing::placement(0.4, 0.4, 0.4, (i % 316) - 158, (i / 316) - 158, (i * 7) % 5);
}

// An engine scene of kInstances spheres over kSurfaces shared surfaces, built once.
std::unique_ptr<Scene> sphereScene() {
    auto scene = std::make_unique<Scene>();
    scene->embreeDevice = rtcNewDevice(nullptr);
    scene->spacePartition.create(scene->embreeDevice);
    for (int s = 0; s < kSurfaces; ++s) {
        auto* sphere = new SphereSurface;
        sphere->setRadius(1);
        sphere->index = int32(scene->surfaces.size());
        scene->spheres.push_back(sphere);
        scene->surfaces.push_back(sphere);
    }
    for (int i = 0; i < kInstances; ++i) {
        const uint32 index = uint32(scene->instances.size());
        scene->instances.push_back(new Instance(index, vessa_sdk::Path(), index,
                                                scene->surfaces[2 + i % kSurfaces], placeAt(i),
                                                nullptr, PartMaterialMap(), 0));
    }
    return scene;
}

bool buildAndWait(Scene& scene) {
    scene.spacePartition.build(scene);
    while (scene.spacePartition.isBuilding())
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return scene.spacePartition.flags & SpacePartition::kCommitted;
}

void PartitionBuildInBackground(benchmark::State& state) {
    const std::unique_ptr<Scene> scene = sphereScene();
    for (auto _ : state)
        if (!buildAndWait(*scene)) state.SkipWithError("the build did not commit");
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(PartitionBuildInBackground)->Unit(benchmark::kMillisecond)->UseRealTime();

// The twin: the same instance geometries attached to a new top-level scene of the same quality
// and committed on the caller's thread.
void TopLevelBuildDirect(benchmark::State& state) {
    const std::unique_ptr<Scene> scene = sphereScene();
    buildAndWait(*scene);  // the spheres' own scenes
    scene->spacePartition.release(*scene);
    for (Surface* surface : scene->surfaces)
        if (surface) surface->buildEmbreeScene(scene->embreeDevice);
    for (auto _ : state) {
        RTCScene topLevel = rtcNewScene(scene->embreeDevice);
        rtcSetSceneBuildQuality(topLevel, RTC_BUILD_QUALITY_HIGH);
        rtcSetSceneFlags(topLevel, RTC_SCENE_FLAG_ROBUST);
        for (uint64 j = 10; j < scene->instances.size(); ++j)
            scene->instances[j]->attachEmbree(scene->embreeDevice, topLevel);
        rtcCommitScene(topLevel);
        for (uint64 j = 10; j < scene->instances.size(); ++j)
            scene->instances[j]->detachEmbree(topLevel);
        rtcReleaseScene(topLevel);
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(TopLevelBuildDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

struct RayStart {
    float3 origin;
    float3 direction;
};

std::vector<RayStart> raysDown() {
    std::mt19937 random(1);
    std::uniform_real_distribution<float> across(-158, 158);
    std::vector<RayStart> rays;
    for (int k = 0; k < kRays; ++k)
        rays.push_back({{across(random), across(random), 20}, {0.01f, 0.02f, -1}});
    return rays;
}

// Traces every ray through `trace` (true on a hit) on the committed partition of the scene.
template <class Trace>
void traceAll(benchmark::State& state, Trace trace) {
    const std::unique_ptr<Scene> scene = sphereScene();
    if (!buildAndWait(*scene)) return state.SkipWithError("the build did not commit");
    const std::vector<RayStart> rays = raysDown();
    int64_t hits = 0;
    for (auto _ : state)
        for (const RayStart& ray : rays) hits += trace(*scene, ray);
    state.SetItemsProcessed(state.iterations() * kRays);
    state.counters["hit share"] = double(hits) / double(state.iterations() * kRays);
}

void IntersectRayThroughPartition(benchmark::State& state) {
    traceAll(state, [](Scene& scene, const RayStart& ray) {
        RTCRayHit query;
        scene.spacePartition.intersectRay(query, ray.origin, ray.direction, 0, 1e30f);
        return query.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    });
}
BENCHMARK(IntersectRayThroughPartition);

// The twin: the bare kernel query on the same committed scene.
void IntersectRayBareKernel(benchmark::State& state) {
    traceAll(state, [](Scene& scene, const RayStart& ray) {
        RTCRayHit query = testing::ShapeWorld::query(ray.origin, ray.direction);
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        rtcIntersect1(scene.spacePartition.scene, &context, &query);
        return query.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    });
}
BENCHMARK(IntersectRayBareKernel);

// Each thread traces the same rays at the field through `trace` (true on a hit).
template <class Trace>
void traceField(benchmark::State& state, Trace trace) {
    Scene& scene = testing::wavyFieldScene();
    if (!(scene.spacePartition.flags & SpacePartition::kCommitted))
        return state.SkipWithError("the build did not commit");
    static const std::vector<RTCRayHit> rays = testing::raysAtWavyField(1 << 16);
    int64_t hits = 0;
    for (auto _ : state)
        for (const RTCRayHit& ray : rays) hits += trace(scene, ray);
    state.SetItemsProcessed(state.iterations() * int64_t(rays.size()));
    state.counters["hit share"] = benchmark::Counter(
        double(hits) / double(state.iterations() * rays.size()), benchmark::Counter::kAvgThreads);
}

float3 originOf(const RTCRayHit& ray) {
    return {ray.ray.org_x, ray.ray.org_y, ray.ray.org_z};
}
float3 directionOf(const RTCRayHit& ray) {
    return {ray.ray.dir_x, ray.ray.dir_y, ray.ray.dir_z};
}

int allThreads() {
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

void MillionTrianglesThroughPartition(benchmark::State& state) {
    traceField(state, [](Scene& scene, const RTCRayHit& ray) {
        RTCRayHit query;
        scene.spacePartition.intersectRay(query, originOf(ray), directionOf(ray), 0, 1e30f);
        return query.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    });
}
BENCHMARK(MillionTrianglesThroughPartition)->Threads(1)->Threads(allThreads())->UseRealTime();

// As a worker that traces its rays in a row calls it: under one guard of its own, which makes the
// queries' own guards free.
void MillionTrianglesThroughPartitionUnderOneGuard(benchmark::State& state) {
    const FpEnvGuard guard;
    traceField(state, [](Scene& scene, const RTCRayHit& ray) {
        RTCRayHit query;
        scene.spacePartition.intersectRay(query, originOf(ray), directionOf(ray), 0, 1e30f);
        return query.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    });
}
BENCHMARK(MillionTrianglesThroughPartitionUnderOneGuard)
    ->Threads(1)
    ->Threads(allThreads())
    ->UseRealTime();

// The twin: the bare kernel query of the same rays on the same committed scene.
void MillionTrianglesBareKernel(benchmark::State& state) {
    traceField(state, [](Scene& scene, const RTCRayHit& ray) {
        RTCRayHit query = ray;
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        rtcIntersect1(scene.spacePartition.scene, &context, &query);
        return query.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    });
}
BENCHMARK(MillionTrianglesBareKernel)->Threads(1)->Threads(allThreads())->UseRealTime();

// The guard of every query, alone.
void FpEnvGuardAlone(benchmark::State& state) {
    for (auto _ : state) {
        const FpEnvGuard guard;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FpEnvGuardAlone);

// A query's guard under the one its worker holds.
void FpEnvGuardUnderAnother(benchmark::State& state) {
    const FpEnvGuard outer;
    for (auto _ : state) {
        const FpEnvGuard guard;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FpEnvGuardUnderAnother);

// Their twin: holding and restoring the whole floating-point environment, x87 unit included.
void WholeEnvironmentHoldAndRestore(benchmark::State& state) {
    for (auto _ : state) {
        fenv_t saved;
        feholdexcept(&saved);
        benchmark::ClobberMemory();
        fesetenv(&saved);
    }
}
BENCHMARK(WholeEnvironmentHoldAndRestore);

}  // namespace
}  // namespace qm::vessa::space_partition_bench
