// What the texture nodes' Eval costs per shading sample: texformEval and the texture base's Eval,
// called as the node model calls them, for nodes that read the context's first UV set; beside
// that plain read of the set, widened and wrapped as the base receives it.
#include <benchmark/benchmark.h>

#include <cmath>

#include "corelib/export.h"
#include "sdk/api/vessa.h"
#include "sdk/values/eval_ctx.h"

QM_C_API bool textureEval(qm::vessa_sdk::EvalCtx* ctx, void* out);
QM_C_API bool texformEval(qm::vessa_sdk::EvalCtx* ctx, void* out);

namespace qm::vessa_sdk::texture_nodes_bench {
namespace {

// A node of `type` and, once prepared, a context at a shading point with sixteen UV sets that
// evaluates one of its outputs.
struct EvaluatedNode {
    explicit EvaluatedNode(const char* type) {
        ok = scene.loadDefs("load-core-nodes-only");
        node = scene.createNode(type, "n");
        for (int i = 0; i < 16; ++i) uvs[i] = math::Vec2f(1.3f + float(i), -0.4f);
    }
    bool prepare(const char* output) {
        ok = ok && node.nodePrep();
        ctx = EvalCtx::make(node.output(output).impl());
        ctx.setUVs(uvs);
        ctx.setNumUVs(16);
        return ok;
    }

    Scene scene;
    Node node;
    math::Vec2f uvs[16];
    EvalCtx ctx;
    bool ok = false;
};

void BM_TextureEval(benchmark::State& state) {
    EvaluatedNode texture("texture");
    if (!texture.prepare("outColor")) return state.SkipWithError("no texture node");
    math::Rgba color;
    for (auto _ : state) {
        textureEval(&texture.ctx, &color);
        benchmark::DoNotOptimize(color);
    }
    if (std::abs(color.r - 0.3) > 1e-6) state.SkipWithError("the node read another coordinate");
}
BENCHMARK(BM_TextureEval);

// Repeat, rotation, mirror and stagger: every step of the standard convention.
void BM_TexformEval(benchmark::State& state) {
    EvaluatedNode texform("texform");
    texform.node.input("repeat") = math::Vec2(2.0, 3.0);
    texform.node.input("rotate") = 30.0;
    texform.node.input("mirrorU") = true;
    texform.node.input("stagger") = true;
    if (!texform.prepare("outUV")) return state.SkipWithError("no texform node");
    math::Vec2 uv;
    for (auto _ : state) {
        texformEval(&texform.ctx, &uv);
        benchmark::DoNotOptimize(uv);
    }
    if (!(uv.x >= 0.0 && uv.x < 1.0)) state.SkipWithError("the node gave no wrapped coordinate");
}
BENCHMARK(BM_TexformEval);

// The twin: the context's first set read, widened and wrapped into [0, 1).
void BM_ContextUVRead(benchmark::State& state) {
    math::Vec2f uvs[16];
    for (int i = 0; i < 16; ++i) uvs[i] = math::Vec2f(1.3f + float(i), -0.4f);
    EvalCtx ctx;
    ctx.setUVs(uvs);
    ctx.setNumUVs(16);
    math::Vec2 uv;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ctx);
        const math::Vec2f& set = ctx.uvs()[0];
        uv = math::Vec2(set.x - std::floor(double(set.x)), set.y - std::floor(double(set.y)));
        benchmark::DoNotOptimize(uv);
    }
}
BENCHMARK(BM_ContextUVRead);

}  // namespace
}  // namespace qm::vessa_sdk::texture_nodes_bench
