#include "core/materials/sampler_table_generator.h"

#include <gtest/gtest.h>

#include <vector>

namespace qm::vessa {
namespace {

// Every table is an order of the whole lattice whose prefixes of 4^k points hold one point in
// each cell of the 2^k x 2^k grid, for k = 0 (one point) to 6 (the lattice itself).
TEST(SamplerTableGenerator, EveryPowerOfFourPrefixIsStratified) {
    for (int table = 0; table < kSamplerTables; ++table) {
        SCOPED_TRACE(table);
        const auto points = samplerTable(table);
        for (int k = 0; k <= 6; ++k) {
            const int side = 1 << k, cellSize = kSamplerLatticeSide / side;
            std::vector<int> counts(side * side, 0);
            for (int i = 0; i < side * side; ++i) {
                ASSERT_LT(points[i].x, kSamplerLatticeSide);
                ASSERT_LT(points[i].y, kSamplerLatticeSide);
                ++counts[(points[i].y / cellSize) * side + points[i].x / cellSize];
            }
            for (int count : counts) ASSERT_EQ(count, 1) << "prefix of 4^" << k;
        }
    }
}

TEST(SamplerTableGenerator, TablesAreFixedAndDifferent) {
    const auto first = samplerTable(5), again = samplerTable(5), other = samplerTable(6);
    int sameAsOther = 0;
    for (int i = 0; i < kSamplerTablePoints; ++i) {
        EXPECT_EQ(first[i].x, again[i].x);
        EXPECT_EQ(first[i].y, again[i].y);
        sameAsOther += first[i].x == other[i].x && first[i].y == other[i].y;
    }
    // Independent scrambles agree on a point about once in 4,096.
    EXPECT_LT(sameAsOther, 64);
}

}  // namespace
}  // namespace qm::vessa
