#include "sdk/model/node_lock.h"

#include <mutex>
#include <thread>

#include "corelib/ds_vector.h"

namespace qm::vessa_sdk::impl {

namespace {

// Tags of threads that have ended are handed to new threads first, so that two live threads
// never share a tag however many threads the process starts. Never destroyed: nodes released
// while the process ends still lock.
struct TagPool {
    std::mutex mutex;
    ds::Vector<uint32> free;
    uint32 next = 1;
};

TagPool& tagPool() {
    static auto* pool = new TagPool;
    return *pool;
}

// Plain, so it stays readable while the thread's other thread-locals are destroyed: those may
// release the last reference to a node, which locks.
thread_local uint32 t_tag = 0;

// Gives the thread's tag back when the thread ends. A lock taken after that (by a thread-local
// destroyed later) takes a fresh tag that is never given back, so no live thread can share it.
struct TagReturn {
    ~TagReturn() {
        TagPool& pool = tagPool();
        std::lock_guard lock(pool.mutex);
        pool.free.push_back(t_tag);
        t_tag = 0;
    }
};

uint32 takeTag() {
    TagPool& pool = tagPool();
    std::lock_guard lock(pool.mutex);
    if (pool.free.empty()) return pool.next++;
    const uint32 tag = pool.free.back();
    pool.free.pop_back();
    return tag;
}

uint32 currentThreadTag() {
    if (t_tag == 0) {
        t_tag = takeTag();
        thread_local TagReturn giveBack;  // made once per thread: a later tag is kept
    }
    return t_tag;
}

// Handlers under the lock are short; a waiter that finds it taken this many times sleeps.
constexpr int kSpins = 64;

}  // namespace

void NodeLock::lock() {
    const uint32 self = currentThreadTag();
    // Only this thread writes its own tag here, so seeing it means this thread holds the lock.
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_depth;
        return;
    }
    for (int tries = 0;; ++tries) {
        uint32 seen = 0;
        if (m_owner.compare_exchange_weak(seen, self, std::memory_order_acquire,
                                          std::memory_order_relaxed))
            break;
        if (tries < kSpins) {
            std::this_thread::yield();
        } else if (seen != 0) {
            m_owner.wait(seen, std::memory_order_relaxed);
        }
    }
    m_depth = 1;
}

void NodeLock::unlock() {
    if (--m_depth > 0) return;
    m_owner.store(0, std::memory_order_release);
    m_owner.notify_one();
}

}  // namespace qm::vessa_sdk::impl
