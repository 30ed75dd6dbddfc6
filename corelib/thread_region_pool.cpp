#include "corelib/thread_region_pool.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "corelib/log.h"
#include "corelib/os/processors.h"

namespace qm::vessa {

ThreadRegionPoolT::Worker::~Worker() {
    if (thread.joinable()) thread.join();
}

ThreadRegionPoolT::~ThreadRegionPoolT() {
    stop();
}

void ThreadRegionPoolT::start(uint32 count, bool singleShot) {
    stop();
    m_requested = count;
    if (count == 0) count = std::max(1u, os::numLogicalProcessors(-1));
    // One spare record beyond the workers, as the engine's pools keep.
    m_records.reset(new (std::nothrow) Worker[count + 1]);
    if (!m_records) {
        logError("Cannot allocate a worker pool of %u workers.", count);
        return;
    }
    m_recordCount = count + 1;
    m_singleShot = singleShot;
    m_spent = false;
    m_stop.store(false);
    m_pending.store(0);
    const bool pin = os::shouldSetThreadAffinity(count);
    for (uint32 i = 0; i < count; ++i) {
        Worker& worker = m_records[i];
        worker.index = i;
        try {
            worker.thread = std::thread([this, &worker] { workerLoop(worker); });
        } catch (const std::system_error& error) {
            logError("Cannot start worker %u of %u: %s.", i + 1, count, error.what());
            break;
        }
        if (pin) os::setThreadAffinity(worker.thread, i);
        m_workers.push_back(&worker);
    }
    m_count = uint32(m_workers.size());
}

void ThreadRegionPoolT::awaitSignal(Worker& worker) {
    std::unique_lock lock(worker.mutex);
    worker.wake.wait(lock, [&] { return worker.pending != 0; });
    --worker.pending;
}

void ThreadRegionPoolT::finishJob() {
    if (m_pending.fetch_sub(1) != 1) return;
    // Notified under the lock, so a waiter between its check and its sleep cannot miss it.
    std::lock_guard lock(m_doneMutex);
    m_done.notify_all();
}

void ThreadRegionPoolT::workerLoop(Worker& worker) {
    for (;;) {
        awaitSignal(worker);
        if (m_stop.load()) return;
        m_job(worker.index);
        finishJob();
        if (m_singleShot) return;
    }
}

void ThreadRegionPoolT::signalWorkers(bool stop) {
    if (stop)
        m_stop.store(true);
    else
        m_pending.store(m_count);
    for (Worker* worker : m_workers) {
        std::lock_guard lock(worker->mutex);
        ++worker->pending;
        worker->wake.notify_one();
    }
}

void ThreadRegionPoolT::waitForWorkers() {
    std::unique_lock lock(m_doneMutex);
    m_done.wait(lock, [&] { return m_pending.load() == 0; });
}

void ThreadRegionPoolT::run(Job job, bool wait) {
    waitForWorkers();
    if (m_count == 0 || m_spent) start(m_requested, m_singleShot);
    if (m_count == 0) {
        job(0);
        return;
    }
    m_job = std::move(job);
    m_spent = m_singleShot;
    signalWorkers(false);
    if (wait) waitForWorkers();
}

void ThreadRegionPoolT::stop() {
    if (!m_records) return;
    waitForWorkers();
    signalWorkers(true);
    m_workers.clear();
    m_records.reset();  // each record joins its thread
    m_recordCount = 0;
    m_count = 0;
}

}  // namespace qm::vessa
