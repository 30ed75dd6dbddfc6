// Connections, removal, undo, parenting and cloning in scenes of 10^4 to 10^6 nodes, each per
// operation beside its twin: a fan-in beside as many separate pairs, a chain linked forwards
// beside one linked from its far end, removals, undone creations and copies of one node beside
// the creations themselves, a hierarchy parented from its top beside one parented from its deepest
// level, a clone with dependencies beside building the same chain, and the dependencies of a wide
// parent in order beside the same unordered. None should grow with the scene.
#include <benchmark/benchmark.h>

#include "sdk/api/interfaces/i_input.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/api/interfaces/i_output.h"
#include "sdk/scene/scene.h"

namespace scene_graph_bench {
namespace {

using namespace qm;
using namespace qm::vessa_sdk;
using Scene = RefersTo<interfaces::IScene>;
using qm::vessa_sdk::impl::NodeList;

constexpr int64 kOperations = 1000;

// A scene with a type "link" of one Real input and one Real output, and `count` such nodes.
Scene linkScene(int64 count, NodeList* made = nullptr) {
    Scene scene(impl_createScene());
    auto* type = static_cast<qm::vessa_sdk::impl::Node*>(scene->defineNode("link"));
    type->createInput("in", AttrType_Real);
    type->createOutput("out", AttrType_Real);
    for (int64 i = 0; i < count; ++i) {
        interfaces::INode* node = scene->createNode("link", String(), String());
        if (made) made->push_back(node);
    }
    return scene;
}

interfaces::IInput* in(interfaces::INode* node) {
    return static_cast<qm::vessa_sdk::impl::Node*>(node)->input("in");
}
interfaces::IOutput* out(interfaces::INode* node) {
    return node->output("out");
}

void perOperation(benchmark::State& state, int64 operations) {
    state.counters["per_op"] =
        benchmark::Counter(double(operations), benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

// ---- Connections ----

void BM_GraphConnectFanIn(benchmark::State& state) {
    NodeList nodes;
    Scene scene = linkScene(state.range(0), &nodes);
    for (auto _ : state) {
        for (uint64 i = 1; i < nodes.size(); ++i) in(nodes[i])->connect(out(nodes[0]));
        for (uint64 i = 1; i < nodes.size(); ++i) in(nodes[i])->disconnect();
    }
    perOperation(state, 2 * (state.range(0) - 1));
}
void BM_GraphConnectPairs(benchmark::State& state) {
    NodeList nodes;
    Scene scene = linkScene(state.range(0), &nodes);
    for (auto _ : state) {
        for (uint64 i = 1; i < nodes.size(); i += 2) in(nodes[i])->connect(out(nodes[i - 1]));
        for (uint64 i = 1; i < nodes.size(); i += 2) in(nodes[i])->disconnect();
    }
    perOperation(state, state.range(0) / 2 * 2);
}
BENCHMARK(BM_GraphConnectFanIn)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1);
BENCHMARK(BM_GraphConnectPairs)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1);

// Each node's input takes the previous node's output; `fromFarEnd` links the last pair first.
void linkChain(const NodeList& nodes, bool fromFarEnd) {
    const uint64 count = nodes.size();
    for (uint64 k = 1; k < count; ++k) {
        const uint64 i = fromFarEnd ? count - k : k;
        in(nodes[i])->connect(out(nodes[i - 1]));
    }
}

void chainBenchmark(benchmark::State& state, bool fromFarEnd) {
    NodeList nodes;
    Scene scene = linkScene(state.range(0), &nodes);
    for (auto _ : state) {
        linkChain(nodes, fromFarEnd);
        state.PauseTiming();
        for (interfaces::INode* node : nodes) in(node)->disconnect();
        state.ResumeTiming();
    }
    perOperation(state, state.range(0) - 1);
}
void BM_GraphConnectChainForwards(benchmark::State& state) {
    chainBenchmark(state, false);
}
void BM_GraphConnectChainFromFarEnd(benchmark::State& state) {
    chainBenchmark(state, true);
}
BENCHMARK(BM_GraphConnectChainForwards)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1);
BENCHMARK(BM_GraphConnectChainFromFarEnd)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1);

// ---- Removal and undo ----

// Removes the last nodes made, one by one, from a scene whose nodes are linked in pairs.
void BM_GraphRemoveOneByOne(benchmark::State& state) {
    NodeList nodes;
    Scene scene = linkScene(state.range(0), &nodes);
    for (uint64 i = 1; i < nodes.size(); i += 2) in(nodes[i])->connect(out(nodes[i - 1]));
    for (auto _ : state)
        for (int64 i = 0; i < kOperations; ++i) scene->removeNode(nodes[nodes.size() - 1 - i]);
    perOperation(state, kOperations);
}
void BM_GraphCreateInScene(benchmark::State& state) {
    Scene scene = linkScene(state.range(0));
    for (auto _ : state)
        for (int64 i = 0; i < kOperations; ++i) scene->createNode("link", String(), String());
    perOperation(state, kOperations);
}
// One node copied again and again, beside the creations above.
void BM_GraphCloneOneNode(benchmark::State& state) {
    NodeList nodes;
    Scene scene = linkScene(state.range(0), &nodes);
    for (auto _ : state)
        for (int64 i = 0; i < kOperations; ++i) scene->cloneNode(nodes[0], false, false);
    perOperation(state, kOperations);
}
BENCHMARK(BM_GraphRemoveOneByOne)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1);
BENCHMARK(BM_GraphCreateInScene)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1);
BENCHMARK(BM_GraphCloneOneNode)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1);

void BM_GraphUndoCreations(benchmark::State& state) {
    Scene scene = linkScene(state.range(0));
    scene->enableUndo();
    for (int64 i = 0; i < kOperations; ++i) scene->createNode("link", String(), String());
    for (auto _ : state)
        for (int64 i = 0; i < kOperations; ++i) scene->undo(1);
    perOperation(state, kOperations);
}
void BM_GraphCreateWithUndo(benchmark::State& state) {
    Scene scene = linkScene(state.range(0));
    scene->enableUndo();
    for (auto _ : state)
        for (int64 i = 0; i < kOperations; ++i) scene->createNode("link", String(), String());
    perOperation(state, kOperations);
}
BENCHMARK(BM_GraphUndoCreations)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1);
BENCHMARK(BM_GraphCreateWithUndo)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1);

// ---- Parenting ----

// Groups (a type with a "children" list of nodes), each parented to the one made before it, from
// the top or from the deepest level, or all to the first (a wide parent).
enum class Parenting { ChainFromTop, ChainFromDeepest, Wide };

void parentBenchmark(benchmark::State& state, Parenting shape) {
    Scene scene(impl_createScene());
    auto* type = static_cast<qm::vessa_sdk::impl::Node*>(scene->defineNode("group"));
    type->createArray("children", AttrType_Node);
    NodeList levels;
    for (int64 i = 0; i < state.range(0); ++i)
        levels.push_back(scene->createNode("group", String(), String()));
    const uint64 count = levels.size();
    for (auto _ : state)
        for (uint64 k = 1; k < count; ++k) {
            const uint64 i = shape == Parenting::ChainFromDeepest ? count - k : k;
            interfaces::INode* parent = shape == Parenting::Wide ? levels[0] : levels[i - 1];
            if (!levels[i]->parentTo(parent)) state.SkipWithError("parentTo failed");
        }
    perOperation(state, state.range(0) - 1);
}
void BM_GraphParentChainFromTop(benchmark::State& state) {
    parentBenchmark(state, Parenting::ChainFromTop);
}
void BM_GraphParentChainFromDeepest(benchmark::State& state) {
    parentBenchmark(state, Parenting::ChainFromDeepest);
}
void BM_GraphParentWide(benchmark::State& state) {
    parentBenchmark(state, Parenting::Wide);
}
BENCHMARK(BM_GraphParentChainFromTop)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1);
BENCHMARK(BM_GraphParentChainFromDeepest)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1);
BENCHMARK(BM_GraphParentWide)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1);

// The dependencies of a group above one that holds every other (a render state above a world of
// 10^5 objects) in dependency order, as the render state's preparation asks for them, beside the
// same nodes collected without an order.
void dependenciesBenchmark(benchmark::State& state, bool ordered) {
    Scene scene(impl_createScene());
    auto* type = static_cast<qm::vessa_sdk::impl::Node*>(scene->defineNode("group"));
    type->createArray("children", AttrType_Node);
    NodeList groups;
    for (int64 i = 0; i < state.range(0); ++i)
        groups.push_back(scene->createNode("group", String(), String()));
    for (uint64 k = 2; k < groups.size(); ++k)
        if (!groups[k]->parentTo(groups[1])) return state.SkipWithError("parentTo failed");
    if (!groups[1]->parentTo(groups[0])) return state.SkipWithError("parentTo failed");
    for (auto _ : state) {
        interfaces::INodeIterator* found = groups[0]->dependencies(ordered, false);
        benchmark::DoNotOptimize(found->first());
        found->decRef();
    }
    perOperation(state, state.range(0));
}
void BM_GraphWideDependenciesOrdered(benchmark::State& state) {
    dependenciesBenchmark(state, true);
}
void BM_GraphWideDependenciesUnordered(benchmark::State& state) {
    dependenciesBenchmark(state, false);
}
BENCHMARK(BM_GraphWideDependenciesOrdered)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GraphWideDependenciesUnordered)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// ---- Cloning ----

void BM_GraphCloneChainWithDependencies(benchmark::State& state) {
    NodeList nodes;
    Scene scene = linkScene(state.range(0), &nodes);
    linkChain(nodes, true);
    for (auto _ : state) benchmark::DoNotOptimize(scene->cloneNode(nodes.back(), true, false));
    perOperation(state, state.range(0));
}
void BM_GraphBuildChain(benchmark::State& state) {
    for (auto _ : state) {
        NodeList nodes;
        Scene scene = linkScene(state.range(0), &nodes);
        linkChain(nodes, true);
        state.PauseTiming();
        scene = nullptr;
        state.ResumeTiming();
    }
    perOperation(state, state.range(0));
}
BENCHMARK(BM_GraphCloneChainWithDependencies)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1);
BENCHMARK(BM_GraphBuildChain)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1);

}  // namespace
}  // namespace scene_graph_bench
