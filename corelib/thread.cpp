/*
 * Lets a worker that ran out of work take part of another's. The two sides meet at the owner word:
 * a worker holds its own while advancing, and a thief takes the victim's by compare-exchange,
 * calls splitWork and frees it. The base splitWork refuses, so stealing succeeds only with an
 * override.
 */
#include "corelib/thread.h"

#include "corelib/atomics.h"
#include "corelib/dev_switches.h"
#include "corelib/thread_region_pool.h"
#include "corelib/thread_settings.h"

namespace qm::vessa {

bool Thread::splitWork(Thread&, uint32) {
    return false;
}

void Thread::lockOwnWork() {
    for (SpinWait wait; !atomicCompareExchange(&owner, kFree, int32(index));) wait.once();
}

void Thread::unlockOwnWork() {
    atomicExchange(&owner, kFree);
}

bool Thread::stealWork() {
    // Marked finished before the search, so that other thieves pass this record by instead of
    // waiting for it.
    for (SpinWait wait; !atomicCompareExchange(&owner, kFree, kFinished);) wait.once();
    const uint32 count = pool ? pool->activeCount() : 0;
    uint32 minChunk = 8;
    for (SpinWait wait;;) {
        bool busyVictim = false;
        for (uint32 step = 1; step < count; ++step) {
            auto& victim = static_cast<Thread&>(pool->worker((index + step) % count));
            // Reading first keeps a busy victim's cache line from bouncing between thieves.
            if (atomicLoad(&victim.owner) != kFree ||
                !atomicCompareExchange(&victim.owner, kFree, int32(index))) {
                busyVictim |= atomicLoad(&victim.owner) != kFinished;
                continue;
            }
            const bool split = victim.splitWork(*this, minChunk);
            atomicExchange(&victim.owner, kFree);
            if (split) {
                atomicExchange(&owner, kFree);
                return true;
            }
        }
        // A held victim may still have work, so the round repeats with the same chunk; it shrinks
        // only once the others all refused or finished.
        if (busyVictim) {
            wait.once();
            continue;
        }
        if (minChunk == 0) return false;
        minChunk /= 4;
    }
}

bool Thread::setDescription(const String& name) {
    if (!isDevMode()) return true;
    return thread.joinable() && nameThread(thread.native_handle(), name);
}

}  // namespace qm::vessa
