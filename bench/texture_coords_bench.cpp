// What a projected texture pays per shading sample for its coordinates: textureCoords for each
// projection, beside the plain planar arithmetic and the copy of the first UV pair that the
// surface projection amounts to; then an evaluated read of a plug-in texture projected planar,
// beside the same read with projection surface, which skips the coordinates.
#include <benchmark/benchmark.h>

#include "nodes/framework/texture_coords.h"
#include "nodes/xform_math.h"
#include "sdk/testdata/plugins/projected_texture_graph.h"

namespace texture_coords_bench {
namespace {

using namespace qm;
using namespace qm::vessa_sdk;

// A shading point off every axis, on a turned and scaled object with two UV sets.
struct ShadingPoint {
    ShadingPoint() {
        ctx.setLocalPosition(math::Pos3(0.2, 0.3, 0.1));
        ctx.setTangentFrame(math::Mat3d(1, 0, 0, 0, 1, 0, 0.3, 0.5, 0.8));
        ctx.setTransform(math::Mat4(0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1));
        ctx.setBbox(math::Aabb(math::Vec3d(-1, -1, -1), math::Vec3d(1, 1, 1)));
        ctx.setUVs(uvs);
        ctx.setNumUVs(2);
        placement.xform.value = math::Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.1, 0.2, 0, 1);
        placement.mapping = math::toXform(placement.xform.value);
    }
    math::Vec2f uvs[2] = {{0.25f, 0.5f}, {0.75f, 0.5f}};
    EvalCtx ctx;
    nodes::Texture3dPlacement placement;
};

// Argument: the projection code, 0 surface to 6 screen fit.
void BM_TextureCoords(benchmark::State& state) {
    ShadingPoint point;
    point.placement.projectionCode = int32(state.range(0));
    vessa_sdk::impl::TextureCoords coords;
    for (auto _ : state) {
        vessa_sdk::impl::textureCoords(coords, &point.ctx, point.placement);
        benchmark::DoNotOptimize(coords);
    }
}

// The planar projection written out: the point mapped by a translation, then (x + 0.5, 0.5 - y).
void BM_PlainPlanar(benchmark::State& state) {
    ShadingPoint point;
    const math::Mat4& xform = point.placement.xform.value;
    math::Vec2d uv;
    for (auto _ : state) {
        const math::Pos3 p = point.ctx.localPosition();
        benchmark::DoNotOptimize(p);
        uv = math::Vec2d(p.x + xform.m[12] + 0.5, 0.5 - (p.y + xform.m[13]));
        benchmark::DoNotOptimize(uv);
    }
}

// The surface projection's work: the first UV pair, copied.
void BM_SurfaceUVCopy(benchmark::State& state) {
    ShadingPoint point;
    math::Vec2d uv;
    for (auto _ : state) {
        const math::Vec2f* uvs = point.ctx.uvs();
        benchmark::DoNotOptimize(uvs);
        uv = math::Vec2d(uvs[0].x, uvs[0].y);
        benchmark::DoNotOptimize(uv);
    }
}

// One graph per projection for the whole run, never freed, so the plug-in stays loaded.
testing::ProjectedTextureGraph& sharedGraph(const char* projection) {
    return *new testing::ProjectedTextureGraph(VESSA_TEST_NODE_LIBRARY, projection);
}

void evaluatedRead(benchmark::State& state, testing::ProjectedTextureGraph& graph) {
    if (!graph.ok()) {
        state.SkipWithError("the test node library did not load");
        return;
    }
    const interfaces::IInput* input = graph.input();
    EvalCtx& ctx = graph.ctx();
    for (auto _ : state) {
        double value = 0.0;
        input->asReal(value, true, &ctx);
        benchmark::DoNotOptimize(value);
    }
}

void BM_EvaluatedReadPlanarTexture(benchmark::State& state) {
    static testing::ProjectedTextureGraph& graph = sharedGraph("planar");
    evaluatedRead(state, graph);
}

void BM_EvaluatedReadSurfaceTexture(benchmark::State& state) {
    static testing::ProjectedTextureGraph& graph = sharedGraph("surface");
    evaluatedRead(state, graph);
}

BENCHMARK(BM_TextureCoords)->DenseRange(0, 6);
BENCHMARK(BM_PlainPlanar);
BENCHMARK(BM_SurfaceUVCopy);
BENCHMARK(BM_EvaluatedReadPlanarTexture);
BENCHMARK(BM_EvaluatedReadSurfaceTexture);

}  // namespace
}  // namespace texture_coords_bench
