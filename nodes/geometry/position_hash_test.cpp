#include "nodes/geometry/position_hash.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace qm::vessa_sdk::nodes {
namespace {

TEST(PositionHash, TableIsTheFirstSizeNotBelowThePointCount) {
    const struct {
        uint64 points, size;
    } cases[] = {{0, 2},
                 {2, 2},
                 {3, 5},
                 {1048583, 1048583},
                 {1048584, 2097169},
                 {2147483659, 2147483659},
                 {2147483660, 0}};
    for (const auto& c : cases) EXPECT_EQ(positionTableSize(c.points), c.size) << c.points;
}

// Expected buckets worked out with numpy's float32 arithmetic and Python's integers. The box is
// (0, 0, 0) to (1, 2, 4); a position at the top of an axis scales to 2^32, whose low bits are 0.
TEST(PositionHash, BucketsOfQuantisedPositions) {
    const std::vector<math::Vec3f> points = {
        {0, 0, 0}, {1, 2, 4}, {0.5f, 0.25f, 1}, {0.1f, 1.7f, 3.3f}, {0.3f, 0.3f, 0.3f}};
    const struct {
        uint64 tableSize;
        uint32 buckets[5];
    } cases[] = {{5, {0, 0, 4, 2, 1}},
                 {1031, {0, 0, 346, 714, 447}},
                 {2147483659, {0, 0, 1610612725, 1612675093, 571214656}}};
    for (const auto& c : cases) {
        const PositionHash hash(points, c.tableSize);
        for (size_t v = 0; v < points.size(); ++v)
            EXPECT_EQ(hash.bucket(points[v]), c.buckets[v]) << c.tableSize << " point " << v;
    }
}

// A flat axis divides 0 by 0; the NaN, like a coordinate far outside the box, takes the most
// negative 64-bit integer, whose low bits are 0, and the hash goes on with the other axes.
TEST(PositionHash, FlatAxesAndPositionsOutsideTheBoxStillHash) {
    const std::vector<math::Vec3f> flat = {{0, 0, 2}, {1, 1, 2}, {0.25f, 0.75f, 2}};
    const PositionHash hash(flat, 1031);
    EXPECT_EQ(hash.bucket(flat[0]), 0u);
    EXPECT_EQ(hash.bucket(flat[1]), 0u);
    EXPECT_EQ(hash.bucket(flat[2]), 345u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(hash.bucket({1e30f, nan, 2}), 0u);
    EXPECT_EQ(hash.bucket({0.25f, 0.75f, nan}), 345u);
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes
