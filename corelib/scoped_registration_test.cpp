/*
 * Checks that a registration swaps its value in and the earlier one back, calls its hook under the
 * lock, and keeps no value alive afterwards. The hook is a plain function pointer without a
 * context argument, so what it observes goes through the globals below.
 */
#include "corelib/scoped_registration.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qm {
namespace {

std::mutex gMutex;
std::string gSlot;
std::vector<std::string> gSeen;
bool gLockHeldInHook = false;

// Records what the slot holds at each change, and whether another thread could take the lock.
void recordChange() {
    gSeen.push_back(gSlot);
    bool locked = true;
    // A thread of its own, because calling try_lock on a std::mutex that the calling thread
    // already holds is undefined.
    std::thread([&] {
        locked = !gMutex.try_lock();
        if (!locked) gMutex.unlock();
    }).join();
    gLockHeldInHook = locked;
}

TEST(ScopedRegistration, NestedRegistrationsRestoreWhatEachReplaced) {
    gSlot = "base";
    {
        const ScopedRegistration<std::string> outer(gMutex, gSlot, "outer");
        EXPECT_EQ(gSlot, "outer");
        {
            const ScopedRegistration<std::string> inner(gMutex, gSlot, "inner");
            EXPECT_EQ(gSlot, "inner");
        }
        EXPECT_EQ(gSlot, "outer");
    }
    EXPECT_EQ(gSlot, "base");
}

TEST(ScopedRegistration, ChangeHookRunsUnderTheLockAfterEachSwap) {
    gSlot = "base";
    gSeen.clear();
    {
        const ScopedRegistration<std::string> registration(gMutex, gSlot, "mine", &recordChange);
        EXPECT_TRUE(gLockHeldInHook);
        // Cleared so that the check after the block can only pass through the hook's second run.
        gLockHeldInHook = false;
    }
    EXPECT_TRUE(gLockHeldInHook);
    EXPECT_EQ(gSeen, (std::vector<std::string>{"mine", "base"}));
}

TEST(ScopedRegistration, RegisteredValueIsReleasedWhenTheRegistrationEnds) {
    std::mutex mutex;
    std::shared_ptr<int> slot;
    const auto value = std::make_shared<int>(7);
    {
        const ScopedRegistration<std::shared_ptr<int>> registration(mutex, slot, value);
        EXPECT_EQ(slot, value);
        // The registration itself now holds the slot's earlier null, so it adds no owner.
        EXPECT_EQ(value.use_count(), 2);  // ours and the slot's
    }
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(value.use_count(), 1);
}

// Threads register in their own slots of one keyed registry while others read it.
TEST(ScopedRegistrationConcurrency, KeyedSlotsReturnToTheirEarlierValues) {
    // Each thread has a slot of its own, so the value it reads back must be its own round even
    // though all share one mutex.
    constexpr int kThreads = 4;
    std::mutex mutex;
    std::array<int, kThreads> slots{};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 1; round <= 200; ++round) {
                const ScopedRegistration<int> registration(mutex, slots[t], round);
                // Must come after the registration: its constructor takes and releases the same
                // mutex. Locals end in reverse order, so this lock is released before the
                // registration's destructor locks again.
                const std::lock_guard lock(mutex);
                EXPECT_EQ(slots[t], round);
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(slots, (std::array<int, kThreads>{}));
}

}  // namespace
}  // namespace qm
