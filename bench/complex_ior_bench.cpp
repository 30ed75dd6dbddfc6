// What the complexIor node costs: complexIorEval of outIorN per call, which hands out a view of
// the n curve, beside reading the same view from the record directly (the target: within 2 times
// it); and complexIorPrep of "brass", which refreshes the bindings, copies both built-in curves
// and takes the mean over visible light (the target: under 20 µs).
#include <benchmark/benchmark.h>

#include "corelib/export.h"
#include "nodes/framework/spectral_records.h"
#include "nodes/spectral/spectral_output.h"
#include "sdk/api/vessa.h"
#include "sdk/values/eval_ctx.h"

QM_C_API bool complexIorEval(qm::vessa_sdk::EvalCtx* ctx, void* out);
QM_C_API bool complexIorPrep(const qm::vessa_sdk::interfaces::INode* node, void* data);

namespace qm::vessa_sdk::complex_ior_bench {
namespace {

// A prepared brass node and a context that evaluates its n curve.
struct BrassNode {
    BrassNode() {
        ok = scene.loadDefs("load-core-nodes-only");
        node = scene.createNode("complexIor", "c");
        ok = ok && node && node.input("type").setString("brass") && node.nodePrep();
        if (ok) ctx = EvalCtx::make(node.output("outIorN").impl());
    }
    const nodes::ComplexIorInfo& record() const {
        return *static_cast<const nodes::ComplexIorInfo*>(node.data());
    }

    Scene scene;
    Node node;
    EvalCtx ctx;
    bool ok = false;
};

void BM_ComplexIorEvalIorN(benchmark::State& state) {
    BrassNode brass;
    if (!brass.ok) return state.SkipWithError("no complexIor node");
    BufRef curve;
    for (auto _ : state) {
        complexIorEval(&brass.ctx, &curve);
        benchmark::DoNotOptimize(curve);
    }
    if (curve.count == 0) state.SkipWithError("the node handed out no curve");
}
BENCHMARK(BM_ComplexIorEvalIorN);

// The twin: the same view taken from the record, the record hidden from the compiler as the
// node's is.
void BM_ComplexIorRecordViewDirectly(benchmark::State& state) {
    BrassNode brass;
    if (!brass.ok) return state.SkipWithError("no complexIor node");
    const nodes::ComplexIorInfo* record = &brass.record();
    BufRef curve;
    for (auto _ : state) {
        benchmark::DoNotOptimize(record);
        curve = nodes::curveBuffer(record->iorN);
        benchmark::DoNotOptimize(curve);
    }
}
BENCHMARK(BM_ComplexIorRecordViewDirectly);

void BM_ComplexIorPrepOfBrass(benchmark::State& state) {
    BrassNode brass;
    if (!brass.ok) return state.SkipWithError("no complexIor node");
    bool prepared = true;
    for (auto _ : state) {
        prepared &= complexIorPrep(brass.node.impl(), brass.node.data());
        benchmark::DoNotOptimize(brass.node.data());
    }
    if (!prepared || brass.record().iorN.empty()) state.SkipWithError("the node prepared no curve");
}
BENCHMARK(BM_ComplexIorPrepOfBrass);

}  // namespace
}  // namespace qm::vessa_sdk::complex_ior_bench
