// How much the threads of this process ran over an interval, read from the system's scheduler
// statistics: a thread that waits on a condition neither runs nor is woken, one that polls is
// woken at every poll, whatever the machine's load.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "corelib/types.h"

namespace qm::vessa::testing {

struct ThreadActivity {
    uint64 runNanoseconds = 0;  // processor time
    uint64 switchIns = 0;       // times the thread was put on a processor
};

// What thread `tid` of this process has done so far; nothing when the system does not say.
inline std::optional<ThreadActivity> activityOf(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    ThreadActivity activity;
    uint64 waitedNanoseconds = 0;
    if (!(in >> activity.runNanoseconds >> waitedNanoseconds >> activity.switchIns))
        return std::nullopt;
    return activity;
}

// Every thread of the process but the calling one, with what it has done so far.
inline std::map<pid_t, ThreadActivity> otherThreads() {
    std::map<pid_t, ThreadActivity> threads;
    const pid_t self = pid_t(::gettid());
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            const pid_t tid = pid_t(std::atoi(entry->d_name));
            if (tid == self) continue;
            if (const auto activity = activityOf(tid)) threads[tid] = *activity;
        }
        closedir(dir);
    }
    return threads;
}

// What the other threads did, together, while the calling thread slept for `interval`; a thread
// that ended meanwhile is left out, one that began counts from its start.
inline ThreadActivity otherThreadsDuring(std::chrono::milliseconds interval) {
    const std::map<pid_t, ThreadActivity> before = otherThreads();
    std::this_thread::sleep_for(interval);
    ThreadActivity sum;
    for (const auto& [tid, after] : otherThreads()) {
        const auto found = before.find(tid);
        const ThreadActivity start = found == before.end() ? ThreadActivity() : found->second;
        sum.runNanoseconds += after.runNanoseconds - start.runNanoseconds;
        sum.switchIns += after.switchIns - start.switchIns;
    }
    return sum;
}

// What thread `tid` did while the calling thread slept for `interval`.
inline ThreadActivity threadDuring(pid_t tid, std::chrono::milliseconds interval) {
    const ThreadActivity start = activityOf(tid).value_or(ThreadActivity());
    std::this_thread::sleep_for(interval);
    const ThreadActivity end = activityOf(tid).value_or(start);
    return {end.runNanoseconds - start.runNanoseconds, end.switchIns - start.switchIns};
}

// How long the quiet tests watch a wait.
constexpr std::chrono::milliseconds kWatchedInterval{200};

// Whether threads were asleep over kWatchedInterval. A thread that waits on a condition is not
// woken at all; the few wakes allowed are those of the engine's watch thread (every 250 ms) and
// of a sanitizer's own background thread, while a poll every 10 microseconds wakes thousands of
// times and a thread that yields in a loop runs the whole interval.
inline bool asleep(const ThreadActivity& activity) {
    return activity.switchIns <= 20 && activity.runNanoseconds <= 20'000'000;
}

// Whether the scheduler statistics can be read here.
inline bool threadActivityKnown() {
    return activityOf(pid_t(::gettid())).has_value();
}

}  // namespace qm::vessa::testing
