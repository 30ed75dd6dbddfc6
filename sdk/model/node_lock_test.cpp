#include "sdk/model/node_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using qm::vessa_sdk::impl::NodeLock;

// A nested hold is released by its own unlock only: another thread gets in after the outermost.
TEST(NodeLock, AnotherThreadWaitsForTheOutermostRelease) {
    NodeLock lock;
    lock.lock();
    lock.lock();
    lock.unlock();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        std::lock_guard hold(lock);
        entered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered);
    lock.unlock();
    other.join();
    EXPECT_TRUE(entered);
}

// Holders on many threads, each re-entering once, never overlap; threads that end hand their
// tags to the next batch, which must find every lock free.
TEST(NodeLockConcurrency, HoldersOnManyThreadsExcludeEachOther) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 20000;
    NodeLock lock;
    long counter = 0;
    for (int batch = 0; batch < 3; ++batch) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < kRounds; ++i) {
                    std::lock_guard outer(lock);
                    std::lock_guard inner(lock);
                    ++counter;
                }
            });
        for (std::thread& thread : threads) thread.join();
    }
    EXPECT_EQ(counter, 3L * kThreads * kRounds);
}

}  // namespace
