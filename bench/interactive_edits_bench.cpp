// Interactive edits beside their floors, in one run:
// - a drag: one input set again and again on a scene an interactively rendering engine follows,
//   beside the same sets on a scene nobody follows;
// - a merge of 10,000 recorded edits (render world and solvers are doubles), beside copying the
//   same 10,000 values from input to input directly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/sdk_engine/sdk_engine.h"
#include "core/testing/engine_test_support.h"
#include "core/testing/vessa_test_support.h"
#include "sdk/api/engine.h"

namespace interactive_edits_bench {
namespace {

using namespace qm;
using namespace qm::vessa;
using namespace qm::vessa::testing;

// A scene with a camera and a beauty pass, and `meshes` meshes.
struct BenchScene {
    vessa_sdk::Scene scene;
    vessa_sdk::Node camera;
    std::vector<vessa_sdk::Node> meshes;

    explicit BenchScene(int meshCount) {
        scene.loadDefs(String());
        vessa_sdk::Node settings = scene.settings(true);
        camera = scene.createNode("camera", "Cam1");
        settings.input("camera") = camera;
        settings.input("beautyPass") = scene.createNode("beautyPass");
        for (int k = 0; k < meshCount; ++k)
            meshes.push_back(scene.createNode("mesh", ("Mesh" + std::to_string(k)).c_str()));
    }
};

// An engine rendering the scene interactively with doubles that render until stopped.
struct RenderingEngine {
    PartitionDouble partition;
    SolverLog log;
    WorldDouble* world = nullptr;
    ScopedRenderWorldMaker worldMaker{[this](RenderScene&) {
        auto made = std::make_unique<WorldDouble>();
        made->partition = &partition;
        world = made.get();
        return made;
    }};
    ScopedSolverMaker korvel{
        SolverKind::Korvel, [this](bool, vessa_sdk::Node, vessa_sdk::Node pass) {
            return std::make_unique<SequenceSolver>(pass, Behaviour::WaitsForStop, log);
        }};
    vessa_sdk::Engine engine;

    explicit RenderingEngine(vessa_sdk::Scene scene) {
        engine.enableInteractiveMode();
        engine.loadScene(scene);
        engine.start();
    }
    ~RenderingEngine() { engine.stop(true, true); }
    vessa_sdk::impl::Engine& body() { return vessa_sdk::testing::implOf(engine); }
    uint64 updates() { return world->updatesSoFar().size(); }
};

void BM_DragThroughChangeTracking(benchmark::State& state) {
    BenchScene bench(0);
    RenderingEngine rendering(bench.scene);
    vessa_sdk::Input zoom = bench.camera.input("zoom");
    // The drag coalesces into one record while no merge takes it.
    rendering.body().onBeginEventGroup();
    double value = 1.0;
    for (auto _ : state) zoom.setReal(value += 1e-6);
    rendering.body().onEndEventGroup();
    state.counters["records"] = double(rendering.body().waitingChanges());
}
BENCHMARK(BM_DragThroughChangeTracking)->Iterations(100000);

void BM_DragUnobserved(benchmark::State& state) {
    BenchScene bench(0);
    vessa_sdk::Input zoom = bench.camera.input("zoom");
    double value = 1.0;
    for (auto _ : state) zoom.setReal(value += 1e-6);
}
BENCHMARK(BM_DragUnobserved)->Iterations(100000);

constexpr int kRecords = 10000;

void BM_MergeTenThousandRecords(benchmark::State& state) {
    BenchScene bench(kRecords);
    RenderingEngine rendering(bench.scene);
    int64 round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const uint64 before = rendering.updates();
        rendering.body().onBeginEventGroup();
        ++round;
        for (vessa_sdk::Node& mesh : bench.meshes) mesh.input("subdivision").input("level") = round;
        state.ResumeTiming();
        rendering.body().onEndEventGroup();
        while (rendering.updates() == before)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}
BENCHMARK(BM_MergeTenThousandRecords)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CopyTenThousandValues(benchmark::State& state) {
    BenchScene bench(kRecords);
    vessa_sdk::Scene copy = bench.scene.clone();
    std::vector<vessa_sdk::Input> from, to;
    for (const vessa_sdk::Node& mesh : bench.meshes) {
        from.push_back(mesh.input("subdivision").input("level"));
        to.push_back(copy.findNode(mesh.id()).input("subdivision").input("level"));
    }
    for (auto _ : state)
        for (uint64 k = 0; k < from.size(); ++k) to[k].set(from[k]);
}
BENCHMARK(BM_CopyTenThousandValues)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace interactive_edits_bench
