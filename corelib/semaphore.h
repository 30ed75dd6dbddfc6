#pragma once

#include <immintrin.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "corelib/types.h"

namespace qm::vessa {

// A counting semaphore: a pool worker's wake and a pool's completion. A waiter first watches the
// count for a few microseconds, since the next job of a pool or the end of its workers' parts
// usually comes that soon, and a sleeping thread takes tens of microseconds to be woken; only
// then it sleeps on the condition variable. The count is negative by the number of waiters that
// sleep or are about to, each of which a release then wakes with one token. A release notifies
// under the lock, so a waiter that returns and destroys the semaphore (a pool that ends once its
// job is done) never leaves the releasing thread a condition variable that is gone.
class Semaphore {
public:
    Semaphore() = default;
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Waits until the count is positive and takes one.
    void acquire() {
        for (uint32 spin = 0; spin < kSpins; ++spin) {
            int32 count = m_count.load(std::memory_order_relaxed);
            if (count > 0 &&
                m_count.compare_exchange_weak(count, count - 1, std::memory_order_acquire,
                                              std::memory_order_relaxed))
                return;
            if (spin < kPauses)
                _mm_pause();
            else
                std::this_thread::yield();
        }
        if (m_count.fetch_sub(1, std::memory_order_acquire) > 0) return;
        std::unique_lock lock(m_mutex);
        m_woken.wait(lock, [this] { return m_tokens > 0; });
        --m_tokens;
    }

    void release() {
        if (m_count.fetch_add(1, std::memory_order_release) >= 0) return;
        const std::lock_guard lock(m_mutex);
        ++m_tokens;
        m_woken.notify_one();
    }

private:
    static constexpr uint32 kPauses = 256;
    static constexpr uint32 kSpins = kPauses + 64;

    std::atomic<int32> m_count{0};
    std::mutex m_mutex;
    std::condition_variable m_woken;
    // Wakes handed to sleeping waiters and not taken yet.
    int32 m_tokens = 0;
};

}  // namespace qm::vessa
