// The render threads' side of the pool: halving what a thread has left, and the iteration
// protocol of one-shot threads whose job runs for the life of the pool.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "core/solvers/korvel/korvel_thread.h"
#include "corelib/thread_region_pool.h"

namespace qm::vessa::korvel::cpu {
namespace {

TEST(KorvelThreadConcurrency, SplitsHalveTheItemsLeft) {
    struct Case {
        uint32 begin, end, minChunk;
        bool split;
        uint32 kept, given;  // the victim's new end, the thief's new begin
    };
    for (const Case& c :
         {Case{0, 17, 8, true, 9, 9}, Case{0, 3, 8, false, 3, 0}, Case{4, 6, 0, true, 5, 5},
          Case{4, 5, 0, false, 5, 0}, Case{10, 10, 0, false, 10, 0},
          Case{0xFFFFFFF0u, 0xFFFFFFFFu, 2, true, 0xFFFFFFF8u, 0xFFFFFFF8u}}) {
        Thread victim, thief;
        victim.begin = c.begin;
        victim.end = c.end;
        EXPECT_EQ(victim.splitWork(thief, c.minChunk), c.split) << c.begin << " " << c.end;
        EXPECT_EQ(victim.end, c.kept);
        if (!c.split) continue;
        EXPECT_EQ(victim.begin, c.begin);
        EXPECT_EQ(thief.begin, c.given);
        EXPECT_EQ(thief.end, c.end);
    }
}

// Four render threads run one job for the life of the pool: each iteration the main thread wakes
// them and waits for all to finish theirs; a stop ends the job on every thread.
TEST(KorvelThreadConcurrency, IterationsEndWhenEveryThreadWaitsForWork) {
    constexpr uint32 kThreads = 4, kIterations = 20;
    ThreadRegionPoolT<Thread> pool;
    ASSERT_TRUE(pool.start(kThreads, true));
    std::vector<std::atomic<uint32>> done(kThreads);
    std::atomic<uint32> ended{0};
    ASSERT_TRUE(pool.runAll([&](Thread& thread) {
        do ++done[thread.index];
        while (thread.waitForWork());
        ++ended;
    }));
    // The run returned once every thread finished its first iteration.
    for (uint32 i = 0; i < kThreads; ++i) EXPECT_EQ(done[i].load(), 1u);
    for (uint32 iteration = 2; iteration <= kIterations; ++iteration) {
        pool.signalWorkers(false);
        pool.wait();
        for (uint32 i = 0; i < kThreads; ++i) ASSERT_EQ(done[i].load(), iteration);
    }
    EXPECT_EQ(ended.load(), 0u);
    pool.signalWorkers(true);
    for (uint32 i = 0; i < kThreads; ++i) pool.record(i).thread.join();
    EXPECT_EQ(ended.load(), kThreads);
    for (uint32 i = 0; i < kThreads; ++i) EXPECT_EQ(done[i].load(), kIterations);
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
