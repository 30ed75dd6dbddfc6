// Tangents of a mesh of about a million triangles with two UV channels: the tangent-space
// generator as mesh preprocessing runs it (channels in parallel, corners grouped by position,
// normal and UV), with its working memory kept and made afresh, beside a plain single-threaded
// per-triangle accumulation per vertex of the same tangents, in one run.
#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "corelib/math_types.h"
#include "sdk/prepare/mesh_tangents.h"

namespace mesh_tangents_bench {
namespace {

using qm::math::Vec2f;
using qm::math::Vec3f;
using qm::math::Vec4f;
using qm::math::Vec4u;

// A wavy height field of side × side points as triangles, channel 0 the grid's (u, v) and
// channel 1 the same rotated a quarter turn.
struct TriangleGrid {
    static constexpr uint32_t kSide = 708;  // 2 × 707² = 999,698 triangles
    std::vector<Vec4u> polygons;
    std::vector<Vec3f> points, normals;
    std::vector<Vec2f> uvs;  // two per point

    TriangleGrid() {
        for (uint32_t j = 0; j < kSide; ++j)
            for (uint32_t i = 0; i < kSide; ++i) {
                const float u = float(i) / (kSide - 1), v = float(j) / (kSide - 1);
                points.emplace_back(u, v, 0.05f * std::sin(20 * u) * std::cos(20 * v));
                normals.emplace_back(0.0f, 0.0f, 1.0f);
                uvs.emplace_back(u, v);
                uvs.emplace_back(v, 1 - u);
            }
        for (uint32_t j = 0; j + 1 < kSide; ++j)
            for (uint32_t i = 0; i + 1 < kSide; ++i) {
                const uint32_t a = j * kSide + i;
                polygons.emplace_back(a, a + 1, a + kSide + 1, a + kSide + 1);
                polygons.emplace_back(a, a + kSide + 1, a + kSide, a + kSide);
            }
    }
    qm::vessa_sdk::MeshTangentJob job(std::vector<Vec4f>& tangents) const {
        return {polygons.data(),
                polygons.size(),
                points.data(),
                points.size(),
                normals.data(),
                normals.size(),
                uvs.data(),
                tangents.data(),
                2,
                0};
    }
};

const TriangleGrid& grid() {
    static const TriangleGrid* made = new TriangleGrid;
    return *made;
}

// Channels in parallel, as mesh preprocessing runs them; `keepScratch` keeps each channel's
// working memory across iterations, as the plain twin keeps its sums, else every call pages its
// temporaries in afresh.
void runGenerator(benchmark::State& state, bool keepScratch) {
    const TriangleGrid& mesh = grid();
    std::vector<Vec4f> tangents(mesh.points.size() * 2);
    std::vector<std::unique_ptr<qm::vessa_sdk::TangentSpaceScratch>> scratches(2);
    for (auto _ : state) {
        tbb::parallel_for(
            tbb::blocked_range<uint64_t>(0, 2, 1), [&](const tbb::blocked_range<uint64_t>& range) {
                for (uint64_t c = range.begin(); c != range.end(); ++c) {
                    if (!keepScratch || !scratches[c])
                        scratches[c] = std::make_unique<qm::vessa_sdk::TangentSpaceScratch>();
                    qm::vessa_sdk::MeshTangentJob job = mesh.job(tangents);
                    job.channel = c;
                    benchmark::DoNotOptimize(
                        qm::vessa_sdk::generateMeshTangents(job, *scratches[c]));
                }
            });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(mesh.polygons.size()) * 2);
}

void BM_MeshTangentsGenerator(benchmark::State& state) {
    runGenerator(state, true);
}
BENCHMARK(BM_MeshTangentsGenerator)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MeshTangentsGeneratorFreshScratch(benchmark::State& state) {
    runGenerator(state, false);
}
BENCHMARK(BM_MeshTangentsGeneratorFreshScratch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The textbook method: per triangle dP/du into its three vertices, then Gram–Schmidt per vertex.
void BM_MeshTangentsPlainPerTriangle(benchmark::State& state) {
    const TriangleGrid& mesh = grid();
    std::vector<Vec4f> tangents(mesh.points.size() * 2);
    std::vector<Vec3f> sums(mesh.points.size()), bisums(mesh.points.size());
    for (auto _ : state) {
        for (uint64_t c = 0; c < 2; ++c) {
            std::fill(sums.begin(), sums.end(), Vec3f());
            std::fill(bisums.begin(), bisums.end(), Vec3f());
            for (const Vec4u& p : mesh.polygons) {
                const uint32_t index[3] = {p.x, p.y, p.z};
                const Vec3f e1 = mesh.points[index[1]] - mesh.points[index[0]];
                const Vec3f e2 = mesh.points[index[2]] - mesh.points[index[0]];
                const Vec2f& t0 = mesh.uvs[index[0] * 2 + c];
                const Vec2f& t1 = mesh.uvs[index[1] * 2 + c];
                const Vec2f& t2 = mesh.uvs[index[2] * 2 + c];
                const float du1 = t1.x - t0.x, dv1 = t1.y - t0.y;
                const float du2 = t2.x - t0.x, dv2 = t2.y - t0.y;
                const float r = 1.0f / (du1 * dv2 - du2 * dv1);
                const Vec3f t = (e1 * dv2 - e2 * dv1) * r;
                const Vec3f b = (e2 * du1 - e1 * du2) * r;
                for (const uint32_t v : index) {
                    sums[v] = sums[v] + t;
                    bisums[v] = bisums[v] + b;
                }
            }
            for (uint64_t v = 0; v < sums.size(); ++v) {
                const Vec3f& n = mesh.normals[v];
                Vec3f t = sums[v] - n * Vec3f::dot(n, sums[v]);
                t = Vec3f::normalized(t);
                const float sign = Vec3f::dot(Vec3f::cross(n, t), bisums[v]) < 0 ? -1.0f : 1.0f;
                tangents[v * 2 + c] = Vec4f(t.x, t.y, t.z, sign);
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(mesh.polygons.size()) * 2);
}
BENCHMARK(BM_MeshTangentsPlainPerTriangle)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace mesh_tangents_bench
