/*
 * Checks that a FileLock keeps out another thread and another process for as long as it lives, and
 * that a failed lock reports its reason. The inner blocks in the tests matter: the end of the
 * block destroys the holder and so releases the lock.
 */
#include "corelib/os/file_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corelib/os/last_error.h"
#include "corelib/testing/os_test_support.h"

namespace qm::os {
namespace {

struct FileLockTest : testing::TempTree {
    std::string lockPath() const { return at("work.lock"); }
    // Whether util-linux's flock, another process, gets the lock at once.
    bool freeForAnotherProcess() const {
        // With -n, flock exits with a non-zero status instead of waiting when the lock is held.
        // Otherwise it runs true, whose 0 comes back, and its lock ends with the process.
        return std::system(("flock -n '" + lockPath() + "' true").c_str()) == 0;
    }
};

using FileLockConcurrency = FileLockTest;

TEST_F(FileLockConcurrency, AThreadWaitsUntilTheHolderLetsGo) {
    std::mutex journalLock;
    std::vector<std::string> journal;
    const auto note = [&](const char* line) {
        std::lock_guard guard(journalLock);
        journal.push_back(line);
    };
    // Declared outside the block so that it is joined after the holder is gone; a join inside
    // would wait forever for a thread that is itself waiting for the lock.
    std::thread second;
    {
        FileLock held(String(lockPath().c_str()));
        ASSERT_TRUE(held.ok());
        second = std::thread([&] {
            FileLock waited(String(lockPath().c_str()));
            note(waited.ok() ? "second locked" : "second failed");
        });
        // Long enough for the second thread to reach its lock while this one holds it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Noted while the lock is still held, so the second thread cannot have written its line
        // yet, however the threads are scheduled.
        note("first released");
    }
    second.join();
    EXPECT_EQ(journal, (std::vector<std::string>{"first released", "second locked"}));
}

TEST_F(FileLockTest, AnotherProcessIsKeptOutWhileTheLockIsHeld) {
    {
        FileLock held(String(lockPath().c_str()));
        ASSERT_TRUE(held.ok());
        EXPECT_FALSE(freeForAnotherProcess());
    }
    EXPECT_TRUE(freeForAnotherProcess());
    EXPECT_TRUE(present(lockPath())) << "the lock file stays behind";
}

TEST_F(FileLockTest, ALockFileThatCannotBeMadeFailsWithTheReason) {
    // Cleared first, so that a message found below comes from this failure.
    clearCurrentError();
    // Opening can create the file but not the directory "missing", so it fails.
    FileLock lock(String(at("missing/work.lock").c_str()));
    EXPECT_FALSE(lock.ok());
    EXPECT_NE(std::string(currentErrorMessage().buf()), "");
}

}  // namespace
}  // namespace qm::os
