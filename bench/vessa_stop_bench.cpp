// Stopping a render and waiting for it, beside its peer, in one run:
// - the engine core's waiting stopAll on a solver that stops as soon as it is asked: the relay,
//   the sequencer's poll and the end of the sequence;
// - a plain thread told to stop through an atomic flag and joined: the least any stop can cost.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "core/testing/vessa_test_support.h"
#include "sdk/api/input_handle.h"

namespace vessa_stop_bench {
namespace {

using namespace qm::vessa;
using namespace qm::vessa::testing;

void BM_VessaStopAllWithWait(benchmark::State& state) {
    qm::vessa_sdk::Scene scene;
    scene.loadDefs(qm::String());
    qm::vessa_sdk::Node settings = scene.settings(true);
    settings.input("camera") = scene.createNode("camera", "Cam1");
    const qm::vessa_sdk::Node beauty = scene.createNode("beautyPass");
    settings.input("beautyPass") = beauty;
    PartitionDouble partition;
    SolverLog log;
    const ScopedRenderWorldMaker worldMaker(worldDoublesOver(partition));
    const auto maker = [&](bool, qm::vessa_sdk::Node, qm::vessa_sdk::Node pass) {
        return std::make_unique<SequenceSolver>(pass, Behaviour::WaitsForStop, log);
    };
    const ScopedSolverMaker korvel(SolverKind::Korvel, maker);
    // Outlives the core, which may notify it until it is destroyed.
    RecordingObserver observer;
    Vessa core;
    core.context()->setSdkScene(scene);
    core.syncSolvers();
    core.subscribe(&observer);
    const std::string started = "start " + std::string(beauty.name().buf());
    for (auto _ : state) {
        state.PauseTiming();
        const qm::uint64 runs = observer.count(started);
        core.start({UpdateFlag::Materials}, 0);
        while (observer.count(started) == runs) std::this_thread::yield();
        state.ResumeTiming();
        core.stopAll(true, false);
    }
}
BENCHMARK(BM_VessaStopAllWithWait)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_FlagAndJoinThread(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::atomic<bool> stop{false};
        std::atomic<bool> running{false};
        std::thread worker([&] {
            running = true;
            while (!stop) std::this_thread::yield();
        });
        while (!running) std::this_thread::yield();
        state.ResumeTiming();
        stop = true;
        worker.join();
    }
}
BENCHMARK(BM_FlagAndJoinThread)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vessa_stop_bench
