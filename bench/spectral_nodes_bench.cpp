// What the spectral nodes' Eval costs per shading sample: temperatureEval of outColor, which
// reads the temperature and runs the colour fit at every call, beside a bare temperatureToRgba
// call at the same temperature (the target: within 1.5 times it); and temperatureEval of
// outSpectrum, which only hands out a view of the curve of Prep (the target: under 20 ns).
#include <benchmark/benchmark.h>

#include "corelib/export.h"
#include "nodes/framework/colour_adjust.h"
#include "sdk/api/vessa.h"
#include "sdk/values/eval_ctx.h"

QM_C_API bool temperatureEval(qm::vessa_sdk::EvalCtx* ctx, void* out);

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

}  // namespace
}  // namespace qm::vessa_sdk::spectral_nodes_bench
