#pragma once

#include <atomic>
#include <thread>

#include "corelib/semaphore.h"
#include "corelib/types.h"

namespace qm::vessa {

// A worker of the old pools (ThreadPoolOld): its thread, woken through a semaphore of its own. The
// run state, flags and requester are read and written from several threads, so they are atomics
// (stores release, loads acquire).
class ThreadOld {
public:
    // Run states.
    static constexpr int32 kWaiting = 0;  // waiting to be woken, or finished
    static constexpr int32 kWaking = 1;   // a wake is on its way
    static constexpr int32 kAwake = 2;
    static constexpr int32 kNoRequester = -1;

    ThreadOld() = default;
    ThreadOld(const ThreadOld&) = delete;
    ThreadOld& operator=(const ThreadOld&) = delete;
    ~ThreadOld() { join(); }

    // Adds one wake and signals the worker.
    void wake() { m_wake.release(); }
    // Called by the worker: waits for a wake and takes it.
    void awaitWake() { m_wake.acquire(); }
    // Joins the thread when it runs, which leaves the handle empty.
    void join();

    std::thread thread;
    std::atomic<int32> runState{kWaiting};
    // Set by a worker that met an error (the pool's wait then reports failure).
    std::atomic<bool> failed{false};
    std::atomic<bool> quit{false};
    // The index of a worker that asked this one for work.
    std::atomic<int32> requester{kNoRequester};

private:
    Semaphore m_wake;
};

}  // namespace qm::vessa
