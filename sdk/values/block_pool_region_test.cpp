#include "sdk/values/block_pool_region.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace qm::vessa_sdk::impl {
namespace {

struct FreeRegion {
    void operator()(void* memory) const { std::free(memory); }
};
using RegionMemory = std::unique_ptr<void, FreeRegion>;

RegionMemory regionMemory() {
    return RegionMemory(std::aligned_alloc(BlockRegion::kBytes, BlockRegion::kBytes));
}

std::uintptr_t address(const void* block) {
    return reinterpret_cast<std::uintptr_t>(block);
}

// Sizes of the pools' objects, the smallest block, and the largest a region takes, whose
// division by the block size (one multiply) must hold for every block.
class BlockRegionSizes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BlockRegionSizes, TakesEveryBlockOnceInAddressOrderInsideTheRegion) {
    const std::size_t size = GetParam();
    RegionMemory memory = regionMemory();
    BlockRegion* region = BlockRegion::layOut(memory.get(), size, 3);
    EXPECT_EQ(region->index(), 3u);
    const uint32 count = region->blockCount();
    std::vector<void*> blocks(count + 1);
    EXPECT_EQ(region->take(blocks.data(), count + 1), count);
    EXPECT_EQ(region->freeBlocks(), 0u);
    blocks.pop_back();
    const auto start = address(memory.get());
    // Past the bitmap, on a cache line, and as many as fit: one more would run out (a bitmap a
    // word longer may round up to another cache line).
    EXPECT_GE(address(blocks.front()), start + sizeof(BlockRegion) + (count + 63) / 64 * 8);
    EXPECT_EQ(address(blocks.front()) % 64, 0u);
    EXPECT_LE(address(blocks.back()) + size, start + BlockRegion::kBytes);
    EXPECT_GT(address(blocks.back()) + 2 * size + 64, start + BlockRegion::kBytes);
    for (std::size_t i = 1; i < blocks.size(); ++i)
        ASSERT_EQ(address(blocks[i]), address(blocks[i - 1]) + size) << "block " << i;
    for (void* block : blocks) ASSERT_EQ(BlockRegion::holding(block), region);

    // Given back in a shuffled order, each block is taken again, and in address order.
    std::vector<void*> shuffled = blocks;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (void* block : shuffled) region->give(block);
    EXPECT_EQ(region->freeBlocks(), count);
    std::vector<void*> again(count);
    EXPECT_EQ(region->take(again.data(), count), count);
    EXPECT_EQ(again, blocks);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlockRegionSizes,
                         ::testing::Values(8, 128, 136, 168, 248, 1008, BlockRegion::kBytes / 8));

// Blocks given back below those still free come first: the lowest free block always does.
TEST(BlockRegion, TheLowestFreeBlockComesFirst) {
    RegionMemory memory = regionMemory();
    BlockRegion* region = BlockRegion::layOut(memory.get(), 4096, 0);
    std::vector<void*> first(300);
    ASSERT_EQ(region->take(first.data(), 300), 300u);
    const uint32 ahead = region->freeBlocks();
    region->give(first[200]);
    region->give(first[5]);
    std::vector<void*> rest(ahead + 3);
    ASSERT_EQ(region->take(rest.data(), ahead + 3), ahead + 2);
    EXPECT_EQ(rest[0], first[5]);
    EXPECT_EQ(rest[1], first[200]);
    EXPECT_EQ(address(rest[2]), address(first[299]) + 4096);
    EXPECT_EQ(region->freeBlocks(), 0u);
}

}  // namespace
}  // namespace qm::vessa_sdk::impl
