/*
 * Checks the sizes derived from a resolution, the bit patterns the cells are reset to, and that a
 * refused resize empties a grid already in use.
 */
#include "core/solvers/korvel/cell_grid.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qm::vessa::korvel::cpu {
namespace {

TEST(CellGrid, SizesAtTwiceTheResolutionInCellsOf16) {
    struct Case {
        math::Vec2u resolution, padded, cells;
    };
    // 17 x 9 doubles to 34 x 18 and pads to 48 x 32, hence 3 x 2 cells; 8 x 8 doubles to exactly
    // 16 x 16 and gets no extra cell.
    for (const Case& c : {Case{{1, 1}, {16, 16}, {1, 1}}, Case{{8, 8}, {16, 16}, {1, 1}},
                          Case{{9, 8}, {32, 16}, {2, 1}}, Case{{17, 9}, {48, 32}, {3, 2}},
                          Case{{1920, 1080}, {3840, 2160}, {240, 135}}}) {
        CellGrid grid;
        ASSERT_TRUE(grid.resize(c.resolution));
        EXPECT_EQ(grid.size, c.resolution);
        EXPECT_EQ(grid.doubled, (math::Vec2u{c.resolution.x * 2, c.resolution.y * 2}));
        EXPECT_EQ(grid.padded, c.padded);
        EXPECT_EQ(grid.cellCount, c.cells);
        EXPECT_EQ(grid.cells.size(), uint64(c.cells.x) * c.cells.y);
        EXPECT_EQ(grid.image.size(), grid.doubled);
    }
}

// The reset values in IEEE half: 0x0000 and 0x1419, the bits Python's struct.pack('<e', x) gives
// for 0 and 0.001 (rounded to the nearest even).
TEST(CellGrid, ResetCellsHoldHalfPrecisionStartValues) {
    CellGrid grid;
    ASSERT_TRUE(grid.resize({20, 7}));
    grid.resetCells();
    for (const CellGrid::Cell& cell : grid.cells) {
        // Copying the bits out compares them exactly, with no conversion to float.
        uint16 low, high;
        std::memcpy(&low, &cell.low, 2);
        std::memcpy(&high, &cell.high, 2);
        ASSERT_EQ(low, 0x0000);
        ASSERT_EQ(high, 0x1419);
        ASSERT_EQ(cell.raw, 1);
    }
}

TEST(CellGrid, SidesPastTheCoordinatesAreRefused) {
    CellGrid grid;
    ASSERT_TRUE(grid.resize({4, 4}));
    // Twice 0x80000000 is 2^32, past the largest side; the grid sized just before gives the
    // refusal buffers to release.
    EXPECT_FALSE(grid.resize({0x80000000u, 1}));
    EXPECT_TRUE(grid.cells.empty());
    EXPECT_TRUE(grid.image.isEmpty());
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
