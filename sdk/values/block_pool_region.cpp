/*
 * Splits a region into a header, a free bitmap and the blocks, then serves blocks by scanning that
 * bitmap. layOut() sets a bit per block, take() clears them and give() sets them again, so the
 * free count and cursor must change in step with the bits.
 */
#include "sdk/values/block_pool_region.h"

#include <new>

namespace qm::vessa_sdk::impl {

namespace {

constexpr std::size_t kCacheLine = 64;

std::size_t bitmapWords(std::size_t blocks) {
    return (blocks + 63) / 64;
}

// The header and its bitmap, up to a whole cache line so that the first block starts one.
std::size_t headerBytes(std::size_t blocks) {
    const std::size_t bytes = sizeof(BlockRegion) + bitmapWords(blocks) * sizeof(uint64);
    return (bytes + kCacheLine - 1) / kCacheLine * kCacheLine;
}

}  // namespace

BlockRegion::BlockRegion(std::size_t blockSize, uint32 index, uint32 blocks, uint32 words)
    : m_blockSize(uint32(blockSize)),
      m_index(index),
      m_blocks(blocks),
      m_words(words),
      m_headerBytes(uint32(headerBytes(blocks))),
      m_free(blocks),
      m_reciprocal((uint64{1} << 32) / blockSize + 1) {}

BlockRegion* BlockRegion::layOut(void* memory, std::size_t blockSize, uint32 index) {
    // This first guess ignores the header; 4096-byte blocks start at 512 and drop to 511.
    std::size_t blocks = kBytes / blockSize;
    while (headerBytes(blocks) + blocks * blockSize > kBytes) --blocks;
    const std::size_t words = bitmapWords(blocks);
    auto* region = new (memory) BlockRegion(blockSize, index, uint32(blocks), uint32(words));
    uint64* bits = region->words();
    for (std::size_t word = 0; word + 1 < words; ++word) bits[word] = ~uint64{0};
    const std::size_t inLast = blocks - (words - 1) * 64;
    // Bits past the last block stay clear, or take() would hand out memory beyond it. A full word
    // is a separate case, as shifting by 64 is undefined.
    bits[words - 1] = inLast == 64 ? ~uint64{0} : (uint64{1} << inLast) - 1;
    return region;
}

uint32 BlockRegion::take(void** out, uint32 count) {
    uint64* bits = words();
    char* first = firstBlock();
    uint32 taken = 0;
    uint32 word = m_cursor;
    // Testing m_free keeps the scan below from running off the bitmap.
    while (taken < count && m_free > 0) {
        // No free block lies below the cursor, and one lies at or above it.
        while (bits[word] == 0) ++word;
        uint64 free = bits[word];
        while (free != 0 && taken < count) {
            const auto slot = uint32(word * 64 + uint32(__builtin_ctzll(free)));
            free &= free - 1;
            out[taken++] = first + std::size_t(slot) * m_blockSize;
            --m_free;
        }
        bits[word] = free;
    }
    // This word may now be empty: the next scan skips it.
    m_cursor = word;
    return taken;
}

}  // namespace qm::vessa_sdk::impl
