// The engine's service threads: when a wake runs the task, and how a burst is taken together.
#include "core/sdk_engine/service_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/engine/waitable_flag.h"
#include "core/testing/watchdog_test_support.h"

namespace qm::vessa_sdk::impl {
namespace {

using namespace std::chrono_literals;
using vessa::WaitableFlag;
using vessa::testing::Watchdog;

// A task that counts its runs and reports work pending on the runs the test asks for.
struct CountedTask {
    std::atomic<int> runs{0};
    std::atomic<bool> busy{false};
    WaitableFlag ran;
    bool operator()() {
        ++runs;
        ran = true;
        return busy.load();
    }
    // Waits for the next run; false when none came within `limit`.
    bool nextRun(std::chrono::milliseconds limit) {
        const bool came = ran.waitFor(true, limit);
        ran = false;
        return came;
    }
};

// A period far longer than any test: waiting for it would trip the watchdog.
constexpr std::chrono::microseconds kLongPeriod = std::chrono::hours(1);

TEST(ServiceThreadConcurrency, AWakeAfterAnIdleSpellRunsTheTaskAtOnce) {
    const Watchdog watchdog(std::chrono::seconds(60));
    CountedTask task;
    ServiceThread thread([&] { return task(); }, kLongPeriod, true);
    ASSERT_TRUE(task.nextRun(10s));
    // Idle since the first run, which found nothing: the wake is served now, not a period on.
    for (int wake = 0; wake < 3; ++wake) {
        thread.wake();
        EXPECT_TRUE(task.nextRun(10s)) << wake;
    }
    EXPECT_EQ(task.runs, 4);
}

TEST(ServiceThreadConcurrency, AWakeWithinAPeriodOfBusyRunWaitsForThePeriod) {
    const Watchdog watchdog(std::chrono::seconds(60));
    CountedTask task;
    task.busy = true;
    ServiceThread thread([&] { return task(); }, kLongPeriod, true);
    ASSERT_TRUE(task.nextRun(10s));
    // The run found work: what comes within the period waits for its end, taken together.
    thread.wake();
    thread.wake();
    EXPECT_FALSE(task.nextRun(50ms));
    EXPECT_EQ(task.runs, 1);
    // A stop ends the wait at once.
    thread.stop();
    EXPECT_EQ(task.runs, 1);
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
