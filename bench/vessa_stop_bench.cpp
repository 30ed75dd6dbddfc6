// Stopping a render and waiting for it, beside its peer, in one run:
// - the engine core's waiting stopAll on a solver that stops as soon as it is asked: the relay,
//   the sequencer's wake and the end of the sequence;
// - a plain thread told to stop through an atomic flag and joined: the least any stop can cost.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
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
    Vessa core;
    core.context()->setSdkScene(scene);
    core.syncSolvers();
    // The solver's runs, not an observer's record: a render until stopped reports every sample,
    // and a record read on every look grows with each iteration.
    const auto runs = [&] { return log.read(log.runs).size(); };
    for (auto _ : state) {
        state.PauseTiming();
        const qm::uint64 before = runs();
        core.start({UpdateFlag::Materials}, 0);
        while (runs() == before) std::this_thread::yield();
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
