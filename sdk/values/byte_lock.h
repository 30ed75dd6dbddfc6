#pragma once

#include <atomic>
#include <thread>

namespace qm::vessa_sdk::impl {

// A lock of one byte for a few stores at a time (a pool's block lists, a node's input list):
// taken with one exchange and given back with a plain store, where a mutex, or a wait on the
// byte, takes an atomic operation both ways (the notification of a byte's waiters counts in a
// table the process shares). A waiter yields; one byte, so that it fits in the padding of an
// object a scene holds by the million.
class ByteLock {
public:
    void lock() {
        while (m_held.exchange(true, std::memory_order_acquire))
            while (m_held.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
    void unlock() { m_held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_held{false};
};

}  // namespace qm::vessa_sdk::impl
