// A mesh of a million triangles as a surface: incoherent rays through the mesh's own scene
// beside a bare kernel scene over the same buffers, the high-quality build of that scene beside
// the kernel's default build, and the shading point of a hit beside bare barycentric
// interpolation of its position.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/geometry/embree.h"
#include "core/shapes/mesh.h"
#include "core/testing/surface_test_support.h"
#include "core/world/instance.h"

namespace qm::vessa::mesh_surface_bench {
namespace {

constexpr uint32 kCells = 708;  // 2 * 708^2 = 1,002,528 triangles

RTCDevice device() {
    static RTCDevice shared = rtcNewDevice(nullptr);
    return shared;
}

// A wavy height field of kCells^2 cells, two triangles each, with vertex normals.
Mesh& bigMesh() {
    static Mesh* mesh = [] {
        auto* m = new Mesh;
        const uint32 n = kCells + 1;
        m->points.create(n * n);
        m->normals.create(n * n);
        m->triangles.create(2 * kCells * kCells);
        for (uint32 i = 0; i < n; ++i)
            for (uint32 j = 0; j < n; ++j) {
                const float x = float(j) / kCells, y = float(i) / kCells;
                m->points[i * n + j] = float3(x, y, 0.05f * std::sin(40 * x) * std::cos(30 * y));
                m->normals[i * n + j] = float3(0, 0, 1);
            }
        for (uint32 i = 0; i < kCells; ++i)
            for (uint32 j = 0; j < kCells; ++j) {
                const uint32 a = i * n + j, cell = i * kCells + j;
                m->triangles[2 * cell] = math::Vec3u(a, a + 1, a + n);
                m->triangles[2 * cell + 1] = math::Vec3u(a + 1, a + n + 1, a + n);
            }
        return m;
    }();
    return *mesh;
}

// Rays from random points above the field toward random points on it.
std::vector<RTCRayHit> incoherentRays(int count) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(0, 1);
    std::vector<RTCRayHit> rays(count);
    for (RTCRayHit& q : rays) {
        const float3 origin(uniform(random), uniform(random), 1);
        q = testing::rayQuery(origin, float3(uniform(random), uniform(random), 0) - origin);
    }
    return rays;
}

void traceAll(benchmark::State& state, RTCScene scene) {
    const std::vector<RTCRayHit> rays = incoherentRays(1 << 16);
    std::vector<RTCRayHit> work = rays;
    for (auto _ : state) {
        work = rays;
        for (RTCRayHit& q : work) intersect1(scene, q);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(rays.size()));
}

// The bare twin: the same shared buffers in a scene of the kernel's default settings.
RTCScene bareScene(RTCBuildQuality quality) {
    Mesh& mesh = bigMesh();
    RTCScene scene = rtcNewScene(device());
    RTCGeometry geometry = rtcNewGeometry(device(), RTC_GEOMETRY_TYPE_TRIANGLE);
    rtcSetGeometryBuildQuality(geometry, quality);
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                               mesh.triangles.data(), 0, sizeof(math::Vec3u),
                               mesh.triangles.size());
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                               mesh.points.data(), 0, sizeof(float3), mesh.points.size());
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);
    return scene;
}

void IncoherentRaysThroughMeshSurface(benchmark::State& state) {
    Mesh& mesh = bigMesh();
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
BENCHMARK(MeshSceneBuildHighQuality)->Unit(benchmark::kMillisecond)->Iterations(3);

void BareSceneBuildDefaultQuality(benchmark::State& state) {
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
        if (q.hit.geomID != RTC_INVALID_GEOMETRY_ID) found.push_back(q);
    }
    return found;
}

void InteractionAtPerHit(benchmark::State& state) {
    Mesh& mesh = bigMesh();
    mesh.settings.smoothTerminator = true;
    const std::vector<RTCRayHit> found = hits();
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
