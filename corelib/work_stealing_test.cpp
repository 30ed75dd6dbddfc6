#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <vector>

#include "core/testing/work_stealing_test_support.h"
#include "corelib/atomics.h"
#include "corelib/thread.h"

namespace {

using qm::int32;
using qm::uint32;
using qm::vessa::Thread;
using qm::vessa::WorkerSet;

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
    RefusingWorker thief, other;
    Thread* workers[] = {&thief, &other};
    for (const uint32 count : {1u, 2u}) {
        SCOPED_TRACE(::testing::Message() << count << " workers");
        const WorkerSet set{workers, count};
        thief.pool = other.pool = &set;
        thief.owner = other.owner = Thread::kFree;
        other.index = 1;
        other.asked.clear();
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
    qm::testing::RangeWorker thief, finished, busy;
    Thread* workers[] = {&thief, &finished, &busy};
    const WorkerSet set{workers, 3};
    for (uint32 i = 0; i < 3; ++i) {
        workers[i]->pool = &set;
        workers[i]->index = i;
    }
    finished.owner = Thread::kFinished;
    finished.begin = 0;
    finished.end = 100;  // would be split if it were asked
    busy.begin = 0;
    busy.end = 17;
    EXPECT_TRUE(thief.stealWork());
    EXPECT_EQ(thief.owner, Thread::kFree);
    EXPECT_EQ(finished.end, 100u);
    EXPECT_EQ(busy.end, 9u);
    EXPECT_EQ(thief.begin, 9u);
    EXPECT_EQ(thief.end, 17u);
}

// Items of very uneven cost, all on worker 0 at the start: each runs exactly once, and the
// others take work from it.
TEST(WorkStealingConcurrency, EveryItemOnceAndWorkSpreads) {
    constexpr uint32 kWorkers = 8;
    constexpr uint32 kItems = 4000;
    std::vector<std::atomic<int>> runs(kItems);
    std::vector<std::atomic<uint32>> byWorker(kWorkers);
    qm::testing::StealingCrew crew(kWorkers, [&](uint32 item, uint32 worker) {
        volatile uint32 sink = 0;
        const uint32 cost = item % 97 == 0 ? 200000 : item % 7 == 0 ? 2000 : 10;
        for (uint32 i = 0; i < cost; ++i) sink = sink + i;
        runs[item].fetch_add(1, std::memory_order_relaxed);
        byWorker[worker].fetch_add(1, std::memory_order_relaxed);
    });
    crew.run(kItems);
    for (uint32 item = 0; item < kItems; ++item) ASSERT_EQ(runs[item].load(), 1) << item;
    uint32 workersWithItems = 0;
    for (const auto& count : byWorker) workersWithItems += count.load() > 0;
    EXPECT_GT(workersWithItems, 1u);
}

}  // namespace
