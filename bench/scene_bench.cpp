// Node creation and lookup on scenes of 10^4 to 10^6 nodes. Each figure stands beside its twin:
// an automatically named node beside one under a fresh given name (the gap is the naming rule,
// which must not grow with the number of nodes of the type), both beside the insert of a small
// record into a standard hash map of as many names; findNode beside the same lookup in a
// standard hash map of the same names (the gap is the scene's lock and table); the heap bytes of
// a node of a type with only "name" beside those of a map entry with its record.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "sdk/scene/scene.h"
#include "sdk/values/block_pool.h"
#include "sdk/values/page_memory.h"

namespace scene_bench {
namespace {

using namespace qm;
using namespace qm::vessa_sdk;

// A scene holding `count` nodes of the type "mesh", named mesh, mesh0, mesh1, ...
RefersTo<interfaces::IScene> meshScene(int64 count) {
    RefersTo<interfaces::IScene> scene(impl_createScene());
    for (int64 i = 0; i < count; ++i) scene->createNode("mesh", String(), String());
    return scene;
}

void BM_SceneCreateNodeAutoNamed(benchmark::State& state) {
    RefersTo<interfaces::IScene> scene = meshScene(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(scene->createNode("mesh", String(), String()));
}
void BM_SceneCreateNodeGivenName(benchmark::State& state) {
    RefersTo<interfaces::IScene> scene = meshScene(state.range(0));
    uint64 next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const String name = String("given") + String(next++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(scene->createNode("mesh", name, String()));
    }
}
// The twin of creation: a record under a fresh name in a standard hash map of as many names.
struct NodeRecord {
    std::string type;
    std::vector<std::string> inputs;
};
void BM_StdMapInsertRecord(benchmark::State& state) {
    std::unordered_map<std::string, NodeRecord> names;
    for (int64 i = 0; i < state.range(0); ++i)
        names.emplace("mesh" + std::to_string(i), NodeRecord{"mesh", {"name"}});
    uint64 next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string name = "given" + std::to_string(next++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(names.emplace(std::move(name), NodeRecord{"mesh", {"name"}}));
    }
}
BENCHMARK(BM_SceneCreateNodeAutoNamed)->RangeMultiplier(10)->Range(10000, 1000000);
BENCHMARK(BM_SceneCreateNodeGivenName)->RangeMultiplier(10)->Range(10000, 1000000);
BENCHMARK(BM_StdMapInsertRecord)->RangeMultiplier(10)->Range(10000, 1000000);

// Heap bytes per node of a type with only "name", beside the bytes per entry of the twin map;
// the scene's nodes and inputs come from pools beside the heap, its name table's large arrays
// from pages, and the allocator maps its own large blocks apart from its heap.
uint64 heapBytes() {
    const auto heap = mallinfo2();
    return uint64(heap.uordblks + heap.hblkhd) + vessa_sdk::impl::pooledBytesInUse() +
           vessa_sdk::impl::PageBlock::bytesHeld();
}
void BM_SceneBytesPerEmptyNode(benchmark::State& state) {
    for (auto _ : state) {
        const uint64 before = heapBytes();
        RefersTo<interfaces::IScene> scene = meshScene(state.range(0));
        state.counters["bytes_per_node"] = double(heapBytes() - before) / double(state.range(0));
    }
}
void BM_StdMapBytesPerRecord(benchmark::State& state) {
    for (auto _ : state) {
        const uint64 before = heapBytes();
        std::unordered_map<std::string, NodeRecord> names;
        for (int64 i = 0; i < state.range(0); ++i)
            names.emplace("mesh" + std::to_string(i), NodeRecord{"mesh", {"name"}});
        state.counters["bytes_per_node"] = double(heapBytes() - before) / double(state.range(0));
    }
}
BENCHMARK(BM_SceneBytesPerEmptyNode)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1);
BENCHMARK(BM_StdMapBytesPerRecord)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1);

void BM_SceneFindNode(benchmark::State& state) {
    const int64 count = state.range(0);
    RefersTo<interfaces::IScene> scene = meshScene(count);
    const String name = String("mesh") + String(uint64(count / 2));
    for (auto _ : state) benchmark::DoNotOptimize(scene->findNode(name));
}
void BM_StdMapFindNode(benchmark::State& state) {
    const int64 count = state.range(0);
    std::unordered_map<std::string, int64> names;
    names.emplace("mesh", 0);
    for (int64 i = 1; i < count; ++i) names.emplace("mesh" + std::to_string(i - 1), i);
    const std::string name = "mesh" + std::to_string(count / 2);
    for (auto _ : state) benchmark::DoNotOptimize(names.find(name));
}
BENCHMARK(BM_SceneFindNode)->RangeMultiplier(10)->Range(10000, 1000000);
BENCHMARK(BM_StdMapFindNode)->RangeMultiplier(10)->Range(10000, 1000000);

}  // namespace
}  // namespace scene_bench
