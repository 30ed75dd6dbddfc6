// Evaluated input reads, which run per shading sample on every render thread: a read through a
// connection into a node library's Eval (asReal, asVec3 and asRgba of a Real output), beside the
// two floors it is made of, a plain virtual call and a direct call of the Eval function with a
// ready context. The gap is the price of the input, the output and the conversion. Beside them,
// the read that node code makes of its bindings: a constant one against a plain field read, and a
// connected one, which costs one evaluated read.
#include <benchmark/benchmark.h>

#include "nodes/framework/node_info.h"
#include "sdk/testdata/plugins/evaluation_graph.h"

namespace evaluation_bench {
namespace {

using namespace qm;
using namespace qm::vessa_sdk;
using vessa_sdk::testing::EvaluationGraph;

EvaluationGraph& graph() {
    return vessa_sdk::testing::sharedEvaluationGraph(VESSA_TEST_NODE_LIBRARY);
}

template <class T, bool (interfaces::IInput::*read)(T&, bool, EvalCtx*) const>
void evaluatedRead(benchmark::State& state, AttrType kind) {
    EvaluationGraph& g = graph();
    if (!g.ok()) {
        state.SkipWithError("the test node library did not load");
        return;
    }
    const interfaces::IInput* input = g.input(kind);
    EvalCtx ctx = g.ctx();
    for (auto _ : state) {
        T value{};
        benchmark::DoNotOptimize((input->*read)(value, true, &ctx));
        benchmark::DoNotOptimize(value);
    }
}

void BM_EvaluatedAsReal(benchmark::State& state) {
    evaluatedRead<double, &interfaces::IInput::asReal>(state, AttrType_Real);
}
void BM_EvaluatedAsVec3(benchmark::State& state) {
    evaluatedRead<math::Vec3, &interfaces::IInput::asVec3>(state, AttrType_Vec3);
}
void BM_EvaluatedAsRgba(benchmark::State& state) {
    evaluatedRead<math::Rgba, &interfaces::IInput::asRgba>(state, AttrType_Rgba);
}

// The floor of any read through an interface.
struct Answer {
    virtual ~Answer() = default;
    virtual double value() const = 0;
};
struct Half : Answer {
    double value() const override { return 0.5; }
};

void BM_PlainVirtualCall(benchmark::State& state) {
    Half half;
    const Answer* answer = &half;
    for (auto _ : state) {
        benchmark::DoNotOptimize(answer);
        benchmark::DoNotOptimize(answer->value());
    }
}

// The floor of an evaluation: the library's Eval with the context already pointing at the
// output and its node's record.
void BM_DirectEvalCall(benchmark::State& state) {
    EvaluationGraph& g = graph();
    const NodeEvalFn eval = g.ok() ? g.source()->nodeEvalFn() : nullptr;
    if (!eval) {
        state.SkipWithError("the test node library did not load");
        return;
    }
    EvalCtx ctx = EvalCtx::make(g.source()->output(String("out")));
    for (auto _ : state) {
        double value = 0.0;
        benchmark::DoNotOptimize(eval(&ctx, &value));
        benchmark::DoNotOptimize(value);
    }
}

// The Eval read of a binding: prepared from the graph's Real input, which is connected; a
// constant binding reads the value its Prep cached.
void bindingRead(benchmark::State& state, bool connected) {
    EvaluationGraph& g = graph();
    if (!g.ok()) {
        state.SkipWithError("the test node library did not load");
        return;
    }
    nodes::InputInfo<double> binding(nodes::bindingName<"Real">());
    binding.input = g.input(AttrType_Real);
    if (!nodes::refreshInput(binding)) {
        state.SkipWithError("the binding did not prepare");
        return;
    }
    binding.constant = !connected;
    EvalCtx ctx = g.ctx();
    const nodes::InputInfo<double>* read = &binding;
    for (auto _ : state) {
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(read->current(&ctx));
    }
}
void BM_BindingReadConstant(benchmark::State& state) {
    bindingRead(state, false);
}
void BM_BindingReadConnected(benchmark::State& state) {
    bindingRead(state, true);
}

// The floor of a constant binding: a double read through a pointer.
void BM_PlainFieldRead(benchmark::State& state) {
    const double field = 0.5;
    const double* read = &field;
    for (auto _ : state) {
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(*read);
    }
}

BENCHMARK(BM_EvaluatedAsReal);
BENCHMARK(BM_EvaluatedAsVec3);
BENCHMARK(BM_EvaluatedAsRgba);
BENCHMARK(BM_PlainVirtualCall);
BENCHMARK(BM_DirectEvalCall);
BENCHMARK(BM_BindingReadConstant);
BENCHMARK(BM_BindingReadConnected);
BENCHMARK(BM_PlainFieldRead);

}  // namespace
}  // namespace evaluation_bench
