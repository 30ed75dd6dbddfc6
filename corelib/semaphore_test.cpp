#include "corelib/semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/testing/watchdog_test_support.h"

namespace {

using qm::uint32;
using qm::vessa::Semaphore;

// Releases now and then pause long enough for the waiters to stop watching the count and sleep:
// every release is taken once, by a spinning waiter or a sleeping one, and none is lost.
TEST(SemaphoreConcurrency, EveryReleaseIsTakenOnce) {
    qm::vessa::testing::Watchdog watchdog(std::chrono::seconds(120));
    constexpr uint32 kWaiters = 4, kRounds = 2000;
    Semaphore semaphore;
    std::atomic<uint32> taken{0};
    std::vector<std::thread> waiters;
    for (uint32 w = 0; w < kWaiters; ++w)
        waiters.emplace_back([&] {
            for (uint32 i = 0; i < kRounds; ++i) {
                semaphore.acquire();
                taken.fetch_add(1);
            }
        });
    for (uint32 i = 0; i < kWaiters * kRounds; ++i) {
        if (i % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        semaphore.release();
    }
    for (std::thread& waiter : waiters) waiter.join();
    EXPECT_EQ(taken.load(), kWaiters * kRounds);
}

}  // namespace
