#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "corelib/types.h"

namespace qm::vessa_sdk::impl {

// One of the engine's service threads: it runs its task, at most once a `period` while the task
// reports work pending. A thread that sleeps when idle waits to be woken whenever its task
// reports nothing left to do, so an idle engine costs no processor time; a wake runs the task
// at once when the last busy run is at least a period old, else a period after it, so that a
// burst is taken together.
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
