#pragma once

#include <cstddef>
#include <cstdint>

#include "corelib/types.h"

namespace qm::vessa_sdk::impl {

// One region of a pool's blocks, aligned to its size, with a bitmap of its free blocks at its
// start. The lowest free block is handed out first, so that after any pattern of releases the
// objects made one after another lie one after another in memory, and taking one needs no load
// from the block itself (a free list's next pointer in a block freed long ago is a cache miss).
// Not thread-safe: the pool's lock covers it.
class BlockRegion {
public:
    static constexpr std::size_t kBytes = std::size_t{2} << 20;  // one huge page on x86-64

    // Lays out a region of blocks of `blockSize` bytes (whole pointers, less than a region's
    // tenth) in `memory`, kBytes aligned to kBytes, every block free.
    static BlockRegion* layOut(void* memory, std::size_t blockSize, uint32 index);
    // The region that holds `block`, a block of some region.
    static BlockRegion* holding(const void* block) {
        return reinterpret_cast<BlockRegion*>(reinterpret_cast<std::uintptr_t>(block) &
                                              ~std::uintptr_t(kBytes - 1));
    }

    // The region's place among its pool's regions.
    uint32 index() const { return m_index; }
    uint32 blockCount() const { return m_blocks; }
    uint32 freeBlocks() const { return m_free; }
    // Takes up to `count` free blocks into `out`, the lowest first; how many it took.
    uint32 take(void** out, uint32 count);
    // Gives back a block this region handed out.
    void give(void* block) {
        const auto offset = uint64(static_cast<char*>(block) - firstBlock());
        const auto slot = uint32((offset * m_reciprocal) >> 32);
        const uint32 word = slot >> 6;
        words()[word] |= uint64{1} << (slot & 63);
        if (word < m_cursor) m_cursor = word;
        ++m_free;
    }

    // The pool's list of its regions with a free block, the one given a block last first.
    BlockRegion* newer = nullptr;
    BlockRegion* older = nullptr;
    bool listed = false;

private:
    BlockRegion(std::size_t blockSize, uint32 index, uint32 blocks, uint32 words);
    uint64* words() { return reinterpret_cast<uint64*>(this + 1); }
    char* firstBlock() { return reinterpret_cast<char*>(this) + m_headerBytes; }

    const uint32 m_blockSize;
    const uint32 m_index;
    const uint32 m_blocks;
    const uint32 m_words;  // of the bitmap, one bit a block, set while the block is free
    const uint32 m_headerBytes;
    uint32 m_free;
    uint32 m_cursor = 0;  // the bitmap's first word with a free block, if any
    // Divides an offset that is a whole number of blocks by the block size with one multiply:
    // floor(2^32 / size) + 1 errs by less than one block in 2^32 bytes.
    const uint64 m_reciprocal;
};

}  // namespace qm::vessa_sdk::impl
