// Rays against 10^4 placed spheres: through our sphere callback beside the kernel's built-in
// sphere points on the same rays and the same instances, and the interaction at a hit.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/shapes/sphere_surface.h"
#include "core/testing/shape_test_support.h"

namespace qm::vessa::shapes_bench {
namespace {

// Matches the 100 by 100 grid of sphereAt; more spheres would add rows beyond y = 49.5, outside
// the square the rays start over.
constexpr int kSpheres = 10000;
constexpr int kRays = 4096;

// Column i % 100 and row i / 100 give centres one unit apart, with z cycling through 0 to 4. For i
// = 123 that is x = -26.5, y = -48.5, z = 861 % 5 = 1.
math::Mat4d sphereAt(int i) {
    return testing::placement(0.4, 0.4, 0.4, (i % 100) - 49.5, (i / 100) - 49.5, (i * 7) % 5);
}

// The fixed seed gives both tracing benchmarks the same rays. They start at z = 20, above every
// sphere, and lean slightly off the vertical.
std::vector<RTCRayHit> raysDown() {
    std::mt19937 random(1);
    std::uniform_real_distribution<float> across(-50, 50);
    std::vector<RTCRayHit> rays;
    for (int k = 0; k < kRays; ++k)
        rays.push_back(
            testing::ShapeWorld::query({across(random), across(random), 20}, {0.01f, 0.02f, -1}));
    return rays;
}

void traceAll(benchmark::State& state, RTCScene scene) {
    const std::vector<RTCRayHit> rays = raysDown();
    int64_t hits = 0;
    for (auto _ : state)
        for (RTCRayHit query : rays) {
            intersect1(scene, query);
            hits += !testing::missed(query);
        }
    state.SetItemsProcessed(state.iterations() * kRays);
    state.counters["hit share"] = double(hits) / double(state.iterations() * kRays);
}

void SpheresThroughOurCallback(benchmark::State& state) {
    testing::ShapeWorld world;
    SphereSurface sphere;
    sphere.setRadius(1);
    for (int i = 0; i < kSpheres; ++i) world.place(sphere, sphereAt(i), false);
    world.commit();
    traceAll(state, world.scene());
}
BENCHMARK(SpheresThroughOurCallback);

// The twin: one built-in sphere point, placed by the same instances.
void SpheresThroughBuiltInSpherePoints(benchmark::State& state) {
    testing::ShapeWorld world;
    RTCScene unit = rtcNewScene(world.device());
    RTCGeometry point = rtcNewGeometry(world.device(), RTC_GEOMETRY_TYPE_SPHERE_POINT);
    // One vertex of four floats, hence the 16-byte stride: the centre, then the radius.
    auto* vertex = static_cast<float*>(
        rtcSetNewGeometryBuffer(point, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT4, 16, 1));
    vertex[0] = vertex[1] = vertex[2] = 0;
    vertex[3] = 1;
    rtcCommitGeometry(point);
    rtcAttachGeometry(unit, point);
    // The scene keeps its own reference to an attached geometry, so only the local handle is given
    // up here.
    rtcReleaseGeometry(point);
    // The instanced scene has to be committed before the top-level scene that refers to it.
    rtcCommitScene(unit);
    RTCScene top = rtcNewScene(world.device());
    for (int i = 0; i < kSpheres; ++i) {
        RTCGeometry instance = rtcNewGeometry(world.device(), RTC_GEOMETRY_TYPE_INSTANCE);
        rtcSetGeometryInstancedScene(instance, unit);
        const math::Mat4d m = sphereAt(i);
        float columns[16];
        // Transposes row-major into column-major order: m.m[3], the x translation, lands in
        // columns[12].
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) columns[4 * c + r] = float(m.m[4 * r + c]);
        rtcSetGeometryTransform(instance, 0, RTC_FORMAT_FLOAT4X4_COLUMN_MAJOR, columns);
        rtcCommitGeometry(instance);
        rtcAttachGeometry(top, instance);
        rtcReleaseGeometry(instance);
    }
    rtcCommitScene(top);
    traceAll(state, top);
    // These scenes were created here, not by world, so they are released here while its device
    // still exists.
    rtcReleaseScene(top);
    rtcReleaseScene(unit);
}
BENCHMARK(SpheresThroughBuiltInSpherePoints);

// The shading point of one hit: the cost the callback's hit hands on to shading.
void SphereInteractionPerHit(benchmark::State& state) {
    testing::ShapeWorld world;
    SphereSurface sphere;
    sphere.setRadius(1);
    const Instance& instance = world.place(sphere, testing::placement(2, 1, 1, 0, 0, 0));
    // Traced once outside the loop, so that only interactionAt is timed.
    const RTCRayHit query = world.trace({0.3f, 0.2f, 5}, {0, 0, -1});
    for (auto _ : state) {
        float3 local;
        SurfaceHit hit;
        Frame frame;
        float2 uvs[16];
        benchmark::DoNotOptimize(sphere.interactionAt(local, hit, frame, uvs, query, instance));
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SphereInteractionPerHit);

}  // namespace
}  // namespace qm::vessa::shapes_bench
