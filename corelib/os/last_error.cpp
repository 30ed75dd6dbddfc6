#include "corelib/os/last_error.h"

#include <cerrno>
#include <cstring>

namespace qm::os {
namespace {

// One record per thread: a failed call reads its own reason, never one another thread stored
// in between. Once the thread's record is destroyed (a system call during thread or process
// teardown), the flag, which needs no destruction, keeps stores away from it and reads give
// the empty record.
thread_local bool recordGone = false;

struct Record {
    ErrorInfo info;
    ~Record() { recordGone = true; }
};

thread_local Record record;

String systemText(int code) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not live in `buffer`.
    return String(strerror_r(code, buffer, sizeof buffer));
}

void store(int64 code, const String& caller, const String& message) {
    if (!recordGone) record.info = ErrorInfo{code, caller, message.trim(true, true)};
}

}  // namespace

void captureCurrentError(const String& caller, bool failed) {
    const int code = failed ? errno : 0;
    store(code, caller, systemText(code));
}

void setCurrentError(int64 code, const String& caller, const String& message) {
    store(code, caller, message);
}

void clearCurrentError() {
    store(0, String(), String());
    errno = 0;
}

ErrorInfo currentError() {
    return recordGone ? ErrorInfo{} : record.info;
}

int64 currentErrorCode() {
    return currentError().code;
}

String currentErrorCaller() {
    return currentError().caller;
}

String currentErrorMessage() {
    return currentError().message;
}

}  // namespace qm::os
