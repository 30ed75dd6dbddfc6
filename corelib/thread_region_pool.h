#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <system_error>
#include <thread>
#include <type_traits>

#include "corelib/atomics.h"
#include "corelib/log.h"
#include "corelib/os/processors.h"
#include "corelib/pool_worker.h"
#include "corelib/semaphore.h"
#include "corelib/soft_assertions.h"
#include "corelib/thread.h"
#include "corelib/thread_region.h"
#include "corelib/types.h"
#include "corelib/vessa_vector.h"

namespace qm::vessa {

// What a pool is apart from its record type: the wake and completion protocol, and what a
// record reaches through its pool pointer (the workers to steal from; the render threads' own
// end of an iteration). Only ThreadRegionPoolT makes one.
class WorkerPool {
public:
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Takes the completion of the job in flight, if any: returns once every worker woken for it
    // has finished its part.
    void wait();

    // A woken worker's end of its part of the job: the last of them releases the completion.
    void finishJob();

    // The workers whose thread runs.
    uint32 workerCount() const { return m_count; }
    // The workers woken for the current job, 0 to activeCount() - 1.
    uint32 activeCount() const { return m_active; }
    // Set once the workers are told to end.
    bool stopping() const { return m_stop.load(std::memory_order_acquire); }
    PoolWorker& worker(uint32 i) const { return *m_workerPtrs[i]; }

protected:
    WorkerPool() = default;
    ~WorkerPool() = default;

    std::atomic<bool> m_stop{false};
    Vector<PoolWorker*> m_workerPtrs;
    Semaphore m_done;
    uint32 m_count = 0;
    uint32 m_active = 0;
    // Woken workers that have not finished the current job.
    std::atomic<int32> m_pending{0};
    // A job was woken and its completion is not taken yet.
    bool m_awaiting = false;
};

namespace impl {
// While set, every start finds its worker records refused, as when memory runs out: for the
// tests of that case.
void setWorkerRecordsRefused(bool refused);
bool workerRecordsRefused();
}  // namespace impl

// The engine's worker pool: a fixed set of threads, one per processor unless asked otherwise,
// that runs one job at a time on all of its workers, each job call receiving the worker's own
// record T. The ranges and regions runs give each worker its share first; records that derive
// from Thread may then take half of a busy worker's rest (see ThreadRegion::forEachItem).
//
// A pool started one-shot runs one job per thread: each thread waits once, runs the job it is
// woken for and ends. That job may run for the life of the pool, finishing iterations with
// finishJob and waiting on its wake semaphore again (the render threads do); the pool then keeps
// it: a run meanwhile records a soft assertion, changes nothing and returns false. A one-shot
// pool whose job has ended, or any pool whose workers were stopped, starts its threads again for
// the next run.
//
// A run with `wait` returns once every woken worker has finished; without, the next run, wait()
// or the destructor takes the completion. A run with nothing to share wakes nobody. A run
// allocates nothing but the function object of its job.
//
// The pool is driven from one thread at a time. A pool whose records or threads cannot be had
// still does every run in full: with fewer threads, or none (the calling thread then runs the
// job on a record of its own).
template <class T = PoolWorker>
class ThreadRegionPoolT : public WorkerPool {
    static_assert(std::is_base_of_v<PoolWorker, T>, "a pool's records are pool workers");
    static constexpr bool kStealing = std::is_base_of_v<Thread, T>;

public:
    using Job = std::function<void(T&)>;

    ThreadRegionPoolT() = default;
    // Takes any owed completion, then ends and joins every thread.
    ~ThreadRegionPoolT() { stopAndJoin(); }

    // (Re)starts `count` workers, 0 meaning one per processor the process may run on; running
    // workers are stopped and joined first. Threads are pinned to processors only when the
    // system asks for it. False, logged, when not every worker runs: without memory for the
    // records none does, and a thread that cannot be created leaves the pool the workers
    // started before it.
    bool start(uint32 count = 0, bool oneShot = false);

    // Runs `job` with the items [0, items) shared among the workers.
    bool runRange(uint32 items, Job job,
                  bool wait = true) requires std::is_base_of_v<ThreadRegion, T> {
        return run(job, wait, [items](T& record, uint32 workers) {
            return record.assignRange(items, workers);
        });
    }

    // Runs `job` with the pixels of the width × height rectangle at (x0, y0) shared among the
    // workers as pixel runs, or with `byRows` as bands of whole rows. False, logged, for a
    // rectangle of more pixels than 32 bits count or reaching past the 32-bit coordinates.
    bool runRegion(uint32 x0, uint32 y0, uint32 width, uint32 height, bool byRows, Job job,
                   bool wait = true) requires std::is_base_of_v<ThreadRegion, T> {
        if (!countable(x0, y0, width, height)) return false;
        return run(job, wait, [=](T& record, uint32 workers) {
            return record.assignRegion(x0, y0, width, height, workers, byRows);
        });
    }

    // Runs `job` on every worker, which works from its record's own state.
    bool runAll(Job job, bool wait = true) {
        return run(job, wait, [](T&, uint32) { return true; });
    }

    // Wakes the workers of the current job for another round of it, or, with `stop`, every
    // worker to end. Nothing while a completion is owed or once stopped, and no round without a
    // job and a worker to take it.
    void signalWorkers(bool stop);
    // Takes any owed completion, then ends and joins every thread; the next run starts them
    // again.
    void stop() { stopAndJoin(); }

    T& record(uint32 i) { return m_workers[i]; }
    // Records held: one spare beyond the workers asked for.
    uint64 recordCount() const {
        return m_workers.empty() ? 0 : m_workers.size() + Vector<T>::kSpare;
    }

private:
    // The run protocol shared by the three runs; `assign(record, workers)` gives a record its
    // share, false when it gets none.
    template <class Assign>
    bool run(Job& job, bool wait, Assign&& assign);
    // Starts a pool never started, stopped, or one-shot and done with its job. False when its
    // one-shot threads still run their job.
    bool readyForRun();
    bool createRecords(uint32 count);
    bool launch(T& record, uint32 count);
    void loop(T& record);
    void oneShotBody(T& record);
    void stopAndJoin();
    static bool countable(uint32 x0, uint32 y0, uint32 width, uint32 height);

    Job m_job;  // destroyed last, after the threads that call it
    Vector<T> m_workers;
    bool m_started = false;
    // The count and mode of the last start, for a run that starts the pool again.
    uint32 m_requested = 0;
    bool m_oneShot = false;
    // One-shot threads were woken for a job; those still inside it.
    bool m_jobWoken = false;
    std::atomic<uint32> m_inJob{0};
};

template <class T>
bool ThreadRegionPoolT<T>::start(uint32 count, bool oneShot) {
    stopAndJoin();
    m_started = true;
    m_requested = count;
    m_oneShot = oneShot;
    m_jobWoken = false;
    m_inJob.store(0);
    m_stop.store(false);
    m_awaiting = false;
    m_pending.store(0);
    if (count == 0) count = std::max(1u, os::numLogicalProcessors(-1));
    if (!createRecords(count)) return false;
    const bool pin = os::shouldSetThreadAffinity(count);
    for (uint32 i = 0; i < count; ++i) {
        T& record = m_workers[i];
        m_workerPtrs[i] = &record;
        record.index = record.slot = i;
        if constexpr (kStealing) {
            record.pool = this;
            record.owner = Thread::kFree;
        }
        if (!launch(record, count)) break;
        if (pin) os::setThreadAffinity(record.thread, i);
        ++m_count;
    }
    m_active = m_count;
    return m_count == count;
}

template <class T>
bool ThreadRegionPoolT<T>::createRecords(uint32 count) {
    if (!impl::workerRecordsRefused() && m_workers.create(count) && m_workerPtrs.create(count))
        return true;
    m_workers.release();
    m_workerPtrs.release();
    logError(
        "Worker pool: no memory for the records of %u workers; the calling thread runs "
        "every job.",
        count);
    return false;
}

template <class T>
bool ThreadRegionPoolT<T>::launch(T& record, uint32 count) {
    try {
        if (m_oneShot)
            record.thread = std::thread([this, &record] { oneShotBody(record); });
        else
            record.thread = std::thread([this, &record] { loop(record); });
        return true;
    } catch (const std::system_error& error) {
        logError("Worker pool: %u of %u worker threads started (%s).", record.index, count,
                 error.what());
        return false;
    }
}

template <class T>
void ThreadRegionPoolT<T>::loop(T& record) {
    for (;;) {
        record.wake.acquire();
        if (stopping()) return;
        m_job(record);
        finishJob();
    }
}

template <class T>
void ThreadRegionPoolT<T>::oneShotBody(T& record) {
    record.wake.acquire();
    if (stopping()) return;
    m_job(record);
    // Before the completion, so that a run that has taken it finds every thread out of the job.
    m_inJob.fetch_sub(1);
    if (!stopping()) finishJob();
}

template <class T>
bool ThreadRegionPoolT<T>::readyForRun() {
    if (!m_started || stopping()) {
        start(m_requested, m_oneShot);
        return true;
    }
    if (!m_oneShot || !m_jobWoken) return true;
    if (m_inJob.load() != 0) {
        recordAssertion("one-shot pool job replaced while running");
        return false;
    }
    start(m_requested, true);
    return true;
}

template <class T>
template <class Assign>
bool ThreadRegionPoolT<T>::run(Job& job, bool wait, Assign&& assign) {
    this->wait();
    if (!readyForRun()) return false;
    if (m_count == 0) {
        T alone;
        if (assign(alone, 1)) job(alone);
        return true;
    }
    m_job.swap(job);
    uint32 shared = 0;
    for (uint32 i = 0; i < m_count; ++i) shared += assign(m_workers[i], m_count) ? 1 : 0;
    m_active = shared;
    if (shared == 0) return true;
    if (m_oneShot) {
        m_jobWoken = true;
        m_inJob.store(shared);
    }
    signalWorkers(false);
    if (wait) this->wait();
    return true;
}

template <class T>
void ThreadRegionPoolT<T>::signalWorkers(bool stop) {
    if (m_awaiting || stopping()) return;
    const uint32 woken = stop ? m_count : m_active;
    if (stop) {
        m_stop.store(true, std::memory_order_release);
    } else {
        const bool answerable = m_job && (!m_oneShot || m_inJob.load() != 0);
        if (woken == 0 || !answerable) return;
        m_pending.exchange(int32(woken));
    }
    if constexpr (kStealing)
        for (uint32 i = 0; i < woken; ++i) atomicExchange(&m_workers[i].owner, Thread::kFree);
    for (uint32 i = 0; i < woken; ++i) m_workerPtrs[i]->wake.release();
    if (!stop) m_awaiting = true;
}

template <class T>
void ThreadRegionPoolT<T>::stopAndJoin() {
    wait();
    signalWorkers(true);
    for (T& record : m_workers)
        if (record.thread.joinable()) record.thread.join();
    m_workers.release();
    m_workerPtrs.release();
    m_count = m_active = 0;
}

template <class T>
bool ThreadRegionPoolT<T>::countable(uint32 x0, uint32 y0, uint32 width, uint32 height) {
    constexpr uint64 kLimit = std::numeric_limits<uint32>::max();
    if (uint64(width) * height <= kLimit && uint64(x0) + width <= kLimit &&
        uint64(y0) + height <= kLimit)
        return true;
    logError("Worker pool: a region of %u x %u pixels at (%u, %u) does not fit 32-bit counts.",
             width, height, x0, y0);
    return false;
}

}  // namespace qm::vessa
