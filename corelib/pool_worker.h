#pragma once

#include <thread>

#include "corelib/semaphore.h"
#include "corelib/types.h"

namespace qm::vessa {

// A worker of a ThreadRegionPoolT: its thread, the semaphore that wakes it for each job and its
// place in the pool. The pool's default record; records that share work among themselves derive
// from Thread, which derives from this.
struct PoolWorker {
    PoolWorker() = default;
    PoolWorker(const PoolWorker&) = delete;
    PoolWorker& operator=(const PoolWorker&) = delete;
    // Joins the thread when it still runs (detaches it when a worker ends its own record).
    ~PoolWorker();

    std::thread thread;
    Semaphore wake;
    uint32 index = 0;
    // Set to the index by the pool's start, for the record's own use; the pool does not read it.
    uint32 slot = 0;
};

}  // namespace qm::vessa
