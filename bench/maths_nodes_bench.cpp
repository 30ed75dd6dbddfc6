// An evaluated read of a scalarOp node's output beside the same sum computed inline.
#include <benchmark/benchmark.h>

#include "sdk/api/vessa.h"

namespace qm::vessa_sdk::maths_nodes_bench {
namespace {

void BM_ScalarOpEvaluatedRead(benchmark::State& state) {
    Scene scene;
    // SkipWithError only marks the run as failed and does not leave the function, so the return is
    // needed.
    if (!scene.loadDefs("load-core-nodes-only")) {
        state.SkipWithError("no built-in definitions");
        return;
    }
    Node node = scene.createNode("scalarOp", "op");
    node.input("valueA") = 1.5;
    node.input("valueB") = 2.25;
    node.nodePrep();
    Output output = node.output("outValue");
    // Made once before the loop, so the timing covers the read through asReal and not the setup of
    // its context.
    EvalCtx ctx = EvalCtx::make(output.impl());
    double sum = 0.0;
    for (auto _ : state) {
        output.impl()->asReal(sum, &ctx);
        benchmark::DoNotOptimize(sum);
    }
    // 1.5, 2.25 and 3.75 are exact in binary, so the sum can be tested without a tolerance.
    if (sum != 3.75) state.SkipWithError("the node computed another sum");
}
BENCHMARK(BM_ScalarOpEvaluatedRead);

void BM_ScalarOpInline(benchmark::State& state) {
    double a = 1.5, b = 2.25;
    for (auto _ : state) {
        // Hides both operands from the optimizer in every pass; otherwise a + b could be folded to
        // a constant.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        double sum = a + b;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ScalarOpInline);

}  // namespace
}  // namespace qm::vessa_sdk::maths_nodes_bench
