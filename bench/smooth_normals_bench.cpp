// Smooth normals of a UV sphere of 1,000,000 triangles whose seam vertices are split, in the
// mode that weighs by angle and area: the modifier's position table (buckets lying one after
// another in one array) beside a standard unordered_map keyed on the exact position that sums the
// same weighted face normals. Both start from nothing in every iteration, as the modifier does
// for each mesh.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "nodes/geometry/position_hash.h"
#include "nodes/geometry/smooth_normals.h"
#include "nodes/testing/mesh_test_support.h"
#include "nodes/testing/position_map_normals_test_support.h"

namespace smooth_normals_bench {
namespace {

using qm::math::Vec3f;
using qm::vessa_sdk::nodes::NormalWeights;

// 2 x 1000 x (501 - 1) triangles.
const qm::vessa_sdk::testing::MeshBuffers& sphere() {
    static const auto* mesh =
        new qm::vessa_sdk::testing::MeshBuffers(qm::vessa_sdk::testing::uvSphere(1000, 501));
    return *mesh;
}

constexpr NormalWeights kAngleAndArea{true, true};

std::vector<Vec3f> positionTableNormals() {
    const auto& mesh = sphere();
    std::vector<Vec3f> normals(mesh.points.size());
    qm::vessa_sdk::nodes::SmoothNormalsWork work;
    qm::vessa_sdk::nodes::smoothVertexNormals(
        mesh.triangles, mesh.points, kAngleAndArea,
        qm::vessa_sdk::nodes::positionTableSize(mesh.points.size()), normals, work);
    return normals;
}

std::vector<Vec3f> unorderedMapNormals() {
    const auto& mesh = sphere();
    std::vector<Vec3f> normals(mesh.points.size());
    qm::vessa_sdk::testing::positionMapNormals(mesh.triangles, mesh.points, kAngleAndArea, normals);
    return normals;
}

template <std::vector<Vec3f> (*smooth)()>
void run(benchmark::State& state) {
    // The two must agree bit for bit, or the figures compare different work.
    const std::vector<Vec3f> mine = positionTableNormals(), standard = unorderedMapNormals();
    if (std::memcmp(mine.data(), standard.data(), mine.size() * sizeof(Vec3f)) != 0) {
        state.SkipWithError("the two ways give different normals");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(smooth());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(sphere().triangles.size()));
}

void BM_SmoothNormals_PositionTable(benchmark::State& state) {
    run<positionTableNormals>(state);
}
void BM_SmoothNormals_UnorderedMapTwin(benchmark::State& state) {
    run<unorderedMapNormals>(state);
}

BENCHMARK(BM_SmoothNormals_PositionTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothNormals_UnorderedMapTwin)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace smooth_normals_bench
