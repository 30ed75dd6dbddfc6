// Rays against a rounded box through its callback beside the same box (unrounded) as twelve of
// the kernel's own triangles, and the marched fractal on a 512 x 512 view.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/shapes/bevel_box_surface.h"
#include "core/shapes/fractal.h"
#include "core/testing/shape_test_support.h"

namespace qm::vessa::box_fractal_bench {
namespace {

constexpr int kRays = 4096;

// Rays from a sphere of radius 3 about the box towards random points of it.
std::vector<RTCRayHit> raysAtBox() {
    std::mt19937 random(3);
    std::normal_distribution<float> gauss;
    std::uniform_real_distribution<float> inside(-0.6f, 0.6f);
    std::vector<RTCRayHit> rays;
    for (int k = 0; k < kRays; ++k) {
        const float3 from = float3::normalized({gauss(random), gauss(random), gauss(random)}) * 3;
        const float3 to(inside(random), inside(random), inside(random));
        rays.push_back(testing::ShapeWorld::query(from, float3::normalized(to - from)));
    }
    return rays;
}

void traceAll(benchmark::State& state, RTCScene scene, const std::vector<RTCRayHit>& rays) {
    int64_t hits = 0;
    for (auto _ : state)
        for (RTCRayHit query : rays) {
            intersect1(scene, query);
            hits += !testing::missed(query);
        }
    const int64_t count = state.iterations() * int64_t(rays.size());
    state.SetItemsProcessed(count);
    state.counters["hit share"] = double(hits) / double(count);
}

void BevelBoxThroughOurCallback(benchmark::State& state) {
    testing::ShapeWorld world;
    BevelBoxSurface box;
    box.setBox(1, 1, 1, 0.1f, false, 0);
    world.place(box, testing::placement(1, 1, 1, 0, 0, 0));
    traceAll(state, world.scene(), raysAtBox());
}
BENCHMARK(BevelBoxThroughOurCallback);

// The twin: the unit box as twelve built-in triangles, at the top level (no instance).
void BoxAsTwelveTriangles(benchmark::State& state) {
    RTCDevice device = rtcNewDevice(nullptr);
    RTCScene scene = rtcNewScene(device);
    RTCGeometry mesh = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vertex = static_cast<float*>(
        rtcSetNewGeometryBuffer(mesh, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 12, 8));
    for (int v = 0; v < 8; ++v) {
        vertex[3 * v] = v & 1 ? 0.5f : -0.5f;
        vertex[3 * v + 1] = v & 2 ? 0.5f : -0.5f;
        vertex[3 * v + 2] = v & 4 ? 0.5f : -0.5f;
    }
    const unsigned faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6},
                                   {0, 1, 4}, {1, 5, 4}, {2, 6, 3}, {3, 6, 7},
                                   {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    auto* index = static_cast<unsigned*>(
        rtcSetNewGeometryBuffer(mesh, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 12, 12));
    std::copy(&faces[0][0], &faces[0][0] + 36, index);
    rtcCommitGeometry(mesh);
    rtcAttachGeometry(scene, mesh);
    rtcReleaseGeometry(mesh);
    rtcCommitScene(scene);
    traceAll(state, scene, raysAtBox());
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
}
BENCHMARK(BoxAsTwelveTriangles);

// A 512 x 512 pinhole view of the whole set.
void FractalView512(benchmark::State& state) {
    testing::ShapeWorld world;
    FractalSurface fractal;
    fractal.update(vessa_sdk::Node());
    world.place(fractal, testing::placement(1, 1, 1, 0, 0, 0));
    constexpr int kSide = 512;
    std::vector<RTCRayHit> rays;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const float3 d((x + 0.5f) / kSide - 0.5f, (y + 0.5f) / kSide - 0.5f, 1);
            rays.push_back(testing::ShapeWorld::query({0, 0, -4}, float3::normalized(d)));
        }
    traceAll(state, world.scene(), rays);
}
BENCHMARK(FractalView512)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace qm::vessa::box_fractal_bench
