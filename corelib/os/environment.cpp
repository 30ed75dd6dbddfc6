#include "corelib/os/environment.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "corelib/log.h"
#include "corelib/os/last_error.h"

namespace qm::os {
namespace {

std::mutex& environmentLock() {
    // Never destroyed: the environment may be read while the process shuts down.
    static std::mutex* const instance = new std::mutex();
    return *instance;
}

}  // namespace

String getEnv(const String& name) {
    if (name.isEmpty()) return String();
    std::lock_guard lock(environmentLock());
    clearCurrentError();
    const char* value = std::getenv(name.buf());
    // Reading cannot fail here: an unset variable is simply absent.
    captureCurrentError("getEnv", false);
    return value ? String(value) : String();
}

int64 setEnv(const String& name, const String& value, bool overwrite) {
    if (name.isEmpty()) return -1;
    // The look and the write under one lock: two callers that both keep an existing value
    // must not both find none and overwrite each other.
    std::lock_guard lock(environmentLock());
    clearCurrentError();
    const char* current = std::getenv(name.buf());
    if (!overwrite && current && current[0]) {
        captureCurrentError("getEnv", false);
        return 0;
    }
    const int rc = value.isEmpty() ? ::unsetenv(name.buf()) : ::setenv(name.buf(), value.buf(), 1);
    captureCurrentError("setEnv", rc != 0);
    return rc == 0 ? 0 : -1;
}

int64 unsetEnv(const String& name) {
    return setEnv(name, String(), true);
}

int64 putEnv(const String& assignment) {
    const int64 equals = assignment.find('=');
    if (equals <= 0) {
        logError("Expected 'name=value' input for putEnv, got '%s'.", assignment.buf());
        return -1;
    }
    const String name = assignment.left(uint64(equals));
    const String value = assignment.substring(uint64(equals) + 1);
    return value.isEmpty() ? unsetEnv(name) : setEnv(name, value, true);
}

StringVector env() {
    StringVector entries;
    std::lock_guard lock(environmentLock());
    for (char** entry = environ; entry && *entry; ++entry) entries.push_back(String(*entry));
    return entries;
}

String getPath() {
    return getEnv("PATH");
}

int64 setPath(const String& value) {
    return setEnv("PATH", value, true);
}

}  // namespace qm::os
