#pragma once

#include "corelib/pool_worker.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::vessa {

class WorkerPool;

// A pool worker that shares its work. Workers that run out of work take part of another's
// remaining work (stealWork). The owner word is the only lock on a worker's remaining work: a
// worker holds it (its own index) while it advances through its work, and a thief holds it (the
// thief's index) while it asks the worker to split. The word is read and written only through
// the atomics of corelib/atomics.h.
class Thread : public PoolWorker {
public:
    static constexpr int32 kFree = -1;
    // The worker ran out of work and is asked no more.
    static constexpr int32 kFinished = -2;

    Thread() = default;
    virtual ~Thread() = default;

    // Hands part of this worker's remaining work, at least `minChunk` items, to `receiver`. The
    // caller holds this record's owner word. The base has no work to hand.
    virtual bool splitWork(Thread& receiver, uint32 minChunk);

    // Called by a worker that ran out of work: claims the other workers of the current job in
    // turn, starting after itself, and asks each to split, with minimum chunks 8, then 2, then
    // 0. True when some worker handed over work (this record is free again); false otherwise (it
    // stays finished). A record outside a pool has nobody to ask.
    bool stealWork();

    // The worker's own hold on its remaining work, while it advances through it.
    void lockOwnWork();
    void unlockOwnWork();

    // Names the record's running thread in developer mode (cut to 15 bytes at a character
    // boundary); false when it has no running thread or the system refuses. Outside developer
    // mode nothing is done, and the result is true.
    bool setDescription(const String& name);

    // Set by the pool's start.
    WorkerPool* pool = nullptr;
    int32 owner = kFree;
};

}  // namespace qm::vessa
