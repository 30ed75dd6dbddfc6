// The engine at rest beside its floors, in one run:
// - 10^4 image-path nodes created, then removed, in a scene an idle engine follows, beside the
//   same edits in a scene nobody follows;
// - the first image after an idle spell, from the solver's notification to the host's observer,
//   beside a plain hand-over to a thread waiting on a condition variable;
// - the processor time of an interactive render whose solver idles (the engine's service
//   threads, the sequencer and the solver's thread), beside a thread blocked on a condition
//   variable, as a share of one core over the same wall time.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/sdk_engine/sdk_engine.h"
#include "core/testing/engine_test_support.h"
#include "core/testing/vessa_test_support.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/api/engine.h"

namespace idle_engine_bench {
namespace {

using namespace qm;
using namespace qm::vessa;
using namespace qm::vessa::testing;
using Clock = std::chrono::steady_clock;

// ---- Watched nodes ----

// A scene with its definitions and a folder holding the one file every image-path node names.
struct WatchScene {
    qm::testing::TempFolder folder;
    vessa_sdk::Scene scene;
    std::vector<vessa_sdk::Node> nodes;

    WatchScene() {
        scene.loadDefs(String());
        qm::testing::writeBytes(folder / "wood.png", "x");
    }
    void create(int64 count) {
        const String file((folder / "wood.png").c_str());
        for (int64 k = 0; k < count; ++k) {
            vessa_sdk::Node node = scene.createNode("inputImagePath");
            node.setPath(file);
            nodes.push_back(node);
        }
    }
    void remove() {
        for (vessa_sdk::Node& node : nodes) scene.removeNode(node);
        nodes.clear();
    }
};

// `timeCreation`: the creation is timed, else the removal.
void createAndRemove(benchmark::State& state, bool followed, bool timeCreation) {
    WatchScene watch;
    vessa_sdk::Engine engine;
    if (followed) engine.loadScene(watch.scene);
    for (auto _ : state) {
        if (!timeCreation) state.PauseTiming();
        watch.create(state.range(0));
        if (timeCreation) state.PauseTiming();
        if (!timeCreation) state.ResumeTiming();
        watch.remove();
        if (timeCreation) state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ImagePathNodesCreatedUnderAnIdleEngine(benchmark::State& state) {
    createAndRemove(state, true, true);
}
BENCHMARK(BM_ImagePathNodesCreatedUnderAnIdleEngine)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ImagePathNodesCreatedUnobserved(benchmark::State& state) {
    createAndRemove(state, false, true);
}
BENCHMARK(BM_ImagePathNodesCreatedUnobserved)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ImagePathNodesRemovedUnderAnIdleEngine(benchmark::State& state) {
    createAndRemove(state, true, false);
}
BENCHMARK(BM_ImagePathNodesRemovedUnderAnIdleEngine)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ImagePathNodesRemovedUnobserved(benchmark::State& state) {
    createAndRemove(state, false, false);
}
BENCHMARK(BM_ImagePathNodesRemovedUnobserved)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- The first image after an idle spell ----

// Longer than the delivery period: each hand-over starts from rest.
constexpr auto kIdleSpell = std::chrono::milliseconds(15);

// Records when an image reached it and wakes whoever waits for that.
struct ArrivalClock : vessa_sdk::EngineObserver {
    std::mutex mutex;
    std::condition_variable arrived;
    bool seen = false;
    Clock::time_point at;

    void onImage(String, vessa_sdk::Image) override {
        const Clock::time_point now = Clock::now();
        {
            const std::lock_guard lock(mutex);
            at = now;
            seen = true;
        }
        arrived.notify_one();
    }
    Clock::time_point wait() {
        std::unique_lock lock(mutex);
        arrived.wait(lock, [this] { return seen; });
        seen = false;
        return at;
    }
};

void BM_FirstImageAfterAnIdleSpell(benchmark::State& state) {
    vessa_sdk::Engine engine;
    ArrivalClock host;
    engine.subscribe(&host);
    vessa_sdk::impl::Engine& body = vessa_sdk::testing::implOf(engine);
    const vessa_sdk::testing::TestPicture picture(2, 2, 200);
    for (auto _ : state) {
        std::this_thread::sleep_for(kIdleSpell);
        const Clock::time_point sent = Clock::now();
        body.onImage("beauty", picture.image);
        state.SetIterationTime(std::chrono::duration<double>(host.wait() - sent).count());
    }
    engine.unsubscribe(&host);
}
// Each iteration sleeps through an idle spell: a fixed count keeps the run short.
BENCHMARK(BM_FirstImageAfterAnIdleSpell)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

void BM_ConditionVariableHandOver(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable handed;
    bool pending = false;
    bool done = false;
    ArrivalClock host;
    std::thread receiver([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            handed.wait(lock, [&] { return pending || done; });
            if (done) return;
            pending = false;
            host.onImage(String(), vessa_sdk::Image());
        }
    });
    for (auto _ : state) {
        std::this_thread::sleep_for(kIdleSpell);
        const Clock::time_point sent = Clock::now();
        {
            const std::lock_guard lock(mutex);
            pending = true;
        }
        handed.notify_one();
        state.SetIterationTime(std::chrono::duration<double>(host.wait() - sent).count());
    }
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    handed.notify_one();
    receiver.join();
}
BENCHMARK(BM_ConditionVariableHandOver)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

// ---- Processor time at rest ----

constexpr auto kWatchedWall = std::chrono::milliseconds(200);

double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Sleeps kWatchedWall per iteration and reports the process's processor time over it as a share
// of one core.
void measureRest(benchmark::State& state) {
    double busy = 0;
    double wall = 0;
    for (auto _ : state) {
        const double before = processSeconds();
        const Clock::time_point start = Clock::now();
        std::this_thread::sleep_for(kWatchedWall);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        busy += processSeconds() - before;
        wall += elapsed;
        state.SetIterationTime(elapsed);
    }
    state.counters["core_percent"] = wall > 0 ? 100.0 * busy / wall : 0.0;
}

void BM_IdleInteractiveRender(benchmark::State& state) {
    vessa_sdk::Scene scene;
    scene.loadDefs(String());
    vessa_sdk::Node settings = scene.settings(true);
    settings.input("camera") = scene.createNode("camera", "Cam1");
    settings.input("beautyPass") = scene.createNode("beautyPass");
    PartitionDouble partition;
    SolverLog log;
    const ScopedRenderWorldMaker worldMaker(worldDoublesOver(partition));
    const ScopedSolverMaker korvel(
        SolverKind::Korvel, [&](bool, vessa_sdk::Node, vessa_sdk::Node pass) {
            return std::make_unique<SequenceSolver>(pass, Behaviour::Idles, log);
        });
    vessa_sdk::Engine engine;
    engine.enableInteractiveMode();
    engine.loadScene(scene);
    if (!engine.start()) {
        state.SkipWithError("the render did not start");
        return;
    }
    while (log.read(log.runs).empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    measureRest(state);
    engine.stop(true, false);
}
BENCHMARK(BM_IdleInteractiveRender)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ThreadBlockedOnConditionVariable(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread blocked([&] {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return done; });
    });
    measureRest(state);
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    wake.notify_one();
    blocked.join();
}
BENCHMARK(BM_ThreadBlockedOnConditionVariable)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace idle_engine_bench
