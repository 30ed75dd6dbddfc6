// Render-thread services beside their peers, in one run:
// - The worker pool's ranges over 10^6 items of very uneven cost, shared evenly at the start and
//   balanced by stealing, beside oneTBB's parallel_for over the same items on as many threads.
// - The wake and wait of a job that does nothing on 8 workers, beside oneTBB's parallel_for over
//   8 empty tasks on as many threads.
// Both keep their threads between iterations.
// - Stopwatch::seconds beside std::chrono::steady_clock::now.
#include <benchmark/benchmark.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <chrono>

#include "core/engine/stopwatch.h"
#include "corelib/thread_region_pool.h"

namespace threads_bench {
namespace {

constexpr qm::uint32 kWorkers = 8;
constexpr qm::uint32 kItems = 1000000;

// One item: a few dozen operations, every 7th item ten times more, every 997th a thousand times
// more.
void unevenItem(qm::uint32 item) {
    const qm::uint32 rounds = item % 997 == 0 ? 20000 : item % 7 == 0 ? 200 : 20;
    double value = item;
    for (qm::uint32 i = 0; i < rounds; ++i) value = value * 0.999999 + 1.0;
    benchmark::DoNotOptimize(value);
}

void BM_PoolRangeUnevenItems(benchmark::State& state) {
    qm::vessa::ThreadRegionPoolT<qm::vessa::ThreadRegion> pool;
    pool.start(kWorkers);
    for (auto _ : state)
        pool.runRange(kItems,
                      [](qm::vessa::ThreadRegion& worker) { worker.forEachItem(unevenItem); });
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_PoolRangeUnevenItems)->UseRealTime()->Unit(benchmark::kMillisecond);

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

void BM_PoolEmptyRunAll(benchmark::State& state) {
    qm::vessa::ThreadRegionPoolT<> pool;
    pool.start(kWorkers);
    for (auto _ : state) pool.runAll([](qm::vessa::PoolWorker&) {});
}
BENCHMARK(BM_PoolEmptyRunAll)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_TbbParallelForEmptyTasks(benchmark::State& state) {
    tbb::task_arena arena{int(kWorkers)};
    for (auto _ : state)
        arena.execute([] {
            tbb::parallel_for(
                tbb::blocked_range<qm::uint32>(0, kWorkers, 1),
                [](const tbb::blocked_range<qm::uint32>& range) {
                    benchmark::DoNotOptimize(range);
                },
                tbb::simple_partitioner());
        });
}
BENCHMARK(BM_TbbParallelForEmptyTasks)->UseRealTime()->Unit(benchmark::kMicrosecond);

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
