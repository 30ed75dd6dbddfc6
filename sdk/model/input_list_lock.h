#pragma once

#include <atomic>

// The lock a node takes around every change of its input list and every first hand-out of a
// shared input. One byte, so that it fits in the padding beside the node's flags: a scene may
// hold millions of nodes. Held only for a few stores and one input copy, and never while
// another lock is taken, so waiters sleep on the byte instead of queueing.
namespace qm::vessa_sdk::impl {

class InputListLock {
public:
    void lock() {
        while (m_held.exchange(true, std::memory_order_acquire)) m_held.wait(true);
    }
    void unlock() {
        m_held.store(false, std::memory_order_release);
        m_held.notify_one();
    }

private:
    std::atomic<bool> m_held{false};
};

}  // namespace qm::vessa_sdk::impl
