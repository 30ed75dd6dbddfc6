#include "corelib/os/last_error.h"

#include <cerrno>
#include <cstring>
#include <mutex>

namespace qm::os {
namespace {

struct Record {
    std::mutex mutex;
    ErrorInfo info;
};

Record& record() {
    // Never destroyed: system calls may report errors during static destruction.
    static Record* const instance = new Record();
    return *instance;
}

String systemText(int code) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not live in `buffer`.
    return String(strerror_r(code, buffer, sizeof buffer));
}

void store(int64 code, const String& caller, const String& message) {
    const String trimmed = message.trim(true, true);
    Record& r = record();
    std::lock_guard lock(r.mutex);
    r.info = ErrorInfo{code, caller, trimmed};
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
    Record& r = record();
    std::lock_guard lock(r.mutex);
    r.info = ErrorInfo{};
    errno = 0;
}

ErrorInfo currentError() {
    Record& r = record();
    std::lock_guard lock(r.mutex);
    return r.info;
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
