// Guards for threaded tests: a watchdog that fails a hang instead of blocking the run, a scope
// that keeps the process on two processors so that its threads contend, and the process's thread
// count as the kernel keeps it.
#pragma once

#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace qm::vessa::testing {

// Ends the test program when the test has not finished in time: a hang fails the run instead of
// blocking it.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : m_thread([this, limit] {
              std::unique_lock lock(m_mutex);
              if (!m_finished.wait_for(lock, limit, [this] { return m_done; })) {
                  std::fprintf(stderr, "Watchdog: the test hangs.\n");
                  std::_Exit(3);
              }
          }) {}
    ~Watchdog() {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_finished.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::thread m_thread;
};

// Keeps the process on two processors while it lives, so that eight threads contend.
class TwoProcessors {
public:
    TwoProcessors() {
        m_saved = sched_getaffinity(0, sizeof(m_previous), &m_previous) == 0;
        cpu_set_t two;
        CPU_ZERO(&two);
        int kept = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu)
            if (m_saved && CPU_ISSET(cpu, &m_previous)) {
                CPU_SET(cpu, &two);
                ++kept;
            }
        if (kept > 0) sched_setaffinity(0, sizeof(two), &two);
    }
    ~TwoProcessors() {
        if (m_saved) sched_setaffinity(0, sizeof(m_previous), &m_previous);
    }

private:
    cpu_set_t m_previous;
    bool m_saved = false;
};

// The threads of the process, from the kernel's own count.
inline int processThreadCount() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

// The kernel counts a joined thread until it has reaped it, a moment after the join returns:
// the count once it reads `expected`, or after ten seconds.
inline int threadCountSettledAt(int expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int count = processThreadCount();
    while (count != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = processThreadCount();
    }
    return count;
}

}  // namespace qm::vessa::testing
