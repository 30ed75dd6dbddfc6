#include "sdk/values/block_pool.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "corelib/log.h"
#include "corelib/sanitizers.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

namespace qm::vessa_sdk::impl {

namespace {

// A block's size: rounded up to whole pointers, so that every block stays pointer-aligned.
std::size_t wholePointers(std::size_t bytes) {
    return (bytes + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*);
}

constexpr std::size_t kRegionBytes = std::size_t{2} << 20;  // one huge page on x86-64

// Regions a pool fills before it asks for huge pages. Getting a huge page may make the kernel
// compact memory first, tens of milliseconds on a busy machine: worth it for a scene of a
// million nodes, not for the first scene of a short-lived process.
constexpr uint64 kRegionsBeforeHugePages = 4;

bool checkerWatches() {
#if defined(QM_ADDRESS_SANITIZER)
    return true;
#elif defined(RUNNING_ON_VALGRIND)
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

// A region aligned to its size, so that the kernel can back it with one huge page: twice the
// size is mapped and the ends beyond the aligned middle are given back.
char* mapRegion(bool hugePages) {
    void* mapped =
        mmap(nullptr, 2 * kRegionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kRegionBytes - 1) & ~(kRegionBytes - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    const std::uintptr_t tail = start + 2 * kRegionBytes - (aligned + kRegionBytes);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + kRegionBytes), tail);
    // Only a hint: without huge pages the region is faulted in page by page.
    if (hugePages) madvise(reinterpret_cast<void*>(aligned), kRegionBytes, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(aligned);
}

}  // namespace

BlockPool::BlockPool(std::size_t blockSize)
    : m_blockSize(wholePointers(blockSize)), m_direct(checkerWatches()) {}

void* BlockPool::allocate(std::size_t size) {
    if (size > m_blockSize) return ::operator new(size);
    if (m_direct) {
        void* block = ::operator new(m_blockSize);
        m_blocksInUse.fetch_add(1, std::memory_order_relaxed);
        return block;
    }
    std::lock_guard lock(m_lock);
    if (m_free) {
        FreeBlock* block = m_free;
        m_free = block->next;
        countBlocks(1);
        return block;
    }
    if (m_carve == nullptr || m_regionEnd - m_carve < static_cast<std::ptrdiff_t>(m_blockSize))
        addRegion();
    void* block = m_carve;
    m_carve += m_blockSize;
    countBlocks(1);
    return block;
}

void BlockPool::release(void* block, std::size_t size) noexcept {
    if (!block) return;
    if (size > m_blockSize) {
        ::operator delete(block);
        return;
    }
    if (m_direct) {
        m_blocksInUse.fetch_sub(1, std::memory_order_relaxed);
        ::operator delete(block);
        return;
    }
    std::lock_guard lock(m_lock);
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = m_free;
    m_free = freed;
    countBlocks(-1);
}

uint64 BlockPool::bytesInUse() const {
    return m_blocksInUse.load(std::memory_order_relaxed) * m_blockSize;
}

void BlockPool::addRegion() {
    char* region = mapRegion(m_regions >= kRegionsBeforeHugePages);
    if (!region) {
        logError("Failed to map %llu bytes for blocks of %llu bytes.",
                 static_cast<unsigned long long>(kRegionBytes),
                 static_cast<unsigned long long>(m_blockSize));
        throw std::bad_alloc();
    }
    ++m_regions;
    m_carve = region;
    m_regionEnd = region + kRegionBytes;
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
    shared.pools.push_back(new BlockPool(blockSize));
    return *shared.pools.back();
}

uint64 pooledBytesInUse() {
    SharedPools& shared = sharedPools();
    std::lock_guard lock(shared.lock);
    uint64 bytes = 0;
    for (const BlockPool* pool : shared.pools) bytes += pool->bytesInUse();
    return bytes;
}

}  // namespace qm::vessa_sdk::impl
