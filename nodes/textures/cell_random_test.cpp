// The cells' random numbers: the seeds and streams of known cells, the same streams from an
// independent Python version of the published hashes, and the cell and fraction of sample
// coordinates, also outside the 32-bit range and not finite.
#include "nodes/textures/cell_random.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "sdk/testing/python_rows_test_support.h"

namespace qm::vessa_sdk::nodes::cells {
namespace {

std::vector<double> firstValues(uint32 seed, int count) {
    CellStream stream(seed);
    std::vector<double> values;
    for (int i = 0; i < count; ++i) values.push_back(stream.next());
    return values;
}

TEST(CellRandom, TheFirstCellsSeedsAndStreams) {
    EXPECT_EQ(cellSeed(0u, 0u), 1u);
    EXPECT_EQ(cellSeed(0u, 0u, 0u), 83492792u);
    EXPECT_EQ(firstValues(1u, 3), (std::vector<double>{55245756, 3684164066, 3537761495}));
    EXPECT_EQ(firstValues(83492792u, 3), (std::vector<double>{188921451, 3966823724, 3413617926}));
}

// Cells with negative and wrapping coordinates, six values each, against the Python hashes.
TEST(CellRandom, StreamsMatchAnIndependentVersionOfTheHashes) {
    const struct {
        int64 i, j, k;
        bool is3d;
    } cells[] = {{-1, -1, 0, false},         {12345, -678, 0, false}, {2147483647, 1, 0, false},
                 {-5, 7, -2147483648, true}, {3, 0, 1, true},         {-1, -1, -1, true}};
    std::string script = "import sys\nsys.path.insert(0, '" VESSA_TEXTURES_TESTDATA
                         "')\n"
                         "from cell_oracle import seed2, seed3, stream, MASK\n";
    for (const auto& c : cells) {
        const std::string args = std::to_string(c.i) + " & MASK, " + std::to_string(c.j) +
                                 " & MASK" + (c.is3d ? ", " + std::to_string(c.k) + " & MASK" : "");
        const std::string seed = (c.is3d ? "seed3(" : "seed2(") + args + ")";
        script += "print(" + seed + ", *stream(" + seed + ", 6))\n";
    }
    const vessa_sdk::testing::Rows rows = vessa_sdk::testing::pythonRows(script);
    ASSERT_EQ(rows.size(), std::size(cells));
    for (size_t row = 0; row < rows.size(); ++row) {
        const auto& c = cells[row];
        const uint32 seed = c.is3d ? cellSeed(uint32(c.i), uint32(c.j), uint32(c.k))
                                   : cellSeed(uint32(c.i), uint32(c.j));
        std::vector<double> expected{double(seed)};
        for (double value : firstValues(seed, 6)) expected.push_back(value);
        EXPECT_EQ(rows[row], expected) << "row " << row;
    }
}

TEST(CellRandom, CellsAndFractionsOfSampleCoordinates) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const struct {
        float x;
        uint32 cell;
        float fraction;
    } rows[] = {
        {0.25f, 0u, 0.25f},
        {-0.25f, uint32(-1), 0.75f},
        {-1.0f, uint32(-1), 0.0f},
        {2147483520.0f, 2147483520u, 0.0f},  // the largest float below 2^31
        {-2147483648.0f, 2147483648u, 0.0f},
        // Beyond the 32-bit range the cell wraps: float(1e12) is 999999995904, 3567583232
        // modulo 2^32 (numpy); -float(1e12) is 727384064 modulo 2^32.
        {1e12f, 3567583232u, 0.0f},
        {-1e12f, 727384064u, 0.0f},
        {8589934592.0f + 1024.0f, 1024u, 0.0f},
        {3e38f, 0u, 0.0f},
        {kNaN, 0u, 0.0f},
        {kInfinity, 0u, 0.0f},
        {-kInfinity, 0u, 0.0f},
    };
    for (const auto& row : rows) {
        const CellCoordinate c = cellOf(row.x);
        EXPECT_EQ(c.cell, row.cell) << row.x;
        EXPECT_EQ(c.fraction, row.fraction) << row.x;
    }
}

TEST(CellRandom, FractionsStayBelowOne) {
    EXPECT_EQ(fractionOf(0u), 0.0f);
    EXPECT_LT(fractionOf(0xffffffffu), 1.0f);
    EXPECT_EQ(fractionOf(0x80000000u), 0.5f * 0x1.fffffep-1f);
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes::cells
