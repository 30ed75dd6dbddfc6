#include "sdk/values/page_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

namespace qm::vessa_sdk::impl {
namespace {

// Pages of the block that the system holds in memory.
std::size_t residentPages(void* block, std::size_t bytes) {
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    if (mincore(block, bytes, resident.data()) != 0) return ~std::size_t(0);
    std::size_t count = 0;
    for (unsigned char flags : resident) count += flags & 1;
    return count;
}

// Dropped pages leave memory and the count of held bytes, and the block still reads, as zeros.
TEST(PageBlock, DroppedPagesLeaveMemoryAndReadAsZeros) {
    constexpr std::size_t kBytes = std::size_t{1} << 20;
    const uint64 heldBefore = PageBlock::bytesHeld();
    {
        PageBlock block(kBytes);
        auto* bytes = static_cast<unsigned char*>(block.data());
        EXPECT_EQ(PageBlock::bytesHeld(), heldBefore + kBytes);
        EXPECT_EQ(bytes[0] | bytes[kBytes - 1], 0);
        for (std::size_t i = 0; i < kBytes; i += 1024) bytes[i] = 0xab;
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        EXPECT_EQ(residentPages(bytes, kBytes), kBytes / page);

        block.drop();
        block.drop();
        EXPECT_EQ(PageBlock::bytesHeld(), heldBefore);
        EXPECT_EQ(residentPages(bytes, kBytes), 0u);
        unsigned char seen = 0;
        for (std::size_t i = 0; i < kBytes; i += 1024) seen |= bytes[i];
        EXPECT_EQ(seen, 0);
    }
    EXPECT_EQ(PageBlock::bytesHeld(), heldBefore);
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
