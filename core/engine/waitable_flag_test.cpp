// Threads waiting for a flag: woken by its change, or by a wake to look at their own condition.
#include "core/engine/waitable_flag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/testing/watchdog_test_support.h"

namespace qm::vessa {
namespace {

TEST(WaitableFlagConcurrency, EveryWaiterWakesWhenTheFlagChanges) {
    const testing::Watchdog watchdog(std::chrono::seconds(60));
    WaitableFlag flag;
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            flag.waitFor(true);
            ++woken;
        });
    EXPECT_FALSE(flag.exchange(true));
    for (std::thread& waiter : waiters) waiter.join();
    EXPECT_EQ(woken, 4);
    // Already so: no wait.
    flag.waitFor(true);
    EXPECT_TRUE(flag.waitFor(true, std::chrono::milliseconds(0)));
    EXPECT_FALSE(flag.waitFor(false, std::chrono::milliseconds(1)));
}

TEST(WaitableFlagConcurrency, AWakeMakesAWaiterLookAtItsConditionAgain) {
    const testing::Watchdog watchdog(std::chrono::seconds(60));
    WaitableFlag ended;
    std::atomic<bool> requested{false};
    bool sawEnd = true;
    std::thread waiter([&] { sawEnd = ended.waitFor(true, [&] { return requested.load(); }); });
    requested = true;
    ended.wake();
    waiter.join();
    EXPECT_FALSE(sawEnd);
    EXPECT_FALSE(ended);
}

}  // namespace
}  // namespace qm::vessa
