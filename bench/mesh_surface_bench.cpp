// A mesh of a million triangles as a surface: incoherent rays through the mesh's own scene
// beside a bare kernel scene over the same buffers, the high-quality build of that scene beside
// the kernel's default build, and the shading point of a hit beside bare barycentric
// interpolation of its position.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/geometry/embree.h"
#include "core/shapes/mesh.h"
#include "core/testing/surface_test_support.h"
#include "core/testing/wavy_field_test_support.h"
#include "core/world/instance.h"

namespace qm::vessa::mesh_surface_bench {
namespace {

// Created on first use and shared by the scenes here, so device startup is not repeated for each
// build.
RTCDevice device() {
    static RTCDevice shared = rtcNewDevice(nullptr);
    return shared;
}

// One mesh serves all the benchmarks in this namespace, so its kernel scene and any changed
// setting carry over from one to the next.
Mesh& bigMesh() {
    static Mesh* mesh = testing::newWavyField();
    return *mesh;
}

std::vector<RTCRayHit> incoherentRays(int count) {
    return testing::raysAtWavyField(count);
}

void traceAll(benchmark::State& state, RTCScene scene) {
    const std::vector<RTCRayHit> rays = incoherentRays(1 << 16);
    std::vector<RTCRayHit> work = rays;
    for (auto _ : state) {
        // Tracing writes the hit into the ray and shortens its tfar, so each pass must start from
        // untouched rays. The copy is timed, but equally for both scenes.
        work = rays;
        for (RTCRayHit& q : work) intersect1(scene, q);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(rays.size()));
}

// The bare twin: the same shared buffers in a scene of the kernel's default settings.
RTCScene bareScene(RTCBuildQuality quality) {
    // The geometry reads the mesh's index and point arrays in place, so these must neither move
    // nor be freed while the scene lives. The caller owns the returned scene and releases it.
    Mesh& mesh = bigMesh();
    RTCScene scene = rtcNewScene(device());
    RTCGeometry geometry = rtcNewGeometry(device(), RTC_GEOMETRY_TYPE_TRIANGLE);
    rtcSetGeometryBuildQuality(geometry, quality);
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                               mesh.triangles.data(), 0, sizeof(math::Vec3u),
                               mesh.triangles.size());
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                               mesh.points.data(), 0, sizeof(float3), mesh.points.size());
    // The geometry must be committed before the scene, whose commit builds the acceleration
    // structure over it.
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    // The scene took its own reference when the geometry was attached, so releasing the scene
    // later frees the geometry too.
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);
    return scene;
}

void IncoherentRaysThroughMeshSurface(benchmark::State& state) {
    Mesh& mesh = bigMesh();
    // Builds the scene only when no earlier benchmark has, and before the timed loop in either
    // case.
    if (!mesh.embreeScene) mesh.buildEmbreeScene(device());
    traceAll(state, mesh.embreeScene);
}
BENCHMARK(IncoherentRaysThroughMeshSurface)->Unit(benchmark::kMillisecond);

void IncoherentRaysThroughBareScene(benchmark::State& state) {
    RTCScene scene = bareScene(RTC_BUILD_QUALITY_MEDIUM);
    traceAll(state, scene);
    rtcReleaseScene(scene);
}
BENCHMARK(IncoherentRaysThroughBareScene)->Unit(benchmark::kMillisecond);

void MeshSceneBuildHighQuality(benchmark::State& state) {
    Mesh& mesh = bigMesh();
    for (auto _ : state) mesh.buildEmbreeScene(device());
    state.counters["triangles"] = double(mesh.triangles.size());
}
// Fixes the run at three builds instead of letting the library repeat until its minimum time is
// reached.
BENCHMARK(MeshSceneBuildHighQuality)->Unit(benchmark::kMillisecond)->Iterations(3);

void BareSceneBuildDefaultQuality(benchmark::State& state) {
    // The release is timed together with the build, and keeps scenes from piling up over the
    // iterations.
    for (auto _ : state) rtcReleaseScene(bareScene(RTC_BUILD_QUALITY_MEDIUM));
    state.counters["triangles"] = double(bigMesh().triangles.size());
}
BENCHMARK(BareSceneBuildDefaultQuality)->Unit(benchmark::kMillisecond)->Iterations(3);

// Hits of the incoherent rays, for the per-hit benchmarks.
std::vector<RTCRayHit> hits() {
    Mesh& mesh = bigMesh();
    if (!mesh.embreeScene) mesh.buildEmbreeScene(device());
    std::vector<RTCRayHit> rays = incoherentRays(1 << 14), found;
    for (RTCRayHit& q : rays) {
        intersect1(mesh.embreeScene, q);
        // A ray that misses keeps the invalid geometry ID and is dropped, so fewer than the 16384
        // rays may remain. The per-hit benchmarks therefore count found.size() as their items.
        if (q.hit.geomID != RTC_INVALID_GEOMETRY_ID) found.push_back(q);
    }
    return found;
}

void InteractionAtPerHit(benchmark::State& state) {
    Mesh& mesh = bigMesh();
    // Set on the shared mesh and not restored, so it stays on for whatever runs afterwards.
    mesh.settings.smoothTerminator = true;
    const std::vector<RTCRayHit> found = hits();
    // Built once outside the loop; its scale of 2 gives interactionAt a transform other than the
    // identity to work with.
    Instance instance(0, vessa_sdk::Path(), 0, &mesh, math::Mat4d::scale(2, 2, 2), nullptr, {}, 0);
    for (auto _ : state)
        for (const RTCRayHit& q : found) {
            float3 local;
            SurfaceHit hit;
            Frame frame;
            UvChannels uvs;
            benchmark::DoNotOptimize(mesh.interactionAt(local, hit, frame, uvs, q, instance));
            benchmark::DoNotOptimize(hit);
        }
    state.SetItemsProcessed(state.iterations() * int64_t(found.size()));
}
BENCHMARK(InteractionAtPerHit);

void BarycentricPositionPerHit(benchmark::State& state) {
    Mesh& mesh = bigMesh();
    const std::vector<RTCRayHit> found = hits();
    for (auto _ : state)
        for (const RTCRayHit& q : found) {
            // primID indexes the triangle list, and u and v weigh the second and third corners,
            // leaving 1 - u - v for the first. With u = 0.25 and v = 0.5 the weights are 0.25,
            // 0.25 and 0.5. The position stays in the mesh's own space, since no instance
            // transform is applied.
            const math::Vec3u& t = mesh.triangles[q.hit.primID];
            const float3 p = mesh.points[t.x] * (1 - q.hit.u - q.hit.v) +
                             mesh.points[t.y] * q.hit.u + mesh.points[t.z] * q.hit.v;
            benchmark::DoNotOptimize(p);
        }
    state.SetItemsProcessed(state.iterations() * int64_t(found.size()));
}
BENCHMARK(BarycentricPositionPerHit);

}  // namespace
}  // namespace qm::vessa::mesh_surface_bench
