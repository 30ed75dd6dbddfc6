#pragma once

#include <atomic>
#include <cstddef>

#include "corelib/types.h"
#include "sdk/values/byte_lock.h"

namespace qm::vessa_sdk::impl {

class BlockRegion;
struct ThreadBlocks;

// Blocks of one size for the objects a scene holds by the million (nodes and inputs), from
// regions of 2 MiB that the kernel may back with huge pages once a pool has grown: a scene of a
// million nodes touches gigabytes, and at one page fault per 4 KiB the faults cost more than the
// building itself. A released block serves the next request of its pool; the regions stay with
// the process, as most of what the allocator is given back does. Blocks come in address order
// within a region, the pool keeping to one region until it is used up, so that the objects made
// one after another lie together even after a scene was torn down in any order. Thread-safe.
//
// The shared pools keep a few blocks on each thread, taken and given back in batches, so that
// most blocks cost no locked instruction (each one waits for the stores before it to reach the
// cache, misses included).
//
// Under AddressSanitizer, and under valgrind's memcheck, every block comes from operator new, so
// that the checkers see each object on its own.
class BlockPool {
public:
    // `blockSize` is rounded up to whole pointers. A pool made here keeps no blocks on threads:
    // the blocks a thread keeps must outlive it, as only the shared pools do.
    explicit BlockPool(std::size_t blockSize);
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    std::size_t blockSize() const { return m_blockSize; }
    // Whether every block comes from operator new (under a checker, or for large blocks).
    bool blocksFromHeap() const { return m_direct; }
    bool keepsBlocksOnThreads() const { return m_threadSlot != kNoThreadBlocks; }
    // A block for an object of `size` bytes, as a class's operator new takes it: from the pool
    // when it fits a block (else from the heap, e.g. for a larger derived class); std::bad_alloc,
    // as from operator new, when the system has no memory left.
    void* allocate(std::size_t size);
    // Takes back a block from allocate(`size`), as a class's sized operator delete gives it;
    // nothing for null.
    void release(void* block, std::size_t size) noexcept;
    // Bytes in blocks handed out and not released (blocks kept on threads are not in use), for
    // the figures of memory per node beside the allocator's own count. Exact while no thread
    // takes or releases blocks of this pool.
    uint64 bytesInUse() const;

    // The process's pool of blocks of `blockSize` bytes, made on first use and never destroyed
    // (objects released while the process exits still go back to it).
    static BlockPool& shared(std::size_t blockSize);

private:
    friend struct ThreadBlocks;
    // Held for a few stores per block; longer only while a region is mapped.
    using Lock = ByteLock;
    static constexpr uint32 kNoThreadBlocks = ~uint32{0};
    BlockPool(std::size_t blockSize, uint32 threadSlot);

    // Under the lock: no other thread changes the count, which readers still load whole.
    void countBlocks(int64 change) {
        m_blocksOut.store(m_blocksOut.load(std::memory_order_relaxed) + uint64(change),
                          std::memory_order_relaxed);
    }
    // Past the blocks the thread keeps: out of line, so that taking and keeping one stay short.
    [[gnu::noinline]] void* allocateSlowly();
    [[gnu::noinline]] void releaseSlowly(void* block) noexcept;
    // For the blocks a thread keeps, each under the lock once: takes up to `count` blocks into
    // `out` in address order (at least one, or std::bad_alloc), and gives back `count` blocks.
    uint32 takeBlocks(void** out, uint32 count);
    void giveBlocks(void* const* blocks, uint32 count) noexcept;
    // Under the lock.
    uint32 takeLocked(void** out, uint32 count);
    void giveLocked(void* block);
    // Makes the region to take blocks from the freshest other one with a free block, else a new
    // one; false, with the current region kept, when there is none and `mayMap` is false.
    bool nextRegion(bool mayMap);
    void addRegion();

    const std::size_t m_blockSize;
    const bool m_direct;        // a checker watches: every block from operator new
    const uint32 m_threadSlot;  // the place of this pool's blocks on each thread, if kept there
    Lock m_lock;
    BlockRegion* m_current = nullptr;  // blocks come from here until it has no free one
    // The regions other than the current one that have a free block, the one given a block
    // last first: its blocks are the likeliest still in the cache.
    BlockRegion* m_freshest = nullptr;
    uint32 m_regionCount = 0;
    // Blocks handed out and not given back: in use, or kept on a thread.
    std::atomic<uint64> m_blocksOut{0};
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
