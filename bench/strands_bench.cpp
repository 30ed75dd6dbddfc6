// Scattering a million grass roots over a mesh and growing a million blades from them, each
// beside a plain loop that fills the same arrays from std::uniform_real_distribution: the cost of
// the placement and the blade shapes over the cost of merely writing that much random data.
#include <benchmark/benchmark.h>

#include <random>

#include "core/camera/grass.h"
#include "core/shapes/mesh.h"
#include "core/testing/strand_test_support.h"

namespace qm::vessa::strands_bench {
namespace {

constexpr uint32 kCells = 100;
constexpr uint64 kPoints = 1000000;

// A unit square of 100 x 100 quads with vertex normals and one UV channel.
const Mesh& field() {
    static Mesh* mesh = [] {
        auto* m = new Mesh;
        const uint32 n = kCells + 1;
        m->points.create(n * n);
        m->normals.create(n * n);
        m->uvs.create(n * n);
        m->quads.create(kCells * kCells);
        for (uint32 i = 0; i < n; ++i)
            for (uint32 j = 0; j < n; ++j) {
                const float x = float(j) / kCells, y = float(i) / kCells;
                m->points[i * n + j] = float3(x, y, 0);
                m->normals[i * n + j] = float3(0, 0, 1);
                m->uvs[i * n + j] = float2(x, y);
            }
        for (uint32 i = 0; i < kCells; ++i)
            for (uint32 j = 0; j < kCells; ++j) {
                const uint32 a = i * n + j;
                m->quads[i * kCells + j] = math::Vec4u(a, a + 1, a + n + 1, a + n);
            }
        return m;
    }();
    return *mesh;
}

// A grass node of the node's defaults asking for a million blades over the unit square.
struct GrassNode {
    GrassNode() {
        handle = testing::makeInputsNode(node);
        node->set("density", double(kPoints));
        node->set("maxBlades", 1e9);
        testing::setGrassDefaults(*node);
        node->text("mapping", "area");
    }
    testing::InputsNode* node = nullptr;
    vessa_sdk::Node handle;
};

struct Roots {
    Vector<float3> positions;
    Vector<Frame> frames;
    Vector<float2> uvs;
};

void BM_ScatterElements(benchmark::State& state) {
    const GrassNode grass;
    const vessa_sdk::Input density = grass.handle.input("density");
    const vessa_sdk::Input maximum = grass.handle.input("maxBlades");
    Roots roots;
    for (auto _ : state) {
        field().scatterElements(roots.positions, roots.frames, roots.uvs, density, maximum);
        benchmark::DoNotOptimize(roots.positions.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * roots.positions.size()));
}
BENCHMARK(BM_ScatterElements)->Unit(benchmark::kMillisecond);

// The twin: the same three arrays filled with uniform random numbers.
void BM_ScatterElementsUniformFill(benchmark::State& state) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(0, 1);
    Roots roots;
    for (auto _ : state) {
        roots.positions.create(kPoints);
        roots.frames.create(kPoints);
        roots.uvs.create(16 * kPoints);
        for (uint64 i = 0; i < kPoints; ++i) {
            roots.positions[i] = float3(uniform(random), uniform(random), 0);
            roots.frames[i] = {float3(0, 0, 1), float3(uniform(random), 0, 0),
                               float3(0, uniform(random), 0)};
            for (uint64 c = 0; c < 16; ++c)
                roots.uvs[16 * i + c] = float2(uniform(random), uniform(random));
        }
        benchmark::DoNotOptimize(roots.positions.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kPoints));
}
BENCHMARK(BM_ScatterElementsUniformFill)->Unit(benchmark::kMillisecond);

void BM_GrassCreateOrUpdate(benchmark::State& state) {
    const GrassNode node;
    Roots roots;
    field().scatterElements(roots.positions, roots.frames, roots.uvs, node.handle.input("density"),
                            node.handle.input("maxBlades"));
    Grass grass;
    for (auto _ : state) {
        grass.createOrUpdate(vessa_sdk::Path(), node.handle, roots.positions, roots.frames,
                             roots.uvs);
        benchmark::DoNotOptimize(grass.controlPoints.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * roots.positions.size()));
}
BENCHMARK(BM_GrassCreateOrUpdate)->Unit(benchmark::kMillisecond);

// The twin: four random control points and a start index per root into arrays of that size.
void BM_GrassUniformFill(benchmark::State& state) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(0, 1);
    Vector<uint32> starts;
    Vector<float4> points;
    Vector<float2> curveUvs;
    for (auto _ : state) {
        starts.create(kPoints);
        points.create(4 * kPoints);
        curveUvs.create(kPoints);
        for (uint64 i = 0; i < kPoints; ++i) {
            starts[i] = uint32(4 * i);
            for (uint64 k = 0; k < 4; ++k)
                points[4 * i + k] =
                    float4(uniform(random), uniform(random), uniform(random), uniform(random));
            curveUvs[i] = float2(uniform(random), uniform(random));
        }
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kPoints));
}
BENCHMARK(BM_GrassUniformFill)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm::vessa::strands_bench
