// What the texture nodes' Eval costs per shading sample: texformEval and the texture base's Eval,
// called as the node model calls them, for nodes that read the context's first UV set; beside
// that plain read of the set, widened and wrapped as the base receives it. The pattern nodes'
// Eval likewise: checkerEval, and noiseEval with 8 octaves beside one simplexNoise3d call, the
// noise it sums once per octave, and beside the noise node the cellular ones: voronoiEval (3D
// closest) and flakesEval (3D, outNormal). And fileTextureEval on a 4K float image, bilinear and
// B-spline, beside the image library's own bilinear lookup of the same image at the same points
// (ImageBuf::interppixel), and bumpMapEval of outNormal (three bilinear lookups of the same
// image) beside the one lookup of fileTextureEval. And colorBlendEval with 8 layers beside the same
// node with one.
#include <OpenImageIO/imagebuf.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/sampling/simplex_noise.h"
#include "corelib/export.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/api/vessa.h"
#include "sdk/colour/image_writers.h"
#include "sdk/values/eval_ctx.h"

QM_C_API bool textureEval(qm::vessa_sdk::EvalCtx* ctx, void* out);
QM_C_API bool texformEval(qm::vessa_sdk::EvalCtx* ctx, void* out);
QM_C_API bool texture3dEval(qm::vessa_sdk::EvalCtx* ctx, void* out);
QM_C_API bool checkerEval(qm::vessa_sdk::EvalCtx* ctx, void* out);
QM_C_API bool noiseEval(qm::vessa_sdk::EvalCtx* ctx, void* out);
QM_C_API bool fileTextureEval(qm::vessa_sdk::EvalCtx* ctx, void* out);
QM_C_API bool voronoiEval(qm::vessa_sdk::EvalCtx* ctx, void* out);
QM_C_API bool flakesEval(qm::vessa_sdk::EvalCtx* ctx, void* out);
QM_C_API bool colorBlendEval(qm::vessa_sdk::EvalCtx* ctx, void* out);
QM_C_API bool bumpMapEval(qm::vessa_sdk::EvalCtx* ctx, void* out);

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

// Target: under 20 ns a call. The hard pattern at a point that moves across cells.
void BM_CheckerEval(benchmark::State& state) {
    EvaluatedNode checker("checker");
    if (!checker.prepare("outColor")) return state.SkipWithError("no checker node");
    math::Rgba color;
    for (auto _ : state) {
        checkerEval(&checker.ctx, &color);
        benchmark::DoNotOptimize(color);
        checker.uvs[0].x += 0.37f;
    }
    if (!(color.r == 0.2 || color.r == 0.8)) state.SkipWithError("the node gave no cell colour");
}
BENCHMARK(BM_CheckerEval);

// The checker's twin: its base, which reads the same projected coordinate and answers the same
// outputs.
void BM_Texture3dEval(benchmark::State& state) {
    EvaluatedNode texture("texture3d");
    if (!texture.prepare("outColor")) return state.SkipWithError("no texture3d node");
    math::Rgba color;
    for (auto _ : state) {
        texture3dEval(&texture.ctx, &color);
        benchmark::DoNotOptimize(color);
        texture.uvs[0].x += 0.37f;
    }
    if (!(color.r >= 0.0 && color.r < 1.0)) state.SkipWithError("the node read no coordinate");
}
BENCHMARK(BM_Texture3dEval);

// Evaluates a prepared 3D pattern node at a point that moves by `step` (cells of a unit or so at
// the defaults) in world space; its last value in `value`.
template <class Value>
void evaluateAlongAPath(benchmark::State& state, EvaluatedNode& pattern,
                        bool (*eval)(EvalCtx*, void*), double step, Value& value) {
    math::Pos3 p(11.0, 23.0, 37.0);
    for (auto _ : state) {
        pattern.ctx.setLocalPosition(p);
        eval(&pattern.ctx, &value);
        benchmark::DoNotOptimize(value);
        p.x += 0.37 * step;
        p.y += 0.11 * step;
        p.z -= 0.23 * step;
    }
}

// Target: within 10 times BM_SimplexNoise3dOnce. Eight octaves in world space at a point that
// moves as the twin's does.
void BM_NoiseEval(benchmark::State& state) {
    EvaluatedNode noise("noise");
    noise.node.input("octaves") = uint64{8};
    noise.node.input("persistence") = 0.5;
    noise.node.input("space") = "world";
    if (!noise.prepare("outValue")) return state.SkipWithError("no noise node");
    double value = 0.0;
    evaluateAlongAPath(state, noise, noiseEval, 1.0, value);
    if (!std::isfinite(value)) state.SkipWithError("the node gave no value");
}
BENCHMARK(BM_NoiseEval);

// The twin: one octave's noise alone.
void BM_SimplexNoise3dOnce(benchmark::State& state) {
    float x = 11.0f, y = 23.0f, z = 37.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vessa::simplexNoise3d(x * 20.0f, y * 20.0f, z * 20.0f));
        x += 0.37f;
        y += 0.11f;
        z -= 0.23f;
    }
}
BENCHMARK(BM_SimplexNoise3dOnce);

// Target: within 3 times BM_NoiseEval. The closest distance over 27 cells, along the noise's
// path.
void BM_VoronoiEval(benchmark::State& state) {
    EvaluatedNode voronoi("voronoi");
    voronoi.node.input("space") = "world";
    if (!voronoi.prepare("outValue")) return state.SkipWithError("no voronoi node");
    double value = 0.0;
    evaluateAlongAPath(state, voronoi, voronoiEval, 1.0, value);
    if (!(value >= 0.0)) state.SkipWithError("the node gave no distance");
}
BENCHMARK(BM_VoronoiEval);

// Target: within 5 times BM_NoiseEval. The 3D flake search over 27 cells and the tilt of the
// winner, read through outNormal, at the defaults' 10000 cells per unit: the path's steps are
// shrunk to cross about as many cells per call as the noise's.
void BM_FlakesEval(benchmark::State& state) {
    EvaluatedNode flakes("flakes");
    flakes.node.input("space") = "world";
    if (!flakes.prepare("outNormal")) return state.SkipWithError("no flakes node");
    math::Vec3 normal;
    evaluateAlongAPath(state, flakes, flakesEval, 1e-4, normal);
    if (!std::isfinite(normal.z)) state.SkipWithError("the node gave no normal");
}
BENCHMARK(BM_FlakesEval);

// A blend of `layers` layers in a mix of modes, every layer's own code path taken (the modes of
// one kernel, an exact test, a division and a square root); the bottom one only gives the start.
void colorBlendEvalOf(benchmark::State& state, int layers) {
    EvaluatedNode blend("colorBlend");
    const char* modes[] = {"normal",    "multiply",   "screen",     "overlay",
                           "softLight", "colorDodge", "vividLight", "average"};
    for (int i = 0; i < layers; ++i) {
        Input element = blend.node.input("colors").appendElement();
        element.input("color") = math::Rgba(0.1 * i + 0.05, 0.6, 0.9 - 0.1 * i, 0.9);
        element.input("opacity") = 0.8;
        element.input("blendMode") = modes[i % 8];
    }
    if (!blend.prepare("outColor")) return state.SkipWithError("no colorBlend node");
    math::Rgba color;
    for (auto _ : state) {
        colorBlendEval(&blend.ctx, &color);
        benchmark::DoNotOptimize(color);
    }
    if (!(color.a == 1.0)) state.SkipWithError("the node gave no composite");
}

// Target: within 8 times the one-layer twin below.
void BM_ColorBlendEval8Layers(benchmark::State& state) {
    colorBlendEvalOf(state, 9);
}
BENCHMARK(BM_ColorBlendEval8Layers);

// The twin: one layer blended onto the bottom one.
void BM_ColorBlendEval1Layer(benchmark::State& state) {
    colorBlendEvalOf(state, 2);
}
BENCHMARK(BM_ColorBlendEval1Layer);

constexpr size_t kPoints = 4096;

// The file benchmarks take the image's rows as their argument, 16:9: 2160 (4K) for the figure,
// 216 for the benchmark smoke run, which leaves 2160-row sizes out (writing and loading the 4K
// file took most of its time for these).
void imageRows(benchmark::internal::Benchmark* bench) {
    bench->Arg(2160)->Arg(216);
}

math::Vec2u imageSize(const benchmark::State& state) {
    const auto rows = uint32(state.range(0));
    return {rows / 9 * 16, rows};
}

// A float RGB file of noise of that size, written once per run; empty when it cannot be written.
const std::string& noiseImage(math::Vec2u size) {
    static const qm::testing::TempFolder folder;
    static std::map<uint32, std::string> paths;
    const auto [at, added] = paths.try_emplace(size.y);
    if (!added) return at->second;
    std::vector<math::Rgbf> pixels(size_t(size.x) * size.y);
    std::mt19937 random(4096);
    std::uniform_real_distribution<float> value(0, 1);
    for (math::Rgbf& p : pixels) p = {value(random), value(random), value(random)};
    const std::string file = folder / ("noise" + std::to_string(size.y) + ".exr");
    if (vessa::saveImageRgbFloat(String(file.c_str()), pixels.data(), size, "")) at->second = file;
    return at->second;
}

// Shading points spread over the image, the same for every benchmark of the run.
const std::vector<math::Vec2f>& points() {
    static const std::vector<math::Vec2f> uvs = [] {
        std::vector<math::Vec2f> list(kPoints);
        std::mt19937 random(17);
        std::uniform_real_distribution<float> value(0, 1);
        for (math::Vec2f& uv : list) uv = math::Vec2f(value(random), value(random));
        return list;
    }();
    return uvs;
}

void fileTextureEvalOn4k(benchmark::State& state, const char* interpolation) {
    const std::string& path = noiseImage(imageSize(state));
    if (path.empty()) return state.SkipWithError("the image file cannot be written");
    EvaluatedNode texture("fileTexture");
    texture.node.setPath(String(path.c_str()));
    texture.node.input("interpolation") = interpolation;
    if (!texture.prepare("outColor")) return state.SkipWithError("no fileTexture node");
    const std::vector<math::Vec2f>& uvs = points();
    math::Rgba color;
    size_t i = 0;
    for (auto _ : state) {
        texture.uvs[0] = uvs[i++ % kPoints];
        fileTextureEval(&texture.ctx, &color);
        benchmark::DoNotOptimize(color);
    }
    if (!(color.a == 1.0)) state.SkipWithError("the node read no texel");
}

void BM_FileTextureEvalBilinear4k(benchmark::State& state) {
    fileTextureEvalOn4k(state, "bilinear");
}
BENCHMARK(BM_FileTextureEvalBilinear4k)->Apply(imageRows);

void BM_FileTextureEvalBSpline4k(benchmark::State& state) {
    fileTextureEvalOn4k(state, "bicubic");
}
BENCHMARK(BM_FileTextureEvalBSpline4k)->Apply(imageRows);

// The height of the same image, read bilinearly three times for the slopes: the twin is one
// bilinear fileTextureEval.
void BM_BumpMapEvalOutNormal4k(benchmark::State& state) {
    const std::string& path = noiseImage(imageSize(state));
    if (path.empty()) return state.SkipWithError("the image file cannot be written");
    EvaluatedNode bump("bumpMap");
    bump.node.setPath(String(path.c_str()));
    bump.node.input("interpolation") = "bilinear";
    bump.node.input("tangentFrame") = math::Mat3(1, 0, 0, 0, 1, 0, 0, 0, 1);
    if (!bump.prepare("outNormal")) return state.SkipWithError("no bumpMap node");
    const std::vector<math::Vec2f>& uvs = points();
    math::Vec3 normal;
    size_t i = 0;
    for (auto _ : state) {
        bump.uvs[0] = uvs[i++ % kPoints];
        bumpMapEval(&bump.ctx, &normal);
        benchmark::DoNotOptimize(normal);
    }
    if (!(normal.z == 0.5)) state.SkipWithError("the node gave no bump vector");
}
BENCHMARK(BM_BumpMapEvalOutNormal4k)->Apply(imageRows);

// The twin: the image library's bilinear lookup of the same image, read into memory, at the same
// points in pixel coordinates.
void BM_ImageBufInterppixel4k(benchmark::State& state) {
    const math::Vec2u size = imageSize(state);
    const std::string& path = noiseImage(size);
    if (path.empty()) return state.SkipWithError("the image file cannot be written");
    OIIO::ImageBuf image(path);
    if (!image.read(0, 0, true, OIIO::TypeDesc::FLOAT))
        return state.SkipWithError("the image library cannot read the file");
    const std::vector<math::Vec2f>& uvs = points();
    float pixel[3];
    size_t i = 0;
    for (auto _ : state) {
        const math::Vec2f& uv = uvs[i++ % kPoints];
        image.interppixel(uv.x * float(size.x), uv.y * float(size.y), pixel,
                          OIIO::ImageBuf::WrapPeriodic);
        benchmark::DoNotOptimize(pixel);
    }
}
BENCHMARK(BM_ImageBufInterppixel4k)->Apply(imageRows);

}  // namespace
}  // namespace qm::vessa_sdk::texture_nodes_bench
