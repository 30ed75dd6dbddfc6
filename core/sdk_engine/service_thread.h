#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "corelib/types.h"

namespace qm::vessa_sdk::impl {

// One of the engine's service threads: it runs its task, then waits `period` before the next
// run. A thread that sleeps when idle first waits to be woken whenever its task reports nothing
// left to do, so it polls only while work is pending and an idle engine costs no processor
// time.
class ServiceThread {
public:
    // The task answers whether work is still pending.
    using Task = std::function<bool()>;

    // Starts the thread at above-normal priority (kept normal without the privilege). Throws
    // std::system_error when no thread can be started.
    ServiceThread(Task task, std::chrono::microseconds period, bool sleepsWhenIdle);
    ServiceThread(const ServiceThread&) = delete;
    ServiceThread& operator=(const ServiceThread&) = delete;
    ~ServiceThread();

    // Runs the task soon, even when the thread sleeps.
    void wake();
    // Ends the loop and waits for the thread; again is harmless. Never called on the thread
    // itself (the engine moves its own end off its threads).
    void stop();

private:
    void run();

    Task m_task;
    std::chrono::microseconds m_period;
    bool m_sleepsWhenIdle;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_woken = false;
    std::atomic<int32> m_stop{0};
    std::thread m_thread;
};

}  // namespace qm::vessa_sdk::impl
