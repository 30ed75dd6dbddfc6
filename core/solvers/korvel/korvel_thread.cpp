/*
 * Hands half of a render thread's remaining items to another thread, and parks a thread between
 * iterations until it is woken.
 */
#include "core/solvers/korvel/korvel_thread.h"

#include "corelib/thread_region_pool.h"

namespace qm::vessa::korvel::cpu {

bool Thread::splitWork(qm::vessa::Thread& receiver, uint32 minChunk) {
    const uint32 left = end - begin;
    if (end < begin || left < 2 || left < minChunk) return false;
    // Summed in 64 bits, since begin + end can pass 32 bits; [0, 17) splits at 9.
    const uint32 mid = uint32((uint64(begin) + end + 1) / 2);
    Thread& thief = static_cast<Thread&>(receiver);
    thief.begin = mid;
    thief.end = end;
    end = mid;
    return true;
}

bool Thread::waitForWork() {
    if (!pool) return false;
    if (!pool->stopping()) pool->finishJob();
    wake.acquire();
    return !pool->stopping();
}

}  // namespace qm::vessa::korvel::cpu
