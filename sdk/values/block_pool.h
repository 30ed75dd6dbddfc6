#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

#include "corelib/types.h"

namespace qm::vessa_sdk::impl {

// Blocks of one size for the objects a scene holds by the million (nodes and inputs), carved in
// order from regions of 2 MiB that the kernel may back with huge pages once a pool has grown: a
// scene of a million nodes touches gigabytes, and at one page fault per 4 KiB the faults cost more
// than the building itself. A released block serves the next request of its pool; the regions stay
// with the process, as most of what the allocator is given back does. Thread-safe.
//
// Under AddressSanitizer, and under valgrind, every block comes from operator new, so that the
// checkers see each object on its own.
class BlockPool {
public:
    // `blockSize` is rounded up to whole pointers.
    explicit BlockPool(std::size_t blockSize);
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    std::size_t blockSize() const { return m_blockSize; }
    // A block for an object of `size` bytes, as a class's operator new takes it: from the pool
    // when it fits a block (else from the heap, e.g. for a larger derived class); std::bad_alloc,
    // as from operator new, when the system has no memory left.
    void* allocate(std::size_t size);
    // Takes back a block from allocate(`size`), as a class's sized operator delete gives it;
    // nothing for null.
    void release(void* block, std::size_t size) noexcept;
    // Bytes in blocks handed out and not released, for the figures of memory per node beside
    // the allocator's own count.
    uint64 bytesInUse() const;

    // The process's pool of blocks of `blockSize` bytes, made on first use and never destroyed
    // (objects released while the process exits still go back to it).
    static BlockPool& shared(std::size_t blockSize);

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    // Held for a few stores per block: taken with one exchange and given back with a plain
    // store, where a mutex takes an atomic operation both ways (a scene of a million nodes takes
    // millions of blocks). A waiter yields; the lock is held longer only while a region is mapped.
    class Lock {
    public:
        void lock() {
            while (m_held.exchange(true, std::memory_order_acquire))
                while (m_held.load(std::memory_order_relaxed)) std::this_thread::yield();
        }
        void unlock() { m_held.store(false, std::memory_order_release); }

    private:
        std::atomic<bool> m_held{false};
    };
    // Under the lock: no other thread changes the count, which readers still load whole.
    void countBlocks(int64 change) {
        m_blocksInUse.store(m_blocksInUse.load(std::memory_order_relaxed) + change,
                            std::memory_order_relaxed);
    }
    // Maps a new region; under the lock.
    void addRegion();

    const std::size_t m_blockSize;
    const bool m_direct;  // a checker watches: every block from operator new
    Lock m_lock;
    FreeBlock* m_free = nullptr;
    char* m_carve = nullptr;  // the next block never handed out, in the newest region
    char* m_regionEnd = nullptr;
    uint64 m_regions = 0;
    std::atomic<uint64> m_blocksInUse{0};
};

// The shared pool of blocks for objects of type T, for its class operator new and delete.
template <class T>
BlockPool& poolOf() {
    static_assert(alignof(T) <= alignof(void*), "blocks are aligned to whole pointers only");
    static BlockPool& pool = BlockPool::shared(sizeof(T));
    return pool;
}

// Bytes in use in every shared pool.
uint64 pooledBytesInUse();

}  // namespace qm::vessa_sdk::impl
