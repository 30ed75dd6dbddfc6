/*
 * Checks the per-thread error record through its public functions: errno captured after a call,
 * values set directly, clearing, and isolation between threads. The record outlives a single test
 * when tests share a thread, so each one first clears it or stores its own values before reading.
 */
#include "corelib/os/last_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <latch>
#include <thread>

namespace {

using namespace qm::os;

TEST(LastError, CapturesFailedCall) {
    clearCurrentError();
    const bool failed = std::fopen("/nonexistent-folder/x", "r") == nullptr;
    captureCurrentError("Fopen", failed);
    EXPECT_EQ(currentErrorCode(), ENOENT);
    EXPECT_EQ(currentErrorCaller(), "Fopen");
    EXPECT_EQ(currentErrorMessage(), std::strerror(ENOENT));
}

// glibc may leave errno set by a call that succeeded: success records code 0 and the text for 0.
TEST(LastError, SuccessRecordsCodeZero) {
    clearCurrentError();
    // A stale errno is planted so that a capture ignoring `failed` would record EINVAL instead of
    // 0.
    errno = EINVAL;
    captureCurrentError("mkDir", false);
    EXPECT_EQ(currentErrorCode(), 0);
    // Storing trims the message, so the expected text is trimmed too.
    EXPECT_EQ(currentErrorMessage(), qm::String(std::strerror(0)).trim());
}

TEST(LastError, SetTrimsMessage) {
    setCurrentError(5, "x", "  text \r\n");
    const ErrorInfo info = currentError();
    EXPECT_EQ(info.code, 5);
    EXPECT_EQ(info.caller, "x");
    EXPECT_EQ(info.message, "text");
}

TEST(LastError, ClearResetsRecordAndErrno) {
    setCurrentError(7, "y", "z");
    // setCurrentError never assigns errno, so a nonzero value is planted separately for the last
    // check.
    errno = EACCES;
    clearCurrentError();
    EXPECT_EQ(currentErrorCode(), 0);
    EXPECT_TRUE(currentErrorCaller().isEmpty());
    EXPECT_TRUE(currentErrorMessage().isEmpty());
    EXPECT_EQ(errno, 0);
}

TEST(LastError, CopyOutlivesLaterChanges) {
    setCurrentError(3, "first", "kept");
    const ErrorInfo copy = currentError();
    clearCurrentError();
    // Overwrites all three fields; a result still tied to the record would now show 4 and
    // "second".
    setCurrentError(4, "second", "other");
    EXPECT_EQ(copy.code, 3);
    EXPECT_EQ(copy.caller, "first");
    EXPECT_EQ(copy.message, "kept");
}

// Both threads store before either reads: with one record for the process, one of them would
// read the other's reason.
TEST(LastError, EachThreadReadsItsOwnRecord) {
    std::latch stored(2);
    // Each thread writes only its own element, and the joins order those writes before the checks.
    ErrorInfo seen[2];
    auto run = [&](int i) {
        setCurrentError(10 + i, i == 0 ? "first" : "second", i == 0 ? "one" : "two");
        stored.arrive_and_wait();
        seen[i] = currentError();
    };
    std::thread a(run, 0), b(run, 1);
    a.join();
    b.join();
    EXPECT_EQ(seen[0].code, 10);
    EXPECT_EQ(seen[0].caller, "first");
    EXPECT_EQ(seen[0].message, "one");
    EXPECT_EQ(seen[1].code, 11);
    EXPECT_EQ(seen[1].caller, "second");
    EXPECT_EQ(seen[1].message, "two");
}

}  // namespace
