#include "corelib/thread_pool_old.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/testing/watchdog_test_support.h"

namespace {

using qm::uint32;
using qm::vessa::ThreadOld;
using qm::vessa::ThreadPoolOld;
using qm::vessa::testing::Watchdog;

struct TestWorker : ThreadOld {
    uint32 index = 0;
};

// A client of the pool with the worker loop the pool relies on. Each woken worker runs one
// job: it waits until `release` allows it, counts itself and may raise its failure flag.
class TestPool : public ThreadPoolOld<TestWorker> {
public:
    explicit TestPool(uint32 periodMs) : ThreadPoolOld(periodMs) {}
    ~TestPool() override { shutdown(); }

    // Starts `count` workers, which go idle at once.
    void start(uint32 count) {
        ASSERT_TRUE(allocate(count));
        for (uint32 i = 0; i < count; ++i) {
            TestWorker& worker = workers[i];
            worker.index = i;
            worker.thread = std::thread([this, &worker] { loop(worker); });
        }
        running = true;
    }

    // Each job takes its own place in line: jobs that read a shared count of finished jobs
    // could all be released by the first job's events.
    void runJob(TestWorker& worker) override {
        const uint32 place = jobsStarted.fetch_add(1) + 1;
        while (!released(place)) std::this_thread::yield();
        if (worker.index == failingWorker) worker.failed.store(true);
        jobsRun.fetch_add(1);
    }
    void doEvents() override { events.fetch_add(1); }

    // A job may end once doEvents ran `eventsPerJob` times per job.
    bool released(uint32 job) const { return events.load() >= eventsPerJob * job; }

    std::atomic<uint32> jobsStarted{0};
    std::atomic<uint32> jobsRun{0};
    std::atomic<uint32> events{0};
    uint32 eventsPerJob = 0;
    uint32 failingWorker = ~0u;

private:
    void goIdle(TestWorker& worker) {
        pushIdle(worker.index);
        signalIdle();
        worker.runState.store(ThreadOld::kWaiting, std::memory_order_release);
    }

    void loop(TestWorker& worker) {
        for (;;) {
            goIdle(worker);
            worker.awaitWake();
            if (worker.quit.load(std::memory_order_acquire)) break;
            worker.runState.store(ThreadOld::kAwake, std::memory_order_release);
            do {
                runJob(worker);
            } while (requestWork(worker.index) || nextJob(worker));
            onWorkerIdle(worker);
        }
        goIdle(worker);
    }
};

TEST(ThreadPoolOld, WorkersAllIdleReturnsAtOnce) {
    for (const bool failing : {false, true}) {
        TestPool pool(60000);
        ASSERT_TRUE(pool.allocate(3));
        for (uint32 i = 0; i < 3; ++i) pool.pushIdle(i);
        if (failing) pool.workers[1].failed.store(true);
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(pool.waitIdle(), !failing);
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
        EXPECT_EQ(pool.events.load(), 0u);
    }
}

TEST(ThreadPoolOld, AFailedWorkerMakesTheWaitFail) {
    Watchdog watchdog(std::chrono::seconds(120));
    TestPool pool(5);
    pool.failingWorker = 1;
    pool.start(3);
    EXPECT_TRUE(pool.waitIdle());
    pool.wakeIdleWorkers();
    EXPECT_FALSE(pool.waitIdle());
    EXPECT_EQ(pool.jobsRun.load(), 3u);
}

// With no wait period the client thread keeps calling doEvents while the workers work: the
// jobs end only after many calls, and no signal comes meanwhile that could end a wait.
TEST(ThreadPoolOld, PeriodZeroPollsDoEventsWithoutWaiting) {
    Watchdog watchdog(std::chrono::seconds(120));
    TestPool pool(0);
    pool.start(2);
    EXPECT_TRUE(pool.waitIdle());
    pool.eventsPerJob = 1000;
    pool.wakeIdleWorkers();
    EXPECT_TRUE(pool.waitIdle());
    EXPECT_EQ(pool.jobsRun.load(), 2u);
    EXPECT_GE(pool.events.load(), 2000u);
}

TEST(ThreadPoolOld, ShutdownJoinsAndFreesOnceAndANewPoolOnlyFrees) {
    TestPool never(1000);
    ASSERT_TRUE(never.allocate(4));
    never.shutdown();
    EXPECT_EQ(never.workers.size(), 0u);
    EXPECT_EQ(never.idleRing.size(), 0u);

    Watchdog watchdog(std::chrono::seconds(120));
    TestPool pool(1000);
    pool.start(3);
    EXPECT_TRUE(pool.waitIdle());
    pool.wakeIdleWorkers();
    pool.shutdown();
    EXPECT_EQ(pool.jobsRun.load(), 3u);
    EXPECT_FALSE(pool.running);
    EXPECT_EQ(pool.workers.size(), 0u);
    EXPECT_EQ(pool.idleRing.size(), 0u);
    pool.shutdown();
    EXPECT_EQ(pool.workers.size(), 0u);
}

TEST(ThreadPoolOld, BaseServesAWorkRequestByReopeningTheSlot) {
    TestPool pool(0);
    ASSERT_TRUE(pool.allocate(1));
    pool.workers[0].requester.store(3);
    pool.serveWorkRequest(pool.workers[0]);
    EXPECT_EQ(pool.workers[0].requester.load(), ThreadOld::kNoRequester);
}

TEST(ThreadPoolOldConcurrency, ThousandRoundsOfCreateWorkDestroy) {
    Watchdog watchdog(std::chrono::seconds(300));
    for (int round = 0; round < 1000; ++round) {
        TestPool pool(round % 2 ? 0 : 1000);
        pool.start(3);
        pool.wakeIdleWorkers();
        ASSERT_TRUE(pool.waitIdle()) << round;
        pool.wakeIdleWorkers();
        // The destructor shuts down while the second job may still run.
        if (round % 3 == 0) {
            ASSERT_TRUE(pool.waitIdle());
        }
    }
}

}  // namespace
