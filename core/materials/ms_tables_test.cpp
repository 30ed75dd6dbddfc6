/*
 * Checks the index arithmetic, the grid of ratios and the decoding of the packed blocks, mostly
 * against values worked out independently in the test. The decoding tests write to the
 * process-wide tables, so each first decodes the intact fixture instead of relying on what another
 * test left. The failure test then damages copies of that fixture and checks that the tables from
 * the good decode survive.
 */
#include "core/materials/ms_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/testing/ms_tables_test_support.h"
#include "corelib/test_support.h"

namespace qm::vessa {
namespace {

using testing::fixtureBlocks;
using testing::FixtureBlocks;

// Each x goes through both overloads, which have to agree. 0.5 gives 0.5 x 256 = 128; -0.5 gives
// -128, which is outside the range and so lands on 255, not on 0.
TEST(MsTables, IndexTruncatesAndSendsEverythingOutsideToTheLastRow) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        float x;
        int index;
    };
    for (const Case c :
         {Case{0, 0}, Case{0.5f / 256, 0}, Case{1.0f / 256, 1}, Case{0.5f, 128},
          Case{255.9f / 256, 255}, Case{1.0f, 255}, Case{7.0f, 255}, Case{-0.5f, 255},
          Case{-1.0f, 255}, Case{kNaN, 255}, Case{kInf, 255}, Case{-kInf, 255}, Case{1e30f, 255}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(msIndex(c.x), c.index);
        EXPECT_EQ(msIndex(double(c.x)), c.index);
    }
}

TEST(MsTables, IorGridIsTheSinglePrecisionPowerSeries) {
    const float(&grid)[kIorSlices] = msIorGrid();
    EXPECT_NEAR(grid[0], 1.09052, 1e-5);
    EXPECT_NEAR(grid[7], 2.00023, 1e-5);
    EXPECT_NEAR(grid[15], 4.00094, 1e-5);
    for (int k = 0; k < kIorSlices; ++k) {
        SCOPED_TRACE(k);
        // Single precision against the closed form of the same float operands: a few units in
        // the last place.
        const double exact = std::pow(double(1.0001f), double(float(866.48 * (k + 1))));
        EXPECT_NEAR(grid[k], exact, 4e-7 * exact);
        if (k > 0) EXPECT_GT(grid[k], grid[k - 1]);
    }
}

// The slice is the first grid value above the ratio, whatever the coarse index does.
TEST(MsTables, IorSliceIsTheUpperNeighbourOnTheGrid) {
    const float(&grid)[kIorSlices] = msIorGrid();
    EXPECT_EQ(iorSlice(1.0f), 0);
    // "Above" is strict: a ratio equal to a grid value belongs to the next slice.
    EXPECT_EQ(iorSlice(grid[0]), 1);
    EXPECT_EQ(iorSlice(3.9f), 15);
    EXPECT_EQ(iorSlice(grid[14]), 15);
    EXPECT_EQ(iorSlice(100.0f), 15);
    EXPECT_EQ(iorSlice(std::numeric_limits<float>::infinity()), 15);
    // Not a ratio of 1 or more: the first slice, never an index outside the coarse table.
    EXPECT_EQ(iorSlice(0.5f), 0);
    EXPECT_EQ(iorSlice(std::numeric_limits<float>::quiet_NaN()), 0);
    // Steps of about 0.0001 put more than 200 ratios into each cell of the coarse index, so cells
    // that contain a grid value are tried on both sides of it. Stopping below grid[14] also
    // guarantees that the linear search ends.
    for (float x = 1; x < grid[14]; x = std::nextafter(x + 1e-4f, 5.0f)) {
        int first = 0;
        while (!(x < grid[first])) ++first;
        ASSERT_EQ(iorSlice(x), first) << x;
    }
    // The sweep can step over the exact boundaries, so each is tried here with the float just
    // below it: grid[0] gives 1 and its lower neighbour 0. The last grid value is left out because
    // no slice follows it.
    for (int k = 0; k < kIorSlices - 1; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(iorSlice(grid[k]), k + 1);
        EXPECT_EQ(iorSlice(std::nextafter(grid[k], 0.0f)), k);
    }
}

TEST(MsTables, DecodesRecordsIntoPairsAndSlices) {
    ASSERT_TRUE(fixtureBlocks().decode());
    const MsTables& tables = msTables();
    // The first two entries, the end of row 0 and the start of row 1, the middle (128 x 256 + 128
    // = 32,896) and the last entry: a wrong stride or row length would show in at least one of
    // them.
    for (int i : {0, 1, 255, 256, 32896, 65535}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tables.conductorCos[i].x, testing::fixtureE(i));
        EXPECT_EQ(tables.conductorCos[i].y, testing::fixtureM1(i));
        EXPECT_EQ(tables.conductor[i].x, testing::fixtureE(i));
        EXPECT_EQ(tables.conductor[i].y, testing::fixtureM2(i));
        for (int j : {0, 7, 15}) {
            const int at = j * kMsEntries + i;
            // Every slice carries the conductor's E beside its own weight.
            EXPECT_EQ(tables.dielectricEnter[at].x, testing::fixtureE(i));
            // Blocks alternate between the two directions, so slice 7 comes from block 14 when
            // entering and from block 15 when leaving.
            EXPECT_EQ(tables.dielectricEnter[at].y, testing::fixtureSlice(2 * j, i));
            EXPECT_EQ(tables.dielectricExit[at].x, testing::fixtureE(i));
            EXPECT_EQ(tables.dielectricExit[at].y, testing::fixtureSlice(2 * j + 1, i));
        }
    }
}

// A block that does not decode to its exact size fails the build with one error naming it, and
// the tables stay as they were (never zeros whose 1/E is infinite).
TEST(MsTables, ABlockThatDoesNotDecodeFailsAndKeepsTheTables) {
    ASSERT_TRUE(fixtureBlocks().decode());
    // Remembered from the good decode: an unchanged address later shows that the arrays were not
    // replaced.
    const float2* before = msTables().conductorCos;
    std::vector<float> shortSlice(kMsEntries - 1, 0.5f), conductorRecords(kMsEntries * 3, 0.5f);
    struct Case {
        const char* name;
        std::function<void(FixtureBlocks&)> damage;
        const char* error;
    };
    // Each case breaks a different check. Byte 11 is the dot between the two sizes, byte 40 lies
    // in the payload behind the 21-byte header, and the short slice is a valid block of 65,535
    // floats that only the size comparison refuses. Dropping the last byte of the conductor block
    // makes its stored size exceed what remains.
    const Case cases[] = {
        {"stored without compression",
         [&](FixtureBlocks& b) { b.conductor = testing::rawBlock(conductorRecords, '0'); },
         "the conductor block"},
        {"header digit out of range", [](FixtureBlocks& b) { b.conductor[1] = '7'; },
         "the conductor block"},
        {"header dot missing", [](FixtureBlocks& b) { b.dielectric[3][11] = ','; },
         "raw block 3 of the dielectric block"},
        {"payload damaged", [](FixtureBlocks& b) { b.dielectric[5][40] ^= 0x5a; },
         "raw block 5 of the dielectric block"},
        {"one float short",
         [&](FixtureBlocks& b) { b.dielectric[8] = testing::rawBlock(shortSlice); },
         "raw block 8 of the dielectric block"},
        {"stored size past the end",
         [](FixtureBlocks& b) { b.conductor.resize(b.conductor.size() - 1); },
         "the conductor block"},
        {"last block missing", [](FixtureBlocks& b) { b.dielectric.pop_back(); },
         "raw block 31 of the dielectric block"},
        {"empty", [](FixtureBlocks& b) { b.conductor.clear(); }, "the conductor block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so damage does not add up and the error named is the one
        // this case causes.
        FixtureBlocks damaged = fixtureBlocks();
        c.damage(damaged);
        // Starts as true, so the check below fails if decode() is never run or its result is lost.
        bool ok = true;
        const std::string log = qm::testing::consoleOutputOf([&] { ok = damaged.decode(); });
        EXPECT_FALSE(ok);
        EXPECT_NE(log.find(c.error), std::string::npos) << log;
        EXPECT_EQ(msTables().conductorCos, before);
        EXPECT_EQ(msTables().conductorCos[100].x, testing::fixtureE(100));
    }
}

}  // namespace
}  // namespace qm::vessa
