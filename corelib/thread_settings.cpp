/*
 * Fits thread names to the system's limit and lowers the calling thread's nice value. Both
 * priority functions count their step from the process's value, not the thread's own, so on a
 * thread other than the main one their steps do not add up.
 */
#include "corelib/thread_settings.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "corelib/log_dev.h"
#include "corelib/os/last_error.h"
#include "corelib/os/processors.h"

namespace qm::vessa {

namespace {

constexpr int kWeakestNice = 19;

bool isUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The calling thread's nice value to the process's + `step`.
void lowerCallingThread(int step) {
    // -1 is also a valid nice value, so only errno, cleared beforehand, tells a failure from a
    // result.
    errno = 0;
    const int processNice = ::getpriority(PRIO_PROCESS, ::getpid());
    if (processNice == -1 && errno != 0) return;
    const int wanted = std::min(processNice + step, kWeakestNice);
    os::clearCurrentError();
    if (::setpriority(PRIO_PROCESS, ::gettid(), wanted) == 0) return;
    os::captureCurrentError("setpriority");
    logDevInfo("Thread priority %d refused: %s.", wanted, os::currentErrorMessage().buf());
}

}  // namespace

size_t threadNameLength(const String& name) {
    size_t length = std::min<size_t>(name.len(), kThreadNameBytes);
    // name[length] is the first byte cut off. While it continues a character, the cut moves back
    // to that character's start.
    if (length < name.len())
        while (length > 0 && isUtf8Continuation(name[length])) --length;
    return length;
}

bool nameThread(pthread_t thread, const String& name) {
    char shortened[kThreadNameBytes + 1] = {};
    // The zeroed extra byte keeps the name terminated even at full length.
    std::memcpy(shortened, name.buf(), threadNameLength(name));
    return ::pthread_setname_np(thread, shortened) == 0;
}

void setThreadPriorityBelowNormal() {
    lowerCallingThread(5);
}

void setThreadPriorityLowest() {
    lowerCallingThread(10);
}

void preventSystemSleep() {
    if (os::useHighPriority()) logDevInfo("Setting thread to disallow sleep.");
}

}  // namespace qm::vessa
