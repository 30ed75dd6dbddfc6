#pragma once

#include <atomic>

#include "corelib/types.h"

namespace qm::vessa_sdk::impl {

// A recursive lock in eight bytes, for the node's observer list: an observer's handler runs
// under it and may subscribe or unsubscribe on the same node. The owner is a small tag of the
// thread, unique among the threads alive; a waiter spins briefly, then sleeps on the owner word.
// Meets BasicLockable, so std::lock_guard takes it.
class NodeLock {
public:
    NodeLock() = default;
    NodeLock(const NodeLock&) = delete;
    NodeLock& operator=(const NodeLock&) = delete;

    void lock();
    void unlock();

private:
    std::atomic<uint32> m_owner{0};  // 0 while free
    uint32 m_depth = 0;              // read and written by the owner only
};

}  // namespace qm::vessa_sdk::impl
