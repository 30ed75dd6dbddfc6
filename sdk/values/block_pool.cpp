#include "sdk/values/block_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "corelib/block_checkers.h"
#include "corelib/log.h"
#include "sdk/values/block_pool_region.h"
#include "sdk/values/thread_records.h"

namespace qm::vessa_sdk::impl {

namespace {

// A block's size: rounded up to whole pointers, so that every block stays pointer-aligned.
std::size_t wholePointers(std::size_t bytes) {
    return (bytes + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*);
}

// Regions a pool fills before it asks for huge pages. Getting a huge page may make the kernel
// compact memory first, tens of milliseconds on a busy machine: worth it for a scene of a
// million nodes, not for the first scene of a short-lived process.
constexpr uint64 kRegionsBeforeHugePages = 4;

// Larger blocks come from operator new: a region holds at least eight.
constexpr std::size_t kLargestBlock = BlockRegion::kBytes / 8;

// A region aligned to its size, so that the kernel can back it with one huge page: twice the
// size is mapped and the ends beyond the aligned middle are given back.
void* mapRegion(bool hugePages) {
    constexpr std::size_t kBytes = BlockRegion::kBytes;
    void* mapped =
        mmap(nullptr, 2 * kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kBytes - 1) & ~(kBytes - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    const std::uintptr_t tail = start + 2 * kBytes - (aligned + kBytes);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + kBytes), tail);
    // Only a hint: without huge pages the region is faulted in page by page.
    if (hugePages) madvise(reinterpret_cast<void*>(aligned), kBytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

}  // namespace

// The blocks one thread keeps of each of the first shared pools (a process has a few; a test
// program a few more): taken from the pool a batch at a time in address order, handed out from
// the newest, and given back half at a time, the longest kept first. A thread that ends gives
// back all it keeps.
struct ThreadBlocks {
    static constexpr uint32 kPools = 16;
    static constexpr uint32 kKept = 64;
    static constexpr uint32 kBatch = kKept / 2;

    // The calling thread's blocks, null before its first block.
    static ThreadBlocks* ofThisThread() { return ThreadRecords<ThreadBlocks>::ofThisThread(); }
    // Makes the calling thread's blocks; null once the thread is ending (objects destroyed then
    // go to their pools directly), or when there is no memory for them.
    static ThreadBlocks* arrive() { return ThreadRecords<ThreadBlocks>::arrive(); }
    // Blocks of the pool at `slot` kept on all threads, for its figures.
    static uint64 keptOfPool(uint32 slot);
    // The pool kept at `slot`, once BlockPool::shared has made it.
    static void keep(uint32 slot, BlockPool* pool) {
        pools()[slot].store(pool, std::memory_order_release);
    }

    // A kept block of the pool at `slot`, the newest; null when there is none.
    void* tryTake(uint32 slot) {
        Kept& kept = m_kept[slot];
        const uint32 count = kept.count.load(std::memory_order_relaxed);
        if (count == 0) return nullptr;
        kept.count.store(count - 1, std::memory_order_relaxed);
        return kept.blocks[count - 1];
    }
    // Keeps `block` of the pool at `slot`; false when as many are kept as may be.
    bool tryKeep(uint32 slot, void* block) {
        Kept& kept = m_kept[slot];
        const uint32 count = kept.count.load(std::memory_order_relaxed);
        if (count == kKept) return false;
        kept.blocks[count] = block;
        kept.count.store(count + 1, std::memory_order_relaxed);
        return true;
    }
    // With no block of `pool` kept: takes a batch and hands out the first.
    void* refill(BlockPool& pool) {
        Kept& kept = m_kept[pool.m_threadSlot];
        const uint32 count = pool.takeBlocks(kept.blocks, kBatch);
        // The first taken, the lowest, is handed out first.
        std::reverse(kept.blocks, kept.blocks + count);
        kept.count.store(count - 1, std::memory_order_relaxed);
        return kept.blocks[count - 1];
    }
    // With as many blocks of `pool` kept as may be: gives back the longest kept half, and
    // keeps `block`.
    void flush(BlockPool& pool, void* block) {
        Kept& kept = m_kept[pool.m_threadSlot];
        // Counted out first, so that the pool's figures err high while it runs.
        constexpr uint32 kLeft = kKept - kBatch;
        kept.count.store(kLeft, std::memory_order_relaxed);
        pool.giveBlocks(kept.blocks, kBatch);
        std::memmove(kept.blocks, kept.blocks + kBatch, kLeft * sizeof(void*));
        kept.blocks[kLeft] = block;
        kept.count.store(kLeft + 1, std::memory_order_relaxed);
    }
    // On the thread's end, under the list's lock: given back and counted out together, as the
    // figures see them.
    void depart() noexcept;

private:
    struct Kept {
        std::atomic<uint32> count{0};  // changed by its thread alone, read for the figures
        void* blocks[kKept];
    };

    // The pools kept on threads, by slot: never destroyed, as the pools.
    static std::atomic<BlockPool*>* pools() {
        static auto* pools = new std::atomic<BlockPool*>[kPools]();
        return pools;
    }

    Kept m_kept[kPools];
};

void ThreadBlocks::depart() noexcept {
    for (uint32 slot = 0; slot < kPools; ++slot) {
        Kept& kept = m_kept[slot];
        const uint32 count = kept.count.load(std::memory_order_relaxed);
        if (count == 0) continue;
        pools()[slot].load(std::memory_order_acquire)->giveBlocks(kept.blocks, count);
        kept.count.store(0, std::memory_order_relaxed);
    }
}

uint64 ThreadBlocks::keptOfPool(uint32 slot) {
    uint64 kept = 0;
    ThreadRecords<ThreadBlocks>::forEach([&](const ThreadBlocks& blocks) {
        kept += blocks.m_kept[slot].count.load(std::memory_order_relaxed);
    });
    return kept;
}

BlockPool::BlockPool(std::size_t blockSize) : BlockPool(blockSize, kNoThreadBlocks) {}

BlockPool::BlockPool(std::size_t blockSize, uint32 threadSlot)
    : m_blockSize(wholePointers(blockSize)),
      m_direct(aCheckerFollowsEveryBlock() || m_blockSize > kLargestBlock),
      m_threadSlot(m_direct ? kNoThreadBlocks : threadSlot) {}

void* BlockPool::allocate(std::size_t size) {
    if (size > m_blockSize) return ::operator new(size);
    if (m_threadSlot != kNoThreadBlocks)
        if (ThreadBlocks* thread = ThreadBlocks::ofThisThread())
            if (void* block = thread->tryTake(m_threadSlot)) return block;
    return allocateSlowly();
}

void* BlockPool::allocateSlowly() {
    if (m_direct) {
        void* block = ::operator new(m_blockSize);
        m_blocksOut.fetch_add(1, std::memory_order_relaxed);
        return block;
    }
    if (m_threadSlot != kNoThreadBlocks) {
        ThreadBlocks* thread = ThreadBlocks::ofThisThread();
        if (!thread) thread = ThreadBlocks::arrive();
        if (thread) return thread->refill(*this);
    }
    void* block;
    std::lock_guard lock(m_lock);
    takeLocked(&block, 1);
    countBlocks(1);
    return block;
}

void BlockPool::release(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (size > m_blockSize) {
        ::operator delete(block);
        return;
    }
    if (m_threadSlot != kNoThreadBlocks)
        if (ThreadBlocks* thread = ThreadBlocks::ofThisThread())
            if (thread->tryKeep(m_threadSlot, block)) return;
    releaseSlowly(block);
}

void BlockPool::releaseSlowly(void* block) noexcept {
    if (m_direct) {
        m_blocksOut.fetch_sub(1, std::memory_order_relaxed);
        ::operator delete(block);
        return;
    }
    if (m_threadSlot != kNoThreadBlocks) {
        ThreadBlocks* thread = ThreadBlocks::ofThisThread();
        if (!thread) thread = ThreadBlocks::arrive();
        if (thread) {
            if (!thread->tryKeep(m_threadSlot, block)) thread->flush(*this, block);
            return;
        }
    }
    std::lock_guard lock(m_lock);
    giveLocked(block);
    countBlocks(-1);
}

uint64 BlockPool::bytesInUse() const {
    auto blocks = int64(m_blocksOut.load(std::memory_order_relaxed));
    if (m_threadSlot != kNoThreadBlocks) blocks -= int64(ThreadBlocks::keptOfPool(m_threadSlot));
    // Below zero only while threads take and release blocks.
    return blocks > 0 ? uint64(blocks) * m_blockSize : 0;
}

uint32 BlockPool::takeBlocks(void** out, uint32 count) {
    std::lock_guard lock(m_lock);
    const uint32 taken = takeLocked(out, count);
    countBlocks(taken);
    return taken;
}

void BlockPool::giveBlocks(void* const* blocks, uint32 count) noexcept {
    std::lock_guard lock(m_lock);
    for (uint32 i = 0; i < count; ++i) giveLocked(blocks[i]);
    countBlocks(-int64(count));
}

uint32 BlockPool::takeLocked(void** out, uint32 count) {
    uint32 taken = 0;
    while (taken < count) {
        // A new region only when nothing was taken: a batch may come short.
        if ((!m_current || m_current->freeBlocks() == 0) && !nextRegion(taken == 0)) break;
        taken += m_current->take(out + taken, count - taken);
    }
    return taken;
}

void BlockPool::giveLocked(void* block) {
    BlockRegion* region = BlockRegion::holding(block);
    region->give(block);
    if (region == m_current || region == m_freshest) return;
    if (region->listed) {
        region->newer->older = region->older;
        if (region->older) region->older->newer = region->newer;
    }
    region->listed = true;
    region->newer = nullptr;
    region->older = m_freshest;
    if (m_freshest) m_freshest->newer = region;
    m_freshest = region;
}

bool BlockPool::nextRegion(bool mayMap) {
    if (BlockRegion* region = m_freshest) {
        m_freshest = region->older;
        if (m_freshest) m_freshest->newer = nullptr;
        region->listed = false;
        m_current = region;
        return true;
    }
    if (!mayMap) return false;
    addRegion();
    return true;
}

void BlockPool::addRegion() {
    void* memory = mapRegion(m_regionCount >= kRegionsBeforeHugePages);
    if (!memory) {
        logError("Failed to map %llu bytes for blocks of %llu bytes.",
                 static_cast<unsigned long long>(BlockRegion::kBytes),
                 static_cast<unsigned long long>(m_blockSize));
        throw std::bad_alloc();
    }
    m_current = BlockRegion::layOut(memory, m_blockSize, m_regionCount++);
}

namespace {

// The shared pools, one per size of pooled object.
struct SharedPools {
    std::mutex lock;
    std::vector<BlockPool*> pools;
};

SharedPools& sharedPools() {
    static auto* pools = new SharedPools();  // never destroyed, see BlockPool::shared
    return *pools;
}

}  // namespace

BlockPool& BlockPool::shared(std::size_t blockSize) {
    SharedPools& shared = sharedPools();
    std::lock_guard lock(shared.lock);
    for (BlockPool* existing : shared.pools)
        if (existing->blockSize() == wholePointers(blockSize)) return *existing;
    const auto slot = uint32(shared.pools.size());
    auto* pool = new BlockPool(blockSize, slot < ThreadBlocks::kPools ? slot : kNoThreadBlocks);
    shared.pools.push_back(pool);
    if (slot < ThreadBlocks::kPools) ThreadBlocks::keep(slot, pool);
    return *pool;
}

uint64 pooledBytesInUse() {
    SharedPools& shared = sharedPools();
    std::lock_guard lock(shared.lock);
    uint64 bytes = 0;
    for (const BlockPool* pool : shared.pools) bytes += pool->bytesInUse();
    return bytes;
}

}  // namespace qm::vessa_sdk::impl
