// A node's lookups of its own inputs by name, index and path, beside their twin: the same search
// through the node's outputs, whose list is a plain vector. Lookups read the input list without
// a lock, beside appends on other threads; the twin shows what that costs a lookup on one thread.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"

namespace node_input_lookup_bench {
namespace {

using qm::int64;
using qm::String;
using qm::uint64;
using namespace qm::vessa_sdk;  // AttrType_* enumerators

// A node with `count` inputs and as many outputs, named alike ("value0", "value1", ...), and
// the names in the order the loop asks for them (every position in turn).
struct LookupNode {
    impl::Node* node = new impl::Node(nullptr, "T", "n");
    std::vector<String> names;

    explicit LookupNode(int64 count) {
        for (int64 i = 0; i < count; ++i) {
            names.emplace_back(("value" + std::to_string(i)).c_str());
            node->createInput(names.back(), AttrType_Real);
            node->createOutput(names.back(), AttrType_Real);
        }
    }
    ~LookupNode() { node->decRef(); }
};

template <class Lookup>
void lookupLoop(benchmark::State& state, Lookup lookup) {
    LookupNode subject(state.range(0));
    uint64 next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup(*subject.node, subject.names[next], next));
        next = next + 1 == subject.names.size() ? 0 : next + 1;
    }
}

void BM_NodeInputByName(benchmark::State& state) {
    lookupLoop(state,
               [](impl::Node& n, const String& name, uint64) { return n.inputByName(name); });
}
void BM_NodeOutputByName(benchmark::State& state) {
    lookupLoop(state,
               [](impl::Node& n, const String& name, uint64) { return n.outputByName(name); });
}
void BM_NodeHasInput(benchmark::State& state) {
    lookupLoop(state, [](impl::Node& n, const String& name, uint64) {
        return n.hasInput(name, AttrType_Real);
    });
}
void BM_NodeHasOutput(benchmark::State& state) {
    lookupLoop(state, [](impl::Node& n, const String& name, uint64) {
        return n.hasOutput(name, AttrType_Real);
    });
}
void BM_NodeInputByIndex(benchmark::State& state) {
    lookupLoop(state,
               [](impl::Node& n, const String&, uint64 index) { return n.inputByIndex(index); });
}
void BM_NodeOutputByIndex(benchmark::State& state) {
    lookupLoop(state,
               [](impl::Node& n, const String&, uint64 index) { return n.outputByIndex(index); });
}
void BM_NodeFindInput(benchmark::State& state) {
    lookupLoop(state, [](impl::Node& n, const String& name, uint64) { return n.findInput(name); });
}
void BM_NodeFindOutput(benchmark::State& state) {
    lookupLoop(state, [](impl::Node& n, const String& name, uint64) { return n.findOutput(name); });
}

BENCHMARK(BM_NodeInputByName)->Arg(8)->Arg(64);
BENCHMARK(BM_NodeOutputByName)->Arg(8)->Arg(64);
BENCHMARK(BM_NodeHasInput)->Arg(8)->Arg(64);
BENCHMARK(BM_NodeHasOutput)->Arg(8)->Arg(64);
BENCHMARK(BM_NodeInputByIndex)->Arg(8)->Arg(64);
BENCHMARK(BM_NodeOutputByIndex)->Arg(8)->Arg(64);
BENCHMARK(BM_NodeFindInput)->Arg(8)->Arg(64);
BENCHMARK(BM_NodeFindOutput)->Arg(8)->Arg(64);

}  // namespace
}  // namespace node_input_lookup_bench
