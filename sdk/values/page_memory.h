#pragma once

#include <cstddef>

#include "corelib/types.h"

namespace qm::vessa_sdk::impl {

// Zeroed memory straight from the system, in whole pages, for large arrays that lock-free
// readers may still read after their owner has replaced them: the pages can go back to the
// system while the addresses stay readable (as zeros) until the block goes.
class PageBlock {
public:
    // std::bad_alloc, as from operator new, when the system has no memory left.
    explicit PageBlock(std::size_t bytes);
    ~PageBlock();
    PageBlock(const PageBlock&) = delete;
    PageBlock& operator=(const PageBlock&) = delete;

    void* data() const { return m_data; }
    // Gives the pages back to the system; the block stays readable, as zeros.
    void drop();

    // Bytes in blocks whose pages were not given back, in the whole process: the figures of
    // memory per node add them to the allocator's count.
    static uint64 bytesHeld();

private:
    void* const m_data;
    const std::size_t m_bytes;
    bool m_dropped = false;
};

}  // namespace qm::vessa_sdk::impl
