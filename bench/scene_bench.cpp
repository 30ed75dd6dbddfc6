// Node creation and lookup on scenes of 10^4 to 10^6 nodes. Each figure stands beside its twin:
// an automatically named node beside one under a fresh given name (the gap is the naming rule,
// which must not grow with the number of nodes of the type), and findNode beside the same
// lookup in a standard hash map of the same names (the gap is the scene's lock and table).
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "sdk/scene/scene.h"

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
BENCHMARK(BM_SceneCreateNodeAutoNamed)->RangeMultiplier(10)->Range(10000, 1000000);
BENCHMARK(BM_SceneCreateNodeGivenName)->RangeMultiplier(10)->Range(10000, 1000000);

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
