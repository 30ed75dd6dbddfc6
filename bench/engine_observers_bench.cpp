// Unsubscribing an observer of the engine, beside its peer, in one run:
// - while four threads notify the engine's observers without pause, one of which takes 50 us a
//   call: the removal and the wait for the removed observer's calls under way, which the calls of
//   the other observer must not hold up;
// - with nothing notifying: the removal alone.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/engine/vessa_observer.h"
#include "sdk/api/engine.h"

namespace engine_observers_bench {
namespace {

using qm::String;
using qm::vessa_sdk::EngineObserver;

struct Quiet : EngineObserver {
    void onStatus(String, String) override {}
};

// An observer whose every call takes a while, as a host's drawing does.
struct Busy : EngineObserver {
    void onStatus(String, String) override {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
};

void unsubscribeWhileNotifying(benchmark::State& state, int notifiers) {
    qm::vessa_sdk::Engine engine;
    // The engine as its core sees it: what a solver's notifications reach.
    auto& body = dynamic_cast<qm::vessa::VessaObserver&>(*engine.impl());
    // Stays subscribed, so that the notifiers are always inside a call.
    Busy staying;
    Quiet leaving;
    engine.subscribe(&staying);
    std::atomic<bool> notifying{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < notifiers; ++t)
        threads.emplace_back([&] {
            while (notifying.load()) body.onStatus("beauty", "busy");
        });
    for (auto _ : state) {
        state.PauseTiming();
        engine.subscribe(&leaving);
        state.ResumeTiming();
        engine.unsubscribe(&leaving);
    }
    notifying = false;
    for (std::thread& thread : threads) thread.join();
}

void BM_EngineUnsubscribeWhileFourThreadsNotify(benchmark::State& state) {
    unsubscribeWhileNotifying(state, 4);
}
BENCHMARK(BM_EngineUnsubscribeWhileFourThreadsNotify)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_EngineUnsubscribeIdle(benchmark::State& state) {
    unsubscribeWhileNotifying(state, 0);
}
BENCHMARK(BM_EngineUnsubscribeIdle)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace engine_observers_bench
