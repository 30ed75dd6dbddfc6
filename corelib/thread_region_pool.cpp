/*
 * Tracks one job's completion: the last worker to finish releases it, and wait takes it once.
 */
#include "corelib/thread_region_pool.h"

namespace qm::vessa {

namespace {

std::atomic<bool> g_recordsRefused{false};

}  // namespace

void WorkerPool::wait() {
    if (!m_awaiting) return;
    m_done.acquire();
    m_awaiting = false;
}

void WorkerPool::finishJob() {
    // fetch_sub returns the count before subtracting, so 1 marks the last worker.
    if (m_pending.fetch_sub(1, std::memory_order_acq_rel) == 1) m_done.release();
}

namespace impl {

void setWorkerRecordsRefused(bool refused) {
    g_recordsRefused.store(refused);
}

bool workerRecordsRefused() {
    return g_recordsRefused.load(std::memory_order_relaxed);
}

}  // namespace impl

}  // namespace qm::vessa
