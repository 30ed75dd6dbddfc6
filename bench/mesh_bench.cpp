// The mesh optimizer's weld beside a standard weld of the same vertices, and the oriented box
// search beside the Gaussian fit and the axis-aligned box of the same points, in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "corelib/math_types.h"
#include "sdk/api/mesh_tools.h"
#include "sdk/mesh/mesh_optimizer.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"

namespace mesh_bench {
namespace {

namespace impl = qm::vessa_sdk::impl;
using namespace qm::vessa_sdk;  // AttrType_* enumerators

// A triangle mesh of position, normal and one UV per vertex, half of whose vertices repeat
// another one whole.
struct DuplicatedMesh {
    // Floats 0 to 2 are the position, 3 to 5 the normal and 6 to 7 the UV; the channel() calls
    // below rely on this order.
    static constexpr int kFloats = 8;
    std::vector<float> vertices;  // kFloats per vertex
    std::vector<uint32_t> triangles;

    // The fixed seed gives both weld benchmarks the same mesh for the same argument. There are
    // three vertices for every two triangles, so 10000 triangles give 15000 vertices and 120000
    // floats. The count must be at least 1, since the last index is written unconditionally.
    explicit DuplicatedMesh(int64_t triangleCount) {
        std::mt19937 random(1);
        std::uniform_real_distribution<float> unit(-1, 1);
        const auto count = static_cast<uint32_t>(triangleCount * 3 / 2);
        vertices.resize(size_t(count) * kFloats);
        for (uint32_t v = 0; v < count; ++v) {
            float* own = &vertices[size_t(v) * kFloats];
            // Vertex 0 has nothing before it to copy, and the v > 0 test also keeps random() % v
            // from dividing by zero. The source may itself be a copy, so a group of equal vertices
            // can be larger than two. All eight floats are copied bit for bit, so an exact
            // comparison finds the duplicates.
            if (v > 0 && random() % 2)
                std::memcpy(own, &vertices[size_t(random() % v) * kFloats],
                            kFloats * sizeof(float));
            else
                for (int k = 0; k < kFloats; ++k) own[k] = unit(random);
        }
        triangles.resize(size_t(triangleCount) * 3);
        for (uint32_t& index : triangles) index = uint32_t(random() % count);
        // Makes sure the highest vertex is referenced, so the largest index always equals the
        // vertex count minus one, whatever the random draws gave.
        triangles.back() = count - 1;
    }
    // One channel of the vertices, `width` floats from `first`.
    std::vector<float> channel(int first, int width) const {
        std::vector<float> out;
        // Steps from record to record, so channel(6, 2) takes floats 6 and 7, then 14 and 15, and
        // so on. first + width must not exceed kFloats.
        for (size_t v = 0; v < vertices.size(); v += kFloats)
            out.insert(out.end(), &vertices[v + first], &vertices[v + first + width]);
        return out;
    }
};

void setBuffer(qm::vessa_sdk::interfaces::IInputContainer* container, const char* name,
               qm::DataType type, const void* data, size_t count) {
    // The count is in elements of the given type, not in floats or bytes. The const_cast is there
    // because BufRef takes a mutable pointer; callers keep the arrays alive for as long as the
    // node is in use.
    container->createInput(name, AttrType_Buffer)
        ->setBuffer(qm::BufRef{const_cast<void*>(data), type, count, 0, 0, false});
}

// Times optimizeMeshes alone: the node is built anew in each iteration with the clock paused, so
// one pass cannot start from the welded result of the one before.
void BM_WeldMeshOptimizer(benchmark::State& state) {
    const DuplicatedMesh mesh(state.range(0));
    std::vector<qm::math::Vec4u> polygons;
    // The node takes polygons of four indices, so a triangle repeats its last one: (a, b, c)
    // becomes (a, b, c, c).
    for (size_t t = 0; t < mesh.triangles.size(); t += 3)
        polygons.emplace_back(mesh.triangles[t], mesh.triangles[t + 1], mesh.triangles[t + 2],
                              mesh.triangles[t + 2]);
    const std::vector<float> points = mesh.channel(0, 3), normals = mesh.channel(3, 3),
                             uvs = mesh.channel(6, 2);
    const size_t count = points.size() / 3;
    for (auto _ : state) {
        state.PauseTiming();
        auto* node = new impl::Node(nullptr, "mesh", "m");
        setBuffer(node, "polygons", qm::DataType::Vec4u, polygons.data(), polygons.size());
        // The vertex buffers go on an element of the "steps" array, while the polygons sit on the
        // node itself.
        auto* step = static_cast<impl::Input*>(
            static_cast<impl::Input*>(node->createArray("steps", AttrType_Object))
                ->appendElement());
        setBuffer(step, "points", qm::DataType::Pos3f, points.data(), count);
        setBuffer(step, "normals", qm::DataType::Vec3f, normals.data(), count);
        setBuffer(step, "uvs", qm::DataType::Vec2f, uvs.data(), count);
        const NodeVector list{Node(node)};
        state.ResumeTiming();
        benchmark::DoNotOptimize(impl::optimizeMeshes(list));
        state.PauseTiming();
        node->decRef();
        state.ResumeTiming();
    }
    // Items are vertices, not triangles, as in the twin below, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * int64_t(count));
}

// The twin: the whole vertex records sorted with std::sort, merged with std::unique, and the
// triangles renamed.
void BM_WeldSortUnique(benchmark::State& state) {
    const DuplicatedMesh mesh(state.range(0));
    const size_t count = mesh.vertices.size() / DuplicatedMesh::kFloats;
    // The index keeps the vertex's original place, which sorting would otherwise lose and the
    // renaming needs.
    struct Record {
        std::array<float, DuplicatedMesh::kFloats> data;
        uint32_t index;
    };
    for (auto _ : state) {
        // Built inside the timed loop, so gathering the records counts towards the cost, as do the
        // sort, the merge and the renaming.
        std::vector<Record> records(count);
        for (uint32_t v = 0; v < count; ++v) {
            std::memcpy(records[v].data.data(), &mesh.vertices[size_t(v) * DuplicatedMesh::kFloats],
                        sizeof records[v].data);
            records[v].index = v;
        }
        // Compares the eight floats in lexicographic order, which puts equal records side by side.
        // The order within an equal group is left open, and does not matter because its members
        // share one new number.
        std::sort(records.begin(), records.end(),
                  [](const Record& a, const Record& b) { return a.data < b.data; });
        std::vector<uint32_t> renamed(count);
        std::vector<std::array<float, DuplicatedMesh::kFloats>> welded;
        for (size_t k = 0; k < count; ++k) {
            // A record that differs from its predecessor starts a new welded vertex. Sorted
            // records A, A, B give two welded vertices and the new numbers 0, 0, 1. The k == 0
            // test must come first, as there is no record before the first.
            if (k == 0 || records[k].data != records[k - 1].data) welded.push_back(records[k].data);
            renamed[records[k].index] = uint32_t(welded.size() - 1);
        }
        std::vector<uint32_t> triangles(mesh.triangles.size());
        for (size_t i = 0; i < triangles.size(); ++i) triangles[i] = renamed[mesh.triangles[i]];
        benchmark::DoNotOptimize(triangles.data());
        benchmark::DoNotOptimize(welded.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(count));
}

BENCHMARK(BM_WeldMeshOptimizer)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeldSortUnique)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Points of a rotated, sheared blob, as a mesh surface's vertices might be, or (`shell`) of an
// ellipsoid's surface, every one a corner of the hull: the least box's slowest case.
std::vector<float> cloudPoints(int64_t count, bool shell) {
    // A fixed seed, so the three box benchmarks measure the same points for the same arguments.
    std::mt19937 random(2);
    std::normal_distribution<float> normal;
    std::vector<float> points;
    for (int64_t i = 0; i < count; ++i) {
        const float a = normal(random), b = normal(random), c = normal(random);
        if (shell) {
            // Dividing by the length puts the point on the unit sphere, and the factors stretch it
            // to half-axes 3, 2 and 1. For (1, 2, 2) the length is 3 and the point is (1, 1.33,
            // 0.67).
            const float l = std::sqrt(a * a + b * b + c * c);
            points.insert(points.end(), {3 * a / l, 2 * b / l, c / l});
        } else {
            // A linear mix of the three draws without normalizing, so points also fall inside the
            // cloud; (1, 0, 0) gives (3, 0.3, 0.2).
            points.insert(points.end(), {3 * a + b, b + 0.5f * c + 0.3f * a, 0.3f * c + 0.2f * a});
        }
    }
    return points;
}

std::vector<float> cloudPoints(const benchmark::State& state) {
    return cloudPoints(state.range(0), state.range(1) != 0);
}

// Refers to the vector's own storage without copying, so the vector must outlive the buffer and
// keep its size. 384 floats make 128 points.
qm::BufRef pointBuffer(std::vector<float>& points) {
    return qm::BufRef{points.data(), qm::DataType::Pos3f, points.size() / 3, 0, 0, false};
}

// computeObb with its threshold above the count (the least box) and at 0 (the Gaussian fit).
void BM_ObbLeastVolume(benchmark::State& state) {
    std::vector<float> points = cloudPoints(state);
    // This threshold belongs with the 128 points set in obbClouds; raising the point count alone
    // would move the run off the least box.
    for (auto _ : state) benchmark::DoNotOptimize(computeObb(pointBuffer(points), 128));
}

void BM_ObbGaussianFit(benchmark::State& state) {
    std::vector<float> points = cloudPoints(state);
    for (auto _ : state) benchmark::DoNotOptimize(computeObb(pointBuffer(points), 0));
}

void BM_ObbAxisAligned(benchmark::State& state) {
    std::vector<float> points = cloudPoints(state);
    for (auto _ : state) {
        // Starting from the first point instead of from zero keeps the origin out of the box. It
        // needs at least one point.
        qm::math::Aabbf box(qm::math::Vec3f(points[0], points[1], points[2]),
                            qm::math::Vec3f(points[0], points[1], points[2]));
        for (size_t i = 0; i < points.size(); i += 3) {
            box.min = qm::math::Vec3f(std::fmin(box.min.x, points[i]),
                                      std::fmin(box.min.y, points[i + 1]),
                                      std::fmin(box.min.z, points[i + 2]));
            box.max = qm::math::Vec3f(std::fmax(box.max.x, points[i]),
                                      std::fmax(box.max.y, points[i + 1]),
                                      std::fmax(box.max.z, points[i + 2]));
        }
        benchmark::DoNotOptimize(box);
    }
}

// Blob and shell points, 128 of them (the most that get the least box).
void obbClouds(benchmark::internal::Benchmark* b) {
    // The names follow the argument order that cloudPoints reads: range(0) is the point count,
    // range(1) the shell flag.
    b->ArgNames({"points", "shell"})->Args({128, 0})->Args({128, 1})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_ObbLeastVolume)->Apply(obbClouds);
BENCHMARK(BM_ObbGaussianFit)->Apply(obbClouds);
BENCHMARK(BM_ObbAxisAligned)->Apply(obbClouds);

}  // namespace
}  // namespace mesh_bench
