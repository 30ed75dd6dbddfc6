// The space partition: the background build of 10^5 instances of 100 shared spheres beside the
// same top-level build done directly on the caller's thread, and world queries through the
// partition (adapter, floating-point guard, ground and clip planes) beside the bare kernel query
// on the same scene.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "core/engine/engine_scene.h"
#include "core/shapes/sphere_surface.h"
#include "core/testing/shape_test_support.h"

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

}  // namespace
}  // namespace qm::vessa::space_partition_bench
