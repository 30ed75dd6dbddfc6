// Evaluated reads through the public handles beside the interface calls they wrap, on the same
// graph and context: the gap is what the handle adds to a read per shading sample (it should be
// a null test and a copy of the result, no allocation, lock or log).
#include <benchmark/benchmark.h>

#include "sdk/api/input_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/testdata/plugins/evaluation_graph.h"

namespace node_handles_bench {
namespace {

using namespace qm;
using namespace qm::vessa_sdk;
using vessa_sdk::testing::EvaluationGraph;

EvaluationGraph& graph() {
    return vessa_sdk::testing::sharedEvaluationGraph(VESSA_TEST_NODE_LIBRARY);
}

// Runs `read` with the graph's Real input and a copy of its context, or skips without a graph.
template <class Read>
void readLoop(benchmark::State& state, Read read) {
    EvaluationGraph& g = graph();
    if (!g.ok()) {
        state.SkipWithError("the test node library did not load");
        return;
    }
    interfaces::IInput* input = g.input(AttrType_Real);
    EvalCtx ctx = g.ctx();
    for (auto _ : state) benchmark::DoNotOptimize(read(input, ctx));
}

void BM_InputAsRealThroughHandle(benchmark::State& state) {
    readLoop(state, [handle = Input()](interfaces::IInput* input, EvalCtx& ctx) mutable {
        if (handle.isNull()) handle = input;
        return handle.asReal(true, &ctx);
    });
}
void BM_InputAsRealThroughInterface(benchmark::State& state) {
    readLoop(state, [](interfaces::IInput* input, EvalCtx& ctx) {
        double value = 0.0;
        return input->asReal(value, true, &ctx) ? value : 0.0;
    });
}

void BM_OutputAsRealThroughHandle(benchmark::State& state) {
    readLoop(state, [handle = Output()](interfaces::IInput* input, EvalCtx& ctx) mutable {
        if (handle.isNull()) handle = input->output();
        return handle.asReal(&ctx);
    });
}
void BM_OutputAsRealThroughInterface(benchmark::State& state) {
    readLoop(state, [output = (interfaces::IOutput*)nullptr](interfaces::IInput* input,
                                                             EvalCtx& ctx) mutable {
        if (!output) output = input->output();
        double value = 0.0;
        return output->asReal(value, &ctx) ? value : 0.0;
    });
}

BENCHMARK(BM_InputAsRealThroughHandle);
BENCHMARK(BM_InputAsRealThroughInterface);
BENCHMARK(BM_OutputAsRealThroughHandle);
BENCHMARK(BM_OutputAsRealThroughInterface);

}  // namespace
}  // namespace node_handles_bench
