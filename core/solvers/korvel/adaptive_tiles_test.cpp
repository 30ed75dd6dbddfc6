/*
 * Tests how tile records are allocated, replaced and refused, and that memory merely viewed is
 * left alone.
 */
#include "core/solvers/korvel/adaptive_tiles.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qm::vessa {
namespace {

TEST(AdaptiveTiles, AllocatesOneSpareRecordOfFreshTiles) {
    AdaptiveTiles tiles;
    ASSERT_TRUE(tiles.allocate(6));
    ASSERT_EQ(tiles.records.size(), 7u);
    for (const AdaptiveTile& tile : tiles.records) {
        EXPECT_EQ(tile.counts[0] + tile.counts[1] + tile.total, 0u);
        EXPECT_EQ(tile.links[0], -1);
        EXPECT_EQ(tile.links[1], -1);
        EXPECT_EQ(tile.values[1][63], 0.0f);
    }
    // Reallocating replaces the records.
    tiles.records[0].total = 5;
    // A count of zero still yields the spare record, and its zero total shows that the 5 written
    // above did not survive.
    ASSERT_TRUE(tiles.allocate(0));
    ASSERT_EQ(tiles.records.size(), 1u);
    EXPECT_EQ(tiles.records[0].total, 0u);
}

TEST(AdaptiveTiles, ImpossibleCountsLeaveNoRecords) {
    AdaptiveTiles tiles;
    ASSERT_TRUE(tiles.allocate(3));
    EXPECT_FALSE(tiles.allocate(UINT64_MAX));  // one more would wrap to none
    EXPECT_TRUE(tiles.records.empty());
    ASSERT_TRUE(tiles.allocate(3));
    // This asks for 2^63 records, whose size in bytes does not fit in 64 bits. The allocation
    // before it provides records that the failure must clear.
    EXPECT_FALSE(tiles.allocate(UINT64_MAX / 2));  // beyond any memory
    EXPECT_TRUE(tiles.records.empty());
    EXPECT_EQ(tiles.records.data(), nullptr);
}

TEST(AdaptiveTiles, ViewedRecordsAreNeverFreed) {
    AdaptiveTile owned[2];
    owned[1].total = 9;
    AdaptiveTiles tiles;
    tiles.records.wrap(owned, 2);
    // Makes two records, as many as were viewed; the array must keep its 9 and the new records
    // must be owned.
    ASSERT_TRUE(tiles.allocate(1));
    EXPECT_EQ(owned[1].total, 9u);
    EXPECT_FALSE(tiles.records.borrowed());
}

}  // namespace
}  // namespace qm::vessa
