#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/testing/watchdog_test_support.h"
#include "corelib/atomics.h"
#include "corelib/thread.h"
#include "corelib/thread_region.h"
#include "corelib/thread_region_pool.h"

namespace {

using qm::int32;
using qm::uint32;
using qm::vessa::Thread;
using qm::vessa::ThreadRegion;
using qm::vessa::testing::Watchdog;

TEST(Atomics, ReturnTheOldValueOrWhetherTheySwapped) {
    int32 word = 5;
    EXPECT_EQ(qm::vessa::atomicFetchAdd(&word, 3), 5);
    EXPECT_EQ(qm::vessa::atomicLoad(&word), 8);
    EXPECT_FALSE(qm::vessa::atomicCompareExchange(&word, 7, 1));
    EXPECT_EQ(word, 8);
    EXPECT_TRUE(qm::vessa::atomicCompareExchange(&word, 8, -1));
    EXPECT_EQ(qm::vessa::atomicExchange(&word, -2), -1);
    EXPECT_EQ(word, -2);
}

// Totals merged by eight threads at once under the spin lock: no increment is lost, and the
// lock is free afterwards.
TEST(SpinLockConcurrency, MergedTotalsLoseNothing) {
    Watchdog watchdog(std::chrono::seconds(120));
    int32 flag = 0;
    uint32 total = 0;
    uint32 merges = 0;
    std::vector<std::thread> threads;
    for (uint32 t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (uint32 i = 0; i < 5000; ++i)
                qm::vessa::withSpinLock(&flag, [&] {
                    total += t;
                    ++merges;
                });
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(merges, 8u * 5000u);
    EXPECT_EQ(total, 5000u * (0 + 1 + 2 + 3 + 4 + 5 + 6 + 7));
    EXPECT_EQ(flag, 0);
}

// The pool that stealing sees, over records made by hand without threads.
class HandBuiltPool : public qm::vessa::WorkerPool {
public:
    HandBuiltPool(std::vector<Thread*> records, uint32 active) {
        EXPECT_TRUE(m_workerPtrs.create(records.size()));
        for (uint32 i = 0; i < records.size(); ++i) {
            m_workerPtrs[i] = records[i];
            records[i]->pool = this;
            records[i]->index = i;
        }
        m_count = uint32(records.size());
        m_active = active;
    }
};

// A worker that never has work to hand, and notes the minimum chunks it was asked for.
class RefusingWorker : public Thread {
public:
    bool splitWork(Thread&, uint32 minChunk) override {
        asked.push_back(minChunk);
        return false;
    }
    std::vector<uint32> asked;
};

TEST(WorkStealing, WithoutWorkToTakeTheThiefEndsFinished) {
    for (const uint32 count : {1u, 2u}) {
        SCOPED_TRACE(::testing::Message() << count << " workers");
        RefusingWorker thief, other;
        const HandBuiltPool pool({&thief, &other}, count);
        EXPECT_FALSE(thief.stealWork());
        EXPECT_EQ(thief.owner, Thread::kFinished);
        EXPECT_EQ(other.owner, Thread::kFree);
        EXPECT_TRUE(thief.asked.empty());
        const std::vector<uint32> asked =
            count == 1 ? std::vector<uint32>() : std::vector<uint32>({8, 2, 0});
        EXPECT_EQ(other.asked, asked);
    }
}

TEST(WorkStealing, FinishedWorkersAreNotAskedAndAThiefTakesHalf) {
    ThreadRegion thief, finished, busy;
    const HandBuiltPool pool({&thief, &finished, &busy}, 3);
    finished.owner = Thread::kFinished;
    finished.end = 100;  // would be split if it were asked
    busy.end = 17;
    EXPECT_TRUE(thief.stealWork());
    EXPECT_EQ(thief.owner, Thread::kFree);
    EXPECT_EQ(finished.end, 100u);
    EXPECT_EQ(busy.end, 9u);
    EXPECT_EQ(thief.begin, 9u);
    EXPECT_EQ(thief.end, 17u);
}

// A worker not woken for the current job still holds what an earlier job left it: the thief
// visits only the workers of the current job.
TEST(WorkStealing, OnlyTheWorkersOfTheCurrentJobAreVisited) {
    ThreadRegion thief, idle, leftOver;
    const HandBuiltPool pool({&thief, &idle, &leftOver}, 2);
    leftOver.end = 100;
    EXPECT_FALSE(thief.stealWork());
    EXPECT_EQ(leftOver.end, 100u);
    EXPECT_EQ(thief.begin, thief.end);
}

// Items of very uneven cost, all on worker 0 at the start: each runs exactly once, and the
// others take work from it. Worker 0's first item waits until another worker has run one, so
// that the spread shows however the threads are scheduled (on two busy processors worker 0
// could otherwise finish alone before any other is woken).
TEST(WorkStealingConcurrency, EveryItemOnceAndWorkSpreads) {
    Watchdog watchdog(std::chrono::seconds(120));
    constexpr uint32 kWorkers = 8;
    constexpr uint32 kItems = 4000;
    std::vector<std::atomic<int>> runs(kItems);
    std::vector<std::atomic<uint32>> byWorker(kWorkers);
    std::atomic<bool> stolen{false};
    qm::vessa::ThreadRegionPoolT<ThreadRegion> pool;
    ASSERT_TRUE(pool.start(kWorkers));
    pool.record(0).end = kItems;
    pool.runAll([&](ThreadRegion& worker) {
        worker.forEachItem([&](uint32 item) {
            if (item == 0)
                while (!stolen.load()) std::this_thread::yield();
            if (worker.index != 0) stolen = true;
            volatile uint32 sink = 0;
            const uint32 cost = item % 97 == 0 ? 200000 : item % 7 == 0 ? 2000 : 10;
            for (uint32 i = 0; i < cost; ++i) sink = sink + i;
            runs[item].fetch_add(1, std::memory_order_relaxed);
            byWorker[worker.index].fetch_add(1, std::memory_order_relaxed);
        });
    });
    for (uint32 item = 0; item < kItems; ++item) ASSERT_EQ(runs[item].load(), 1) << item;
    uint32 workersWithItems = 0;
    for (const auto& count : byWorker) workersWithItems += count.load() > 0;
    EXPECT_GT(workersWithItems, 1u);
}

}  // namespace
