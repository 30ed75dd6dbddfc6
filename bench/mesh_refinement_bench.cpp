// The mesh update's refinement steps on large meshes, each beside its peer in the same run.
//
// Smoothing: a UV sphere of 1,000,000 triangles whose seam vertices are split, smoothed by the
// mesh (normal sets per position, vertices split at hard edges) beside the smooth-normals
// modifier on the same triangles (one normal per position, nothing split).
//
// Subdivision: a 100,000-quad grid refined to level 2 by the mesh (welding, face-varying UVs,
// seam splitting, the output arrays) beside OpenSubdiv's own refinement and vertex interpolation
// alone, which shows the mesh's overhead; that includes OpenSubdiv refining the UV channel as
// face-varying data, which the twin leaves out.
#include <benchmark/benchmark.h>
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/shapes/mesh.h"
#include "nodes/geometry/position_hash.h"
#include "nodes/geometry/smooth_normals.h"
#include "nodes/testing/mesh_test_support.h"

namespace mesh_refinement_bench {
namespace {

using namespace qm;
using namespace OpenSubdiv;
using vessa::float2;
using vessa::float3;

// 2 x 1000 x (501 - 1) triangles.
const vessa_sdk::testing::MeshBuffers& sphere() {
    static const auto* mesh =
        new vessa_sdk::testing::MeshBuffers(vessa_sdk::testing::uvSphere(1000, 501));
    return *mesh;
}

template <class T>
void copyInto(vessa::Vector<T>& array, const std::vector<T>& values) {
    if (!array.create(values.size())) return;
    std::copy(values.begin(), values.end(), array.data());
}

void BM_MeshSmoothNormals_Sphere1MTriangles(benchmark::State& state) {
    const auto& mesh = sphere();
    const float angle = 0.6981317f + 1e-4f;
    for (auto _ : state) {
        vessa::Mesh surface;
        copyInto(surface.points, mesh.points);
        copyInto(surface.quads, mesh.polygons);
        if (!surface.updateSmoothNormals(angle)) state.SkipWithError("smoothing failed");
        benchmark::DoNotOptimize(surface.normals.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(mesh.triangles.size()));
}

void BM_MeshSmoothNormals_ModifierTwin(benchmark::State& state) {
    const auto& mesh = sphere();
    for (auto _ : state) {
        std::vector<math::Vec3f> normals(mesh.points.size());
        vessa_sdk::nodes::SmoothNormalsWork work;
        vessa_sdk::nodes::smoothVertexNormals(
            mesh.triangles, mesh.points, vessa_sdk::nodes::NormalWeights{true, false},
            vessa_sdk::nodes::positionTableSize(mesh.points.size()), normals, work);
        benchmark::DoNotOptimize(normals.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(mesh.triangles.size()));
}

BENCHMARK(BM_MeshSmoothNormals_Sphere1MTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshSmoothNormals_ModifierTwin)->Unit(benchmark::kMillisecond);

// A flat grid of side x side quads with one UV channel.
struct Grid {
    std::vector<float3> points;
    std::vector<float2> uvs;
    std::vector<math::Vec4u> quads;
};

const Grid& grid() {
    static const Grid* made = [] {
        auto* g = new Grid;
        const uint32 side = 316;  // 99,856 quads
        for (uint32 y = 0; y <= side; ++y)
            for (uint32 x = 0; x <= side; ++x) {
                g->points.emplace_back(float(x), float(y), float((x * 7 + y * 3) % 5) * 0.1f);
                g->uvs.emplace_back(float(x) / side, float(y) / side);
            }
        for (uint32 y = 0; y < side; ++y)
            for (uint32 x = 0; x < side; ++x) {
                const uint32 a = y * (side + 1) + x;
                g->quads.emplace_back(a, a + 1, a + side + 2, a + side + 1);
            }
        return g;
    }();
    return *made;
}

void BM_MeshSubdivide_Grid100kQuadsLevel2(benchmark::State& state) {
    const Grid& g = grid();
    for (auto _ : state) {
        vessa::Mesh mesh;
        copyInto(mesh.points, g.points);
        copyInto(mesh.uvs, g.uvs);
        copyInto(mesh.quads, g.quads);
        mesh.settings.subdivide = true;
        mesh.settings.subdivisionLevel = 2;
        mesh.settings.maxMemory = 4096;
        bool normals = false;
        if (!mesh.subdivide(false, normals)) state.SkipWithError("subdivision failed");
        benchmark::DoNotOptimize(mesh.points.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(g.quads.size()));
}

struct Position {
    float v[3];
    void Clear(void* = nullptr) { v[0] = v[1] = v[2] = 0; }
    void AddWithWeight(const Position& p, float w) {
        for (int i = 0; i < 3; ++i) v[i] += p.v[i] * w;
    }
};

void BM_MeshSubdivide_OpenSubdivAloneTwin(benchmark::State& state) {
    const Grid& g = grid();
    std::vector<int> sides(g.quads.size(), 4), corners;
    for (const math::Vec4u& q : g.quads)
        corners.insert(corners.end(), {int(q.x), int(q.y), int(q.z), int(q.w)});
    for (auto _ : state) {
        Far::TopologyDescriptor descriptor;
        descriptor.numVertices = int(g.points.size());
        descriptor.numFaces = int(g.quads.size());
        descriptor.numVertsPerFace = sides.data();
        descriptor.vertIndicesPerFace = corners.data();
        using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
        std::unique_ptr<Far::TopologyRefiner> refiner(Factory::Create(descriptor));
        refiner->RefineUniform(Far::TopologyRefiner::UniformOptions(2));
        std::vector<Position> vertices(size_t(refiner->GetNumVerticesTotal()));
        for (size_t i = 0; i < g.points.size(); ++i)
            vertices[i] = {{g.points[i].x, g.points[i].y, g.points[i].z}};
        const Far::PrimvarRefiner primvars(*refiner);
        Position* source = vertices.data();
        for (int level = 1; level <= 2; ++level) {
            Position* target = source + refiner->GetLevel(level - 1).GetNumVertices();
            primvars.Interpolate(level, source, target);
            source = target;
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(g.quads.size()));
}

BENCHMARK(BM_MeshSubdivide_Grid100kQuadsLevel2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshSubdivide_OpenSubdivAloneTwin)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mesh_refinement_bench
