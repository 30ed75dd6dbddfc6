// Removing nodes in bulk beside creating the same nodes: removeNodes of 10,000 named nodes out of
// a scene of 100,000, and clearNodes of the unreferenced nodes of a scene of 100,000 (a scene
// without a state, where every node is unreferenced). Removal scans the scene for references
// once per call, so it should stay within a small factor of creation.
#include <benchmark/benchmark.h>

#include "sdk/scene/scene.h"

namespace scene_removal_bench {
namespace {

using namespace qm;
using namespace qm::vessa_sdk;

constexpr int64 kSceneNodes = 100000;
constexpr int64 kRemovedNodes = 10000;

RefersTo<interfaces::IScene> sceneOf(int64 count) {
    RefersTo<interfaces::IScene> scene(impl_createScene());
    for (int64 i = 0; i < count; ++i) scene->createNode("mesh", String(), String());
    return scene;
}

// The names createNode gives the first `count` of them: mesh, mesh0, mesh1, ...
StringVector firstNames(int64 count) {
    StringVector names{String("mesh")};
    for (int64 i = 0; i + 1 < count; ++i) names.push_back(String("mesh") + String(uint64(i)));
    return names;
}

void BM_SceneRemoveNodes10kOf100k(benchmark::State& state) {
    const StringVector names = firstNames(kRemovedNodes);
    for (auto _ : state) {
        state.PauseTiming();
        RefersTo<interfaces::IScene> scene = sceneOf(kSceneNodes);
        state.ResumeTiming();
        benchmark::DoNotOptimize(scene->removeNodes(names));
        state.PauseTiming();
        scene = nullptr;
        state.ResumeTiming();
    }
}
void BM_SceneCreateNodes10kIn90k(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        RefersTo<interfaces::IScene> scene = sceneOf(kSceneNodes - kRemovedNodes);
        state.ResumeTiming();
        for (int64 i = 0; i < kRemovedNodes; ++i)
            benchmark::DoNotOptimize(scene->createNode("shape", String(), String()));
        state.PauseTiming();
        scene = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SceneRemoveNodes10kOf100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SceneCreateNodes10kIn90k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SceneClearUnreferenced100k(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        RefersTo<interfaces::IScene> scene = sceneOf(kSceneNodes);
        state.ResumeTiming();
        benchmark::DoNotOptimize(scene->clearNodes(true, StringVector()));
        state.PauseTiming();
        scene = nullptr;
        state.ResumeTiming();
    }
}
void BM_SceneCreateNodes100k(benchmark::State& state) {
    for (auto _ : state) {
        RefersTo<interfaces::IScene> scene = sceneOf(kSceneNodes);
        state.PauseTiming();
        scene = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SceneClearUnreferenced100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SceneCreateNodes100k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace scene_removal_bench
