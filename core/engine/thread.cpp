/*
 * Shares work between the threads of a pool. The owner field of a thread is a spin lock over its
 * work: kFree, the index of the holder, or kFinished while the thread itself is looking for more.
 * stealWork locks a victim, asks its splitWork to hand over a part and reopens its own lock only
 * if it got some.
 */
#include "core/engine/thread.h"

#include "core/engine/atomics.h"
#include "core/engine/thread_settings.h"
#include "corelib/dev_switches.h"

namespace qm::vessa {

Thread::~Thread() {
    if (!thread.joinable()) return;
    // A thread cannot join itself, so a destructor that runs on the worker detaches it instead.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

bool Thread::splitWork(Thread&, uint32) {
    return false;
}

void Thread::lockOwnWork() {
    while (!atomicCompareExchange(&owner, kFree, int32(index))) std::this_thread::yield();
}

void Thread::unlockOwnWork() {
    atomicExchange(&owner, kFree);
}

bool Thread::stealWork() {
    while (!atomicCompareExchange(&owner, kFree, kFinished)) std::this_thread::yield();
    const uint32 count = pool ? pool->count : 0;
    // Goes 8, 2, 0 by integer division; only a pass at 0 that met no busy victim gives up.
    uint32 minChunk = 8;
    for (;;) {
        bool busyVictim = false;
        for (uint32 step = 1; step < count; ++step) {
            Thread& victim = *pool->workers[(index + step) % count];
            if (!atomicCompareExchange(&victim.owner, kFree, int32(index))) {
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
        // A busy victim may still have work to give, so the pass is repeated at the same chunk
        // size.
        if (busyVictim) {
            std::this_thread::yield();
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
