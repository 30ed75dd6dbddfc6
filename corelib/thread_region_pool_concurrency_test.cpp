#include "corelib/thread_region_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/testing/watchdog_test_support.h"
#include "corelib/os/processors.h"
#include "corelib/soft_assertions.h"
#include "corelib/test_support.h"

namespace {

using qm::uint32;
using qm::uint64;
using qm::vessa::PoolWorker;
using qm::vessa::ThreadRegion;
using qm::vessa::ThreadRegionPoolT;
using qm::vessa::testing::processThreadCount;
using qm::vessa::testing::threadCountSettledAt;
using qm::vessa::testing::Watchdog;

using RegionPool = ThreadRegionPoolT<ThreadRegion>;

// Work whose cost grows a hundredfold for every 7th item and for the items below `heavyBelow`.
void unevenWork(uint32 item, uint32 heavyBelow = 0) {
    volatile uint32 sink = 0;
    const uint32 cost = item < heavyBelow ? 5000 : item % 7 == 0 ? 2000 : 20;
    for (uint32 i = 0; i < cost; ++i) sink = sink + i;
}

// How often each worker index ran the job.
std::vector<uint32> runCounting(ThreadRegionPoolT<>& pool, uint32 workers) {
    std::vector<std::atomic<uint32>> counts(workers);
    pool.runAll([&](PoolWorker& worker) { counts.at(worker.index).fetch_add(1); });
    std::vector<uint32> seen;
    for (const auto& count : counts) seen.push_back(count.load());
    return seen;
}

TEST(ThreadRegionPoolConcurrency, ZeroMeansOneWorkerPerProcessorAndOneSpareRecord) {
    ThreadRegionPoolT<> pool;
    EXPECT_EQ(pool.workerCount(), 0u);
    EXPECT_EQ(pool.recordCount(), 0u);
    EXPECT_TRUE(pool.start());
    const uint32 processors = qm::os::numLogicalProcessors(-1);
    EXPECT_EQ(pool.workerCount(), processors);
    EXPECT_EQ(pool.recordCount(), processors + 1);
    for (uint32 i = 0; i < processors; ++i) {
        EXPECT_EQ(pool.record(i).index, i);
        EXPECT_EQ(pool.record(i).slot, i);
    }
}

TEST(ThreadRegionPoolConcurrency, EveryWorkerRunsEachJobOnce) {
    Watchdog watchdog(std::chrono::seconds(60));
    for (const bool oneShot : {false, true}) {
        ThreadRegionPoolT<> pool;
        pool.start(4, oneShot);
        for (int round = 0; round < 3; ++round)
            EXPECT_EQ(runCounting(pool, 4), std::vector<uint32>(4, 1))
                << "one-shot " << oneShot << ", round " << round;
    }
}

TEST(ThreadRegionPoolConcurrency, AJobStillRunningIsAwaitedBeforeTheNext) {
    Watchdog watchdog(std::chrono::seconds(60));
    ThreadRegionPoolT<> pool;
    pool.start(3);
    std::atomic<uint32> first{0};
    pool.runAll(
        [&](PoolWorker&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            first.fetch_add(1);
        },
        false);
    uint32 seenBySecond = 0;
    std::mutex mutex;
    pool.runAll([&](PoolWorker&) {
        std::lock_guard lock(mutex);
        seenBySecond = std::max(seenBySecond, first.load());
    });
    EXPECT_EQ(seenBySecond, 3u);
}

TEST(ThreadRegionPoolConcurrency, RunStartsAPoolThatWasNeverStarted) {
    ThreadRegionPoolT<> pool;
    std::atomic<uint32> runs{0};
    pool.runAll([&](PoolWorker&) { runs.fetch_add(1); });
    EXPECT_EQ(pool.workerCount(), qm::os::numLogicalProcessors(-1));
    EXPECT_EQ(runs.load(), pool.workerCount());
}

// Workers told to stop have ended: the next run starts them again instead of waking nobody.
TEST(ThreadRegionPoolConcurrency, ARunAfterAStopStartsTheWorkersAgain) {
    Watchdog watchdog(std::chrono::seconds(60));
    ThreadRegionPoolT<> pool;
    pool.start(3);
    pool.signalWorkers(true);
    EXPECT_TRUE(pool.stopping());
    EXPECT_EQ(runCounting(pool, 3), std::vector<uint32>(3, 1));
    EXPECT_FALSE(pool.stopping());
}

// Sums of 0..N-1 with stealing, on pools of 1, 3, 8 and 64 workers, and every item once.
TEST(PoolSharesConcurrency, RangesAreDoneExactlyOnceOnEveryPoolSize) {
    Watchdog watchdog(std::chrono::seconds(240));
    for (const uint32 workers : {1u, 3u, 8u, 64u}) {
        RegionPool pool;
        ASSERT_TRUE(pool.start(workers));
        for (const uint32 items : {1u, 2u, 10u, 63u, 1000u, 30011u}) {
            SCOPED_TRACE(::testing::Message() << items << " items over " << workers);
            std::vector<std::atomic<uint32>> runs(items);
            std::atomic<uint64> sum{0};
            EXPECT_TRUE(pool.runRange(items, [&](ThreadRegion& worker) {
                uint64 mine = 0;
                worker.forEachItem([&](uint32 item) {
                    unevenWork(item, items / 8);
                    runs[item].fetch_add(1, std::memory_order_relaxed);
                    mine += item;
                });
                sum.fetch_add(mine);
            }));
            EXPECT_EQ(sum.load(), uint64(items) * (items - 1) / 2);
            for (uint32 item = 0; item < items; ++item)
                ASSERT_EQ(runs[item].load(), 1u) << "item " << item;
        }
    }
}

enum class RunKind { Range, Region, Rows };

struct ShareCase {
    const char* name;
    uint32 workers;
    RunKind kind;
    uint32 x0, y0, width, height;  // a range: `width` items
    bool accepted;
    // The share of each woken worker, in index order; the others are never woken.
    std::vector<std::pair<uint32, uint32>> shares;
};

// The shares of one item more than `workers`: two for the first worker, one for each other.
std::vector<std::pair<uint32, uint32>> sharesOfOneItemMore(uint32 workers) {
    std::vector<std::pair<uint32, uint32>> shares = {{0, 2}};
    for (uint32 i = 1; i < workers; ++i) shares.emplace_back(i + 1, i + 2);
    return shares;
}

// Each woken worker's share as the job finds it (nobody steals here), and who was not woken.
TEST(PoolSharesConcurrency, EachWokenWorkerGetsItsShareAndOnlyThoseAreWoken) {
    Watchdog watchdog(std::chrono::seconds(60));
    constexpr uint32 kLast = 4294967295u;
    const ShareCase cases[] = {
        {"10 items over 4",
         4,
         RunKind::Range,
         0,
         0,
         10,
         0,
         true,
         {{0, 3}, {3, 6}, {6, 8}, {8, 10}}},
        {"3 items over 8", 8, RunKind::Range, 0, 0, 3, 0, true, {{0, 1}, {1, 2}, {2, 3}}},
        {"2 items over 64", 64, RunKind::Range, 0, 0, 2, 0, true, {{0, 1}, {1, 2}}},
        {"65 items over 64", 64, RunKind::Range, 0, 0, 65, 0, true, sharesOfOneItemMore(64)},
        {"no items", 4, RunKind::Range, 0, 0, 0, 0, true, {}},
        {"3x2 pixels over 4",
         4,
         RunKind::Region,
         5,
         7,
         3,
         2,
         true,
         {{0, 2}, {2, 4}, {4, 5}, {5, 6}}},
        {"2 rows over 3", 3, RunKind::Rows, 5, 7, 30, 2, true, {{7, 8}, {8, 9}}},
        {"an empty rectangle", 4, RunKind::Region, 5, 5, 0, 9, true, {}},
        {"no rows", 4, RunKind::Rows, 5, 5, 7, 0, true, {}},
        {"more pixels than 32 bits count", 4, RunKind::Region, 0, 0, 65536, 65536, false, {}},
        {"more pixels than 32 bits count, by rows",
         4,
         RunKind::Rows,
         0,
         0,
         65536,
         65536,
         false,
         {}},
        {"columns past the last", 4, RunKind::Region, kLast - 3, 0, 8, 1, false, {}},
        {"rows past the last", 4, RunKind::Rows, 0, kLast, 1, 2, false, {}},
    };
    for (const ShareCase& c : cases) {
        SCOPED_TRACE(c.name);
        RegionPool pool;
        ASSERT_TRUE(pool.start(c.workers));
        // Every worker writes only its own entry.
        std::vector<std::pair<uint32, uint32>> seen(c.workers);
        std::vector<uint32> calls(c.workers, 0);
        const auto job = [&](ThreadRegion& worker) {
            ++calls[worker.index];
            seen[worker.index] = worker.byRows ? std::pair(worker.y0, worker.y1)
                                               : std::pair(worker.begin, worker.end);
        };
        bool accepted = false;
        const std::string log = qm::testing::consoleOutputOf([&] {
            switch (c.kind) {
                case RunKind::Range:
                    accepted = pool.runRange(c.width, job);
                    break;
                case RunKind::Region:
                    accepted = pool.runRegion(c.x0, c.y0, c.width, c.height, false, job);
                    break;
                case RunKind::Rows:
                    accepted = pool.runRegion(c.x0, c.y0, c.width, c.height, true, job);
                    break;
            }
        });
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(log.find("[ERROR]") != std::string::npos, !c.accepted) << log;
        EXPECT_EQ(pool.activeCount(), c.accepted ? c.shares.size() : c.workers);
        for (uint32 i = 0; i < c.workers; ++i) {
            SCOPED_TRACE(::testing::Message() << "worker " << i);
            const bool woken = i < c.shares.size();
            EXPECT_EQ(calls[i], woken ? 1u : 0u);
            if (woken) EXPECT_EQ(seen[i], c.shares[i]);
        }
    }
}

// A 37 x 29 rectangle whose first rows cost far more than the rest: every pixel is visited
// exactly once, by several workers. Pixel runs may be split between workers; bands of rows never
// are, so each worker visits exactly the rows of its band.
TEST(PoolSharesConcurrency, RegionsVisitEveryPixelOnce) {
    Watchdog watchdog(std::chrono::seconds(120));
    constexpr uint32 kX0 = 3, kY0 = 11, kWidth = 37, kHeight = 29, kWorkers = 8;
    RegionPool pool;
    ASSERT_TRUE(pool.start(kWorkers));
    for (const bool byRows : {false, true}) {
        SCOPED_TRACE(byRows ? "by rows" : "pixel runs");
        std::vector<std::atomic<uint32>> visits(kWidth * kHeight);
        // The rows each worker visited; each worker writes only its own entry.
        std::vector<std::set<uint32>> rowsOf(kWorkers);
        std::vector<std::pair<uint32, uint32>> bandOf(kWorkers);
        ASSERT_TRUE(pool.runRegion(kX0, kY0, kWidth, kHeight, byRows, [&](ThreadRegion& worker) {
            bandOf[worker.index] = {worker.y0, worker.y1};
            worker.forEachPixel([&](uint32 x, uint32 y) {
                ASSERT_TRUE(x >= kX0 && x < kX0 + kWidth && y >= kY0 && y < kY0 + kHeight);
                unevenWork(y - kY0, 4);
                visits[(y - kY0) * kWidth + (x - kX0)].fetch_add(1, std::memory_order_relaxed);
                rowsOf[worker.index].insert(y);
            });
        }));
        for (uint32 pixel = 0; pixel < visits.size(); ++pixel)
            ASSERT_EQ(visits[pixel].load(), 1u)
                << "pixel (" << kX0 + pixel % kWidth << ", " << kY0 + pixel / kWidth << ")";
        const auto busy = std::count_if(rowsOf.begin(), rowsOf.end(),
                                        [](const std::set<uint32>& rows) { return !rows.empty(); });
        EXPECT_GT(busy, 1);
        if (!byRows) continue;
        for (uint32 i = 0; i < kWorkers; ++i) {
            std::set<uint32> band;
            for (uint32 row = bandOf[i].first; row < bandOf[i].second; ++row) band.insert(row);
            EXPECT_EQ(rowsOf[i], band) << "worker " << i;
        }
    }
}

// A job that runs for the life of a one-shot pool, as the render threads' does: each round
// ends with finishJob and a wait for the next wake; a wake to stop ends it.
void runRounds(ThreadRegionPoolT<>& pool, PoolWorker& worker, std::atomic<uint32>& rounds) {
    for (;;) {
        rounds.fetch_add(1);
        pool.finishJob();
        worker.wake.acquire();
        if (pool.stopping()) return;
    }
}

// A run while the one-shot threads are still inside their job would replace the function they
// execute: the pool keeps its job, records the soft assertion, and its threads go on with the
// job they run.
TEST(PoolLifecycleConcurrency, AOneShotPoolKeepsTheJobItsThreadsRun) {
    Watchdog watchdog(std::chrono::seconds(60));
    qm::vessa::resetAssertions();
    ThreadRegionPoolT<> pool;
    ASSERT_TRUE(pool.start(3, true));
    std::atomic<uint32> rounds{0};
    ASSERT_TRUE(pool.runAll([&](PoolWorker& worker) { runRounds(pool, worker, rounds); }));
    EXPECT_EQ(rounds.load(), 3u);
    std::atomic<uint32> replacements{0};
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_FALSE(pool.runAll([&](PoolWorker&) { replacements.fetch_add(1); }));
    pool.signalWorkers(false);
    pool.wait();
    EXPECT_EQ(rounds.load(), 6u);
    EXPECT_EQ(replacements.load(), 0u);
    bool reported = false;
    const std::string log =
        qm::testing::consoleOutputOf([&] { reported = qm::vessa::reportAssertions(); });
    EXPECT_TRUE(reported);
    EXPECT_NE(log.find("0: one-shot pool job replaced while running, 1: one-shot pool job "
                       "replaced while running, 2: one-shot pool job replaced while running"),
              std::string::npos)
        << log;
    qm::vessa::resetAssertions();
}

// The destructor of a pool whose job was run without waiting lets the job finish first.
TEST(PoolLifecycleConcurrency, DestroyingAfterARunWithoutWaitWaitsForIt) {
    Watchdog watchdog(std::chrono::seconds(60));
    std::atomic<uint32> finished{0};
    for (const bool oneShot : {false, true}) {
        finished = 0;
        {
            RegionPool pool;
            ASSERT_TRUE(pool.start(4, oneShot));
            ASSERT_TRUE(pool.runRange(
                4000,
                [&](ThreadRegion& worker) {
                    worker.forEachItem([](uint32 item) { unevenWork(item); });
                    finished.fetch_add(1);
                },
                false));
        }
        EXPECT_EQ(finished.load(), 4u) << "one-shot " << oneShot;
    }
}

// Pools ending without a job, and restarted with another count: the process's threads are
// those of the pool alive, and none is left once it goes.
TEST(PoolLifecycleConcurrency, ThreadsEndWithThePoolAndWithARestart) {
    Watchdog watchdog(std::chrono::seconds(60));
    const int before = processThreadCount();
    {
        ThreadRegionPoolT<> pool;
        ASSERT_TRUE(pool.start(5, true));
        EXPECT_EQ(threadCountSettledAt(before + 5), before + 5);
    }
    EXPECT_EQ(threadCountSettledAt(before), before) << "a one-shot pool without a job";
    {
        ThreadRegionPoolT<> pool;
        ASSERT_TRUE(pool.start(6));
        EXPECT_EQ(runCounting(pool, 6), std::vector<uint32>(6, 1));
        ASSERT_TRUE(pool.start(2));
        EXPECT_EQ(threadCountSettledAt(before + 2), before + 2) << "the old workers are joined";
        EXPECT_EQ(runCounting(pool, 2), std::vector<uint32>(2, 1));
    }
    EXPECT_EQ(threadCountSettledAt(before), before);
}

TEST(ThreadRegionPoolConcurrency, AThousandStartRunStopRounds) {
    Watchdog watchdog(std::chrono::seconds(240));
    ThreadRegionPoolT<> pool;
    std::atomic<uint64> total{0};
    for (uint32 round = 0; round < 1000; ++round) {
        pool.start(1 + round % 3, round % 2 == 1);
        std::vector<uint32> items(64, 0);
        std::atomic<uint32> next{0};
        pool.runAll([&](PoolWorker&) {
            for (uint32 i = next.fetch_add(1); i < items.size(); i = next.fetch_add(1))
                items[i] = i;
        });
        for (uint32 i = 0; i < items.size(); ++i) total += items[i];
    }
    EXPECT_EQ(total.load(), 1000u * (63u * 64u / 2u));
}

// Rounds of ranges and regions with stealing on pools started afresh, persistent and one-shot,
// some run without waiting: every item and pixel of every round once.
TEST(ThreadRegionPoolConcurrency, RoundsOfRangesAndRegionsWithStealing) {
    Watchdog watchdog(std::chrono::seconds(240));
    RegionPool pool;
    for (uint32 round = 0; round < 300; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        if (round % 10 == 0) pool.start(2 + round % 7, round % 20 == 10);
        const uint32 width = 5 + round % 13, height = 3 + round % 11;
        const uint32 items = width * height;
        std::vector<std::atomic<uint32>> visits(items);
        const auto count = [&](uint32 item) {
            unevenWork(item, items / 4);
            visits[item].fetch_add(1, std::memory_order_relaxed);
        };
        const bool wait = round % 3 != 0;
        switch (round % 3) {
            case 0:
                ASSERT_TRUE(pool.runRange(
                    items, [&](ThreadRegion& worker) { worker.forEachItem(count); }, wait));
                break;
            default:
                ASSERT_TRUE(pool.runRegion(
                    1, 2, width, height, round % 3 == 2,
                    [&](ThreadRegion& worker) {
                        worker.forEachPixel(
                            [&](uint32 x, uint32 y) { count((y - 2) * width + x - 1); });
                    },
                    wait));
                break;
        }
        pool.wait();
        for (uint32 item = 0; item < items; ++item) ASSERT_EQ(visits[item].load(), 1u) << item;
    }
}

}  // namespace
