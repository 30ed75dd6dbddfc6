/*
 * Maps zeroed private pages for a block and counts, process-wide, the bytes still held: the
 * constructor adds them, drop() subtracts them once, and the destructor drops before it unmaps.
 */
#include "sdk/values/page_memory.h"

#include <sys/mman.h>

#include <atomic>
#include <new>

namespace qm::vessa_sdk::impl {

namespace {

// The count publishes no other data, so relaxed order is enough.
std::atomic<uint64> g_bytesHeld{0};

void* mapZeroed(std::size_t bytes) {
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    return mapped;
}

}  // namespace

PageBlock::PageBlock(std::size_t bytes) : m_data(mapZeroed(bytes)), m_bytes(bytes) {
    g_bytesHeld.fetch_add(bytes, std::memory_order_relaxed);
}

PageBlock::~PageBlock() {
    drop();
    munmap(m_data, m_bytes);
}

void PageBlock::drop() {
    if (m_dropped) return;
    m_dropped = true;
    madvise(m_data, m_bytes, MADV_DONTNEED);
    g_bytesHeld.fetch_sub(m_bytes, std::memory_order_relaxed);
}

uint64 PageBlock::bytesHeld() {
    return g_bytesHeld.load(std::memory_order_relaxed);
}

}  // namespace qm::vessa_sdk::impl
