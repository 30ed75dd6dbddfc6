#pragma once

#include <thread>

#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::vessa {

class Thread;

// What a worker sees of its pool: the workers of the current job, by index.
struct WorkerSet {
    Thread* const* workers = nullptr;
    uint32 count = 0;
};

// A worker record of a pool. Workers that run out of work take part of another's remaining
// work (stealWork). The owner word is the only lock on a worker's remaining work: a worker holds
// it (its own index) while it advances through its work, and a thief holds it (the thief's
// index) while it asks the worker to split. The word is read and written only through the
// atomics of corelib/atomics.h.
class Thread {
public:
    static constexpr int32 kFree = -1;
    // The worker ran out of work and is asked no more.
    static constexpr int32 kFinished = -2;

    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // Joins the thread when it still runs (detaches it when a worker ends its own record).
    virtual ~Thread();

    // Hands part of this worker's remaining work, at least `minChunk` items, to `receiver`. The
    // caller holds this record's owner word. The base has no work to hand.
    virtual bool splitWork(Thread& receiver, uint32 minChunk);

    // Called by a worker that ran out of work: claims the other workers in turn, starting after
    // itself, and asks each to split, with minimum chunks 8, then 2, then 0. True when some
    // worker handed over work (this record is free again); false otherwise (it stays finished).
    bool stealWork();

    // The worker's own hold on its remaining work, while it advances through it.
    void lockOwnWork();
    void unlockOwnWork();

    // Names the record's running thread in developer mode (cut to 15 bytes at a character
    // boundary); false when it has no running thread or the system refuses. Outside developer
    // mode nothing is done, and the result is true.
    bool setDescription(const String& name);

    const WorkerSet* pool = nullptr;
    int32 owner = kFree;
    uint32 index = 0;
    std::thread thread;
};

}  // namespace qm::vessa
