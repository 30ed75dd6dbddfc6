// Handle copies and node vectors beside std::shared_ptr and std::vector<std::shared_ptr> in one
// run: a handle copy is one atomic increment and its release one atomic decrement, as a
// shared_ptr's are; NodeVector iterates like a vector of shared pointers.
//
// NodeVector appends stay slower than their twin: each is a call into the library, and growth
// copies the element handles into the new block (an increment each, and a decrement each as the
// old block goes) where std::vector moves its shared pointers without touching the counts.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "sdk/api/handle_vectors.h"
#include "sdk/api/node_handle.h"
#include "sdk/model/node.h"

namespace handles_bench {
namespace {

using qm::vessa_sdk::Node;
using qm::vessa_sdk::NodeVector;

// A handle that owns a real node alone (the creator's reference is dropped).
Node makeNode() {
    auto* made = new qm::vessa_sdk::impl::Node();
    Node node(made);
    made->decRef();
    return node;
}

void HandleCopyAndRelease(benchmark::State& state) {
    const Node node = makeNode();
    for (auto _ : state) {
        Node copy(node);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(HandleCopyAndRelease);

void SharedPtrCopyAndRelease(benchmark::State& state) {
    const auto node = std::make_shared<int>(0);
    for (auto _ : state) {
        std::shared_ptr<int> copy(node);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(SharedPtrCopyAndRelease);

void NodeVectorAppend(benchmark::State& state) {
    const Node node = makeNode();
    for (auto _ : state) {
        NodeVector nodes;
        for (int64_t i = 0; i < state.range(0); ++i) nodes.push_back(node);
        benchmark::DoNotOptimize(nodes.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(NodeVectorAppend)->Range(8, 1 << 14);

void SharedPtrVectorAppend(benchmark::State& state) {
    const auto node = std::make_shared<int>(0);
    for (auto _ : state) {
        std::vector<std::shared_ptr<int>> nodes;
        for (int64_t i = 0; i < state.range(0); ++i) nodes.push_back(node);
        benchmark::DoNotOptimize(nodes.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SharedPtrVectorAppend)->Range(8, 1 << 14);

void NodeVectorIterate(benchmark::State& state) {
    const NodeVector nodes(uint64_t(state.range(0)), makeNode());
    for (auto _ : state) {
        int64_t present = 0;
        for (const Node& node : nodes) present += node ? 1 : 0;
        benchmark::DoNotOptimize(present);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(NodeVectorIterate)->Range(8, 1 << 14);

void SharedPtrVectorIterate(benchmark::State& state) {
    const std::vector<std::shared_ptr<int>> nodes(size_t(state.range(0)), std::make_shared<int>(0));
    for (auto _ : state) {
        int64_t present = 0;
        for (const auto& node : nodes) present += node ? 1 : 0;
        benchmark::DoNotOptimize(present);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SharedPtrVectorIterate)->Range(8, 1 << 14);

}  // namespace
}  // namespace handles_bench
