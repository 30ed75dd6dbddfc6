// What the spectral nodes' Eval costs per shading sample: temperatureEval of outColor, which
// reads the temperature and runs the colour fit at every call, beside a bare temperatureToRgba
// call at the same temperature (the target: within 1.5 times it); and temperatureEval of
// outSpectrum, which only hands out a view of the curve of Prep (the target: under 20 ns). And
// spdPrep of the default lamp, which refreshes the bindings and looks the lamp up, beside the
// lookup alone (the target: within 1.5 times it).
#include <benchmark/benchmark.h>

#include "corelib/export.h"
#include "nodes/framework/colour_adjust.h"
#include "nodes/framework/node_info.h"
#include "nodes/framework/spectral_records.h"
#include "nodes/spectral/lamp_spectra.h"
#include "sdk/api/vessa.h"
#include "sdk/values/eval_ctx.h"

QM_C_API bool temperatureEval(qm::vessa_sdk::EvalCtx* ctx, void* out);
QM_C_API bool spdPrep(const qm::vessa_sdk::interfaces::INode* node, void* data);

namespace qm::vessa_sdk::spectral_nodes_bench {
namespace {

constexpr double kKelvins = 3200;

// A prepared temperature node at kKelvins and a context that evaluates one of its outputs.
struct TemperatureNode {
    explicit TemperatureNode(const char* output) {
        ok = scene.loadDefs("load-core-nodes-only");
        node = scene.createNode("temperature", "t");
        ok = ok && node && node.input("value").setReal(kKelvins) && node.nodePrep();
        if (ok) ctx = EvalCtx::make(node.output(output).impl());
    }

    Scene scene;
    Node node;
    EvalCtx ctx;
    bool ok = false;
};

void BM_TemperatureEvalColour(benchmark::State& state) {
    TemperatureNode temperature("outColor");
    if (!temperature.ok) return state.SkipWithError("no temperature node");
    math::Rgba colour;
    for (auto _ : state) {
        temperatureEval(&temperature.ctx, &colour);
        benchmark::DoNotOptimize(colour);
    }
    math::Rgba expected;
    if (colour != nodes::temperatureToRgba(expected, uint16(kKelvins)))
        state.SkipWithError("the node computed another colour");
}
BENCHMARK(BM_TemperatureEvalColour);

// The fit alone, its temperature hidden from the compiler as the node's is.
void BM_TemperatureToRgba(benchmark::State& state) {
    uint16 kelvins = uint16(kKelvins);
    math::Rgba colour;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kelvins);
        nodes::temperatureToRgba(colour, kelvins);
        benchmark::DoNotOptimize(colour);
    }
}
BENCHMARK(BM_TemperatureToRgba);

void BM_TemperatureEvalSpectrum(benchmark::State& state) {
    TemperatureNode temperature("outSpectrum");
    if (!temperature.ok) return state.SkipWithError("no temperature node");
    BufRef curve;
    for (auto _ : state) {
        temperatureEval(&temperature.ctx, &curve);
        benchmark::DoNotOptimize(curve);
    }
    if (curve.count != 401) state.SkipWithError("the node handed out another curve");
}
BENCHMARK(BM_TemperatureEvalSpectrum);

// A prepared spd node of the default lamp.
struct SpdLamp {
    SpdLamp() {
        ok = scene.loadDefs("load-core-nodes-only");
        node = scene.createNode("spd", "lamp");
        ok = ok && node && node.nodePrep();
    }

    Scene scene;
    Node node;
    bool ok = false;
};

void BM_SpdPrepOfTheDefaultLamp(benchmark::State& state) {
    SpdLamp lamp;
    if (!lamp.ok) return state.SkipWithError("no spd node");
    bool prepared = true;
    for (auto _ : state) {
        prepared &= spdPrep(lamp.node.impl(), lamp.node.data());
        benchmark::DoNotOptimize(lamp.node.data());
    }
    BufRef curve;
    if (!prepared || !lamp.node.output("outSpectrum").impl()->asBuffer(curve, nullptr) ||
        curve.count != 101)
        state.SkipWithError("the node prepared another curve");
}
BENCHMARK(BM_SpdPrepOfTheDefaultLamp);

// The framework's part of that Prep: the refresh of the texture base's and the node's bindings.
void BM_SpdBindingRefreshAlone(benchmark::State& state) {
    SpdLamp lamp;
    if (!lamp.ok) return state.SkipWithError("no spd node");
    bool refreshed = true;
    for (auto _ : state) {
        refreshed &= nodes::getNodeInfo<nodes::SpdInfo>(lamp.node.impl(), lamp.node.data());
        benchmark::DoNotOptimize(lamp.node.data());
    }
    if (!refreshed) state.SkipWithError("the bindings failed to refresh");
}
BENCHMARK(BM_SpdBindingRefreshAlone);

void BM_LampSpdPresetOfTheDefaultLamp(benchmark::State& state) {
    const String name("HmiCompact125W_Spot");
    for (auto _ : state) {
        nodes::Spectrum curve = nodes::lampSpdPreset(name);
        benchmark::DoNotOptimize(curve.data());
    }
}
BENCHMARK(BM_LampSpdPresetOfTheDefaultLamp);

}  // namespace
}  // namespace qm::vessa_sdk::spectral_nodes_bench
