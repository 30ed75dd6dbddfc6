// Render-thread services beside their peers, in one run:
// - Stealing workers over items of very uneven cost, all handed to worker 0 at the start, beside
//   oneTBB's parallel_for over the same items on as many threads. Both keep their threads
//   between iterations.
// - Stopwatch::seconds beside std::chrono::steady_clock::now.
#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <chrono>

#include "core/engine/stopwatch.h"
#include "core/testing/work_stealing_test_support.h"

namespace threads_bench {
namespace {

constexpr qm::uint32 kWorkers = 8;
constexpr qm::uint32 kItems = 20000;

// One item: a few hundred operations, every 7th item a hundred times more, every 997th ten
// thousand times more.
void unevenItem(qm::uint32 item) {
    const qm::uint32 rounds = item % 997 == 0 ? 200000 : item % 7 == 0 ? 2000 : 20;
    double value = item;
    for (qm::uint32 i = 0; i < rounds; ++i) value = value * 0.999999 + 1.0;
    benchmark::DoNotOptimize(value);
}

void BM_StealingWorkersUnevenItems(benchmark::State& state) {
    qm::testing::StealingCrew crew(kWorkers, [](qm::uint32 item, qm::uint32) { unevenItem(item); });
    for (auto _ : state) crew.run(kItems);
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_StealingWorkersUnevenItems)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TbbParallelForUnevenItems(benchmark::State& state) {
    tbb::task_arena arena{int(kWorkers)};
    for (auto _ : state)
        arena.execute([] {
            tbb::parallel_for(tbb::blocked_range<qm::uint32>(0, kItems),
                              [](const tbb::blocked_range<qm::uint32>& range) {
                                  for (qm::uint32 item = range.begin(); item != range.end(); ++item)
                                      unevenItem(item);
                              });
        });
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TbbParallelForUnevenItems)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_StopwatchSeconds(benchmark::State& state) {
    const qm::vessa::Stopwatch watch(true);
    for (auto _ : state) benchmark::DoNotOptimize(watch.seconds());
}
BENCHMARK(BM_StopwatchSeconds);

void BM_SteadyClockNow(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}
BENCHMARK(BM_SteadyClockNow);

}  // namespace
}  // namespace threads_bench
