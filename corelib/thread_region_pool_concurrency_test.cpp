#include "corelib/thread_region_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "core/testing/watchdog_test_support.h"
#include "corelib/os/processors.h"

namespace {

using qm::uint32;
using qm::vessa::ThreadRegionPoolT;
using qm::vessa::testing::Watchdog;

// How often each worker index ran the job.
std::vector<uint32> runCounting(ThreadRegionPoolT& pool, uint32 workers) {
    std::vector<std::atomic<uint32>> counts(workers);
    pool.run([&](uint32 worker) { counts.at(worker).fetch_add(1); }, true);
    std::vector<uint32> seen;
    for (const auto& count : counts) seen.push_back(count.load());
    return seen;
}

TEST(ThreadRegionPoolConcurrency, ZeroMeansOneWorkerPerProcessorAndOneSpareRecord) {
    ThreadRegionPoolT pool;
    pool.start(0, false);
    const uint32 processors = qm::os::numLogicalProcessors(-1);
    EXPECT_EQ(pool.workerCount(), processors);
    EXPECT_EQ(pool.recordCount(), processors + 1);
    pool.stop();
    EXPECT_EQ(pool.workerCount(), 0u);
    EXPECT_EQ(pool.recordCount(), 0u);
}

TEST(ThreadRegionPoolConcurrency, EveryWorkerRunsEachJobOnce) {
    Watchdog watchdog(std::chrono::seconds(60));
    for (const bool singleShot : {false, true}) {
        ThreadRegionPoolT pool;
        pool.start(4, singleShot);
        for (int round = 0; round < 3; ++round)
            EXPECT_EQ(runCounting(pool, 4), std::vector<uint32>(4, 1))
                << "single shot " << singleShot << ", round " << round;
    }
}

TEST(ThreadRegionPoolConcurrency, AJobStillRunningIsAwaitedBeforeTheNext) {
    Watchdog watchdog(std::chrono::seconds(60));
    ThreadRegionPoolT pool;
    pool.start(3, false);
    std::atomic<uint32> first{0};
    pool.run(
        [&](uint32) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            first.fetch_add(1);
        },
        false);
    uint32 seenBySecond = 0;
    std::mutex mutex;
    pool.run(
        [&](uint32) {
            std::lock_guard lock(mutex);
            seenBySecond = std::max(seenBySecond, first.load());
        },
        true);
    EXPECT_EQ(seenBySecond, 3u);
}

TEST(ThreadRegionPoolConcurrency, RunStartsAPoolThatWasNeverStarted) {
    ThreadRegionPoolT pool;
    std::atomic<uint32> runs{0};
    pool.run([&](uint32) { runs.fetch_add(1); }, true);
    EXPECT_EQ(pool.workerCount(), qm::os::numLogicalProcessors(-1));
    EXPECT_EQ(runs.load(), pool.workerCount());
}

TEST(ThreadRegionPoolConcurrency, AThousandStartRunStopRounds) {
    Watchdog watchdog(std::chrono::seconds(120));
    ThreadRegionPoolT pool;
    std::atomic<uint64_t> total{0};
    for (uint32 round = 0; round < 1000; ++round) {
        pool.start(1 + round % 3, round % 2 == 1);
        std::vector<uint32> items(64, 0);
        std::atomic<uint32> next{0};
        pool.run(
            [&](uint32) {
                for (uint32 i = next.fetch_add(1); i < items.size(); i = next.fetch_add(1))
                    items[i] = i;
            },
            true);
        for (uint32 i = 0; i < items.size(); ++i) total += items[i];
        pool.stop();
    }
    EXPECT_EQ(total.load(), 1000u * (63u * 64u / 2u));
}

}  // namespace
