#pragma once

#include <immintrin.h>

#include <atomic>
#include <thread>

#include "corelib/types.h"

// Atomic operations on plain 32-bit words (steal locks, spin locks, counters of the render
// code). Each is sequentially consistent: a full barrier.
namespace qm::vessa {

// The old value.
inline int32 atomicFetchAdd(int32* word, int32 n) {
    return std::atomic_ref<int32>(*word).fetch_add(n);
}

// True when `word` held `expected` and now holds `desired`.
inline bool atomicCompareExchange(int32* word, int32 expected, int32 desired) {
    return std::atomic_ref<int32>(*word).compare_exchange_strong(expected, desired);
}

inline int32 atomicLoad(int32* word) {
    return std::atomic_ref<int32>(*word).load();
}

// The old value.
inline int32 atomicExchange(int32* word, int32 value) {
    return std::atomic_ref<int32>(*word).exchange(value);
}

// Backing off in a spin loop: the processor's pause while the holder is likely to let go within
// a few hundred cycles, then the rest of the time slice, so a waiter never keeps a descheduled
// holder off the processor.
class SpinWait {
public:
    void once() {
        if (m_pauses < kPauses) {
            ++m_pauses;
            _mm_pause();
        } else {
            std::this_thread::yield();
        }
    }

private:
    static constexpr uint32 kPauses = 64;
    uint32 m_pauses = 0;
};

// Runs `work` while holding the spin lock `flag` (0 free, 1 held): for a few instructions'
// worth of shared state, such as the totals that a job's workers merge their results into.
template <class Work>
void withSpinLock(int32* flag, Work&& work) {
    for (SpinWait wait; atomicExchange(flag, 1) != 0;) wait.once();
    work();
    atomicExchange(flag, 0);
}

}  // namespace qm::vessa
