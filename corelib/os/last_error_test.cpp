#include "corelib/os/last_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    errno = EINVAL;
    captureCurrentError("mkDir", false);
    EXPECT_EQ(currentErrorCode(), 0);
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
    setCurrentError(4, "second", "other");
    EXPECT_EQ(copy.code, 3);
    EXPECT_EQ(copy.caller, "first");
    EXPECT_EQ(copy.message, "kept");
}

}  // namespace
