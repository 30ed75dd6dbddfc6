// The solver's render threads: one job installed when the pool starts and woken once per
// iteration, restarted only with the pool.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "core/solvers/korvel/solver.h"
#include "core/testing/korvel_test_support.h"
#include "core/testing/watchdog_test_support.h"
#include "corelib/soft_assertions.h"

namespace qm::vessa::korvel::cpu {
namespace {

using KorvelThreadsConcurrency = vessa::testing::KorvelSolverFixture;

// Counts the iterations of each thread until the pool stops.
struct IterationCounts {
    explicit IterationCounts(uint32 threads) : perThread(threads) {}
    ThreadRegionPoolT<Thread>::Job job() {
        return [this](Thread& thread) {
            do perThread[thread.index].fetch_add(1);
            while (thread.waitForWork());
            ended.fetch_add(1);
        };
    }
    std::vector<std::atomic<uint32>> perThread;
    std::atomic<uint32> ended{0};
};

// A second render would hand a new job to threads still running the first: they are only woken,
// and the first job runs its second iteration.
TEST_F(KorvelThreadsConcurrency, LaterIterationsWakeTheInstalledJob) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(60));
    resetAssertions();
    Solver& s = solver();
    ASSERT_TRUE(s.prepare(frame(8, 8, 3)));
    IterationCounts first(3), second(3);
    ASSERT_TRUE(s.runIteration(first.job()));
    for (const auto& n : first.perThread) EXPECT_EQ(n.load(), 1u);
    ASSERT_TRUE(s.runIteration(second.job()));
    for (uint32 i = 0; i < 3; ++i) {
        EXPECT_EQ(first.perThread[i].load(), 2u);
        EXPECT_EQ(second.perThread[i].load(), 0u);
    }
    EXPECT_FALSE(reportAssertions());

    // A new thread count restarts the pool: the old job ends, the next one is installed.
    ASSERT_TRUE(s.prepare(frame(8, 8, 2)));
    EXPECT_EQ(first.ended.load(), 3u);
    ASSERT_TRUE(s.runIteration(second.job()));
    EXPECT_EQ(second.perThread[0].load(), 1u);
    EXPECT_EQ(second.perThread[1].load(), 1u);
    owner.reset();
    EXPECT_EQ(second.ended.load(), 2u);
}

// Starts and stops of the render threads, each start with a few iterations: every job ends and
// every thread is joined.
TEST_F(KorvelThreadsConcurrency, HundredStartsAndStopsOfTheRenderThreads) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(120));
    const int threadsBefore = vessa::testing::processThreadCount();
    Solver& s = solver();
    for (uint32 cycle = 0; cycle < 100; ++cycle) {
        const uint32 threads = 1 + cycle % 4;
        IterationCounts counts(threads);
        ASSERT_TRUE(s.prepare(frame(8, 8, threads)));
        ASSERT_TRUE(s.changes.threads);
        for (uint32 iteration = 1; iteration <= 3; ++iteration) {
            ASSERT_TRUE(s.runIteration(counts.job()));
            for (const auto& n : counts.perThread) ASSERT_EQ(n.load(), iteration);
        }
        s.renderThreads.stop();
        ASSERT_EQ(counts.ended.load(), threads);
    }
    owner.reset();
    EXPECT_EQ(vessa::testing::threadCountSettledAt(threadsBefore), threadsBefore);
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
