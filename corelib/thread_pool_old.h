#pragma once

#include <algorithm>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <type_traits>

#include "corelib/atomics.h"
#include "corelib/log.h"
#include "corelib/thread_old.h"
#include "corelib/types.h"
#include "corelib/vessa_vector.h"

namespace qm::vessa {

// The older fixed-size worker pool. Workers that run out of work put their index into a ring of
// idle workers and signal the pool; the pool waits until every worker is idle, and shuts the
// workers down by setting their quit flag and waking them. The clients start the workers and
// write their loop, which the pool relies on as follows:
//
//   - A woken worker (run state kWaking) sets kAwake unless it must quit, runs runJob, then asks
//     requestWork and nextJob for more. When both refuse it goes idle: pushIdle, onWorkerIdle,
//     signalIdle, run state kWaiting, awaitWake.
//   - A woken worker whose quit flag is set puts itself back the same way (pushIdle, signalIdle),
//     sets kWaiting and ends: shutdown waits for that before it joins.
//   - A worker that meets an error sets its failure flag.
//
// A client's destructor calls shutdown first: its overrides are gone by the time this
// destructor runs, and its workers may still call them.
template <class T>
class ThreadPoolOld {
    static_assert(std::is_base_of_v<ThreadOld, T>, "the workers are ThreadOld");

public:
    explicit ThreadPoolOld(uint32 waitPeriodMs) : periodMs(waitPeriodMs) {}
    ThreadPoolOld(const ThreadPoolOld&) = delete;
    ThreadPoolOld& operator=(const ThreadPoolOld&) = delete;
    virtual ~ThreadPoolOld() { shutdown(); }

    // The base shares no work: it only reopens the worker's request slot.
    virtual void serveWorkRequest(T& worker) {
        if (worker.requester.load(std::memory_order_acquire) != ThreadOld::kNoRequester)
            worker.requester.exchange(ThreadOld::kNoRequester, std::memory_order_acq_rel);
    }
    virtual void runJob(T& worker) = 0;
    virtual bool requestWork(uint32 /*index*/) { return false; }
    virtual bool nextJob(T& /*worker*/) { return false; }
    virtual void onWorkerIdle(T& /*worker*/) {}
    // Runs on the waiting client's thread between waits.
    virtual void doEvents() {}

    // `count` fresh workers (not started) and an empty idle ring that holds them all. False,
    // logged, when the memory cannot be had.
    bool allocate(uint32 count) {
        const uint64 ringSize = std::bit_ceil(uint64(std::max<uint32>(count, 1)));
        head = tail = 0;
        if (!workers.create(count) || !idleRing.create(ringSize)) {
            logError("Cannot allocate a worker pool of %u workers.", count);
            workers.release();
            idleRing.release();
            mask = 0;
            return false;
        }
        mask = uint32(ringSize - 1);
        return true;
    }

    // Puts the worker `index` at the tail of the idle ring.
    void pushIdle(uint32 index) {
        withSpinLock(&ringLock, [&] { idleRing[tail++ & mask] = index; });
    }

    // Takes the index at the head of the ring, when the head is before `limit` (a tail value).
    bool popIdle(uint32& index, uint32 limit) {
        bool taken = false;
        withSpinLock(&ringLock, [&] {
            taken = head != limit;
            if (taken) index = idleRing[head++ & mask];
        });
        return taken;
    }

    uint32 idleCount() {
        uint32 idle = 0;
        withSpinLock(&ringLock, [&] { idle = tail - head; });
        return idle;
    }

    // Tells the waiting client that a worker went idle.
    void signalIdle() {
        std::lock_guard lock(mutex);
        ++signals;
        condition.notify_one();
    }

    // Wakes an idle worker taken from the ring, once it waits.
    void wakeWorker(uint32 index) {
        T& worker = workers[index];
        for (SpinWait wait; worker.runState.load(std::memory_order_acquire) != ThreadOld::kWaiting;)
            wait.once();
        worker.runState.store(ThreadOld::kWaking, std::memory_order_release);
        worker.wake();
    }

    // Wakes every worker that is idle now, taking them from the ring.
    void wakeIdleWorkers() {
        uint32 idleTail = 0;
        withSpinLock(&ringLock, [&] { idleTail = tail; });
        for (uint32 index = 0; popIdle(index, idleTail);) wakeWorker(index);
    }

    // Waits until every worker is idle and waiting, calling doEvents between waits of periodMs
    // (without waiting at all when periodMs is 0). False when a worker set its failure flag.
    bool waitIdle() {
        const uint32 count = uint32(workers.size());
        while (idleCount() != count) waitForSignal();
        for (T& worker : workers)
            for (SpinWait wait;
                 worker.runState.load(std::memory_order_acquire) != ThreadOld::kWaiting;)
                wait.once();
        return !anyFailed();
    }

    // Stops started workers (quit flag and a wake each), joins every thread and frees the
    // workers and the ring. A pool never started, or already shut down, is only joined and freed.
    void shutdown() {
        if (running) {
            waitIdle();
            for (T& worker : workers) worker.quit.store(true, std::memory_order_release);
            wakeIdleWorkers();
            waitIdle();
            running = false;
        }
        for (T& worker : workers) worker.join();
        workers.release();
        idleRing.release();
        head = tail = mask = 0;
    }

    Vector<T> workers;
    Vector<uint32> idleRing;
    uint32 head = 0;
    uint32 tail = 0;
    uint32 mask = 0;  // ring size - 1
    uint32 periodMs = 0;
    int32 ringLock = 0;
    std::mutex mutex;
    std::condition_variable condition;
    uint32 signals = 0;
    bool running = false;

private:
    bool anyFailed() const {
        return std::any_of(workers.begin(), workers.end(), [](const T& worker) {
            return worker.failed.load(std::memory_order_acquire);
        });
    }

    // Returns after a worker signalled, or after a wait without one when a worker failed.
    void waitForSignal() {
        for (;;) {
            std::unique_lock lock(mutex);
            if (signals == 0 && periodMs != 0)
                condition.wait_until(
                    lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(periodMs),
                    [this] { return signals != 0; });
            const bool signalled = signals != 0;
            if (signalled) --signals;
            lock.unlock();
            doEvents();
            if (signalled || anyFailed()) return;
        }
    }
};

}  // namespace qm::vessa
