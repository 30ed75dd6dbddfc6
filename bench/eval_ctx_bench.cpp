// What a node pays per shading sample to point the caller's context elsewhere and back: an
// EvalScope on the output it evaluates, a DataScope on its record and setInput on the input it
// reads. Beside it, the same fields saved, written and restored in a plain struct: the floor any
// context change stands on.
#include <benchmark/benchmark.h>

#include "sdk/testdata/plugins/evaluation_graph.h"

namespace eval_ctx_bench {
namespace {

using namespace qm;
using namespace qm::vessa_sdk;
using vessa_sdk::testing::EvaluationGraph;

void BM_EvalScopeDataScopeSetInput(benchmark::State& state) {
    EvaluationGraph& g = vessa_sdk::testing::sharedEvaluationGraph(VESSA_TEST_NODE_LIBRARY);
    if (!g.ok()) {
        state.SkipWithError("the test node library did not load");
        return;
    }
    const interfaces::IInput* input = g.input(AttrType_Real);
    const interfaces::IOutput* output = input->output();
    EvalCtx ctx = g.ctx();
    int record = 0;
    for (auto _ : state) {
        EvalCtx::EvalScope scope(&ctx, output);
        EvalCtx::DataScope data(&ctx, &record);
        ctx.setInput(input);
        benchmark::DoNotOptimize(ctx.data());
        benchmark::ClobberMemory();
    }
}

struct PlainFields {
    const void* input = nullptr;
    const void* output = nullptr;
    const void* data = nullptr;
};

void BM_PlainFieldAssignment(benchmark::State& state) {
    PlainFields fields;
    int record = 0, node = 0;
    const void* output = &node;
    for (auto _ : state) {
        const PlainFields saved = fields;
        fields.output = output;
        fields.data = &record;
        fields.input = &fields;
        benchmark::DoNotOptimize(&fields);
        benchmark::ClobberMemory();
        fields = saved;
    }
}

BENCHMARK(BM_EvalScopeDataScopeSetInput);
BENCHMARK(BM_PlainFieldAssignment);

}  // namespace
}  // namespace eval_ctx_bench
