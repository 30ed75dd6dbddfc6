// Starting a render of a large scene, beside its peer, in one run:
// - the engine's start with the render-world and solver doubles: the stop of the last render,
//   the render copy of the scene, the resolution of its input paths, the solver set, the marks of
//   every node and the start of the sequence;
// - Scene::clone of the same scene: the render copy alone, which the start should stay within
//   twice of;
// - a start that the build refuses (no solver can be made): refused before the scene is hashed
//   and copied, so it should cost a small fraction of the clone, whatever the scene's size.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "core/testing/vessa_test_support.h"
#include "corelib/log.h"
#include "sdk/api/engine.h"
#include "sdk/api/input_handle.h"

namespace engine_start_bench {
namespace {

using namespace qm::vessa;
using namespace qm::vessa::testing;
using qm::vessa_sdk::Node;
using qm::vessa_sdk::Scene;

void quiet(void*, qm::LogType, const char*) {}

// A camera, a beauty pass and transforms up to `nodes` nodes, made once per size for the run.
Scene& sceneOf(int64_t nodes) {
    static std::map<int64_t, Scene>* scenes = [] {
        static int context = 0;
        qm::subscribeLog(&context, &quiet);
        qm::flushStartupMessages();
        return new std::map<int64_t, Scene>();
    }();
    auto found = scenes->find(nodes);
    if (found != scenes->end()) return found->second;
    Scene scene;
    scene.loadDefs(qm::String());
    Node settings = scene.settings(true);
    settings.input("camera") = scene.createNode("camera", "cam");
    settings.input("beautyPass") = scene.createNode("beautyPass", "beauty");
    for (int64_t count = int64_t(scene.nodes().size()); count < nodes; ++count)
        scene.createNode("xform", ("x" + std::to_string(count)).c_str());
    return scenes->emplace(nodes, scene).first->second;
}

void BM_EngineStart(benchmark::State& state) {
    Scene& scene = sceneOf(state.range(0));
    SolverLog log;
    const ScopedRenderWorldMaker world(
        [](RenderScene&) { return std::make_unique<WorldDouble>(); });
    const ScopedSolverMaker korvel(SolverKind::Korvel, [&](bool, Node, Node pass) {
        return std::make_unique<SequenceSolver>(pass, Behaviour::WaitsForStop, log);
    });
    qm::vessa_sdk::Engine engine;
    engine.loadScene(scene);
    for (auto _ : state) {
        if (!engine.start()) state.SkipWithError("the start failed");
        state.PauseTiming();
        engine.stop(true, false);
        state.ResumeTiming();
    }
    state.counters["nodes"] = double(scene.nodes().size());
}
BENCHMARK(BM_EngineStart)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EngineStartRefused(benchmark::State& state) {
    Scene& scene = sceneOf(state.range(0));
    qm::vessa_sdk::Engine engine;
    engine.loadScene(scene);
    for (auto _ : state)
        if (engine.start()) state.SkipWithError("the start was not refused");
    state.counters["nodes"] = double(scene.nodes().size());
}
BENCHMARK(BM_EngineStartRefused)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SceneClone(benchmark::State& state) {
    Scene& scene = sceneOf(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(scene.clone());
    state.counters["nodes"] = double(scene.nodes().size());
}
BENCHMARK(BM_SceneClone)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace engine_start_bench
