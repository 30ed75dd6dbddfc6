/*
 * Tests the sampler's tables through init: the alive list, the switches for optional tables, the
 * random permutations and seeds, and the refusals. Small images keep the expected sizes easy to
 * work out by hand. The random tables are checked twice, once for their form within the test and
 * once for their exact values by an external script.
 */
#include "core/solvers/korvel/adaptive_sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/sampling/pcg_streams.h"
#include "core/testing/oracle_test_support.h"
#include "corelib/test_support.h"

namespace qm::vessa::korvel::cpu {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::runOracle;
using qm::testing::TempFolder;

// The 4 x 3 region at (3, 2) of a 10 pixel wide image gives 23 to 26, 33 to 36 and 43 to 46. The
// noise levels, by contrast, cover the whole image, so index 59 is the last of 60.
TEST(AdaptiveSampler, TheRegionsPixelsAreAliveInRowOrder) {
    AdaptiveSampler sampler;
    ASSERT_TRUE(sampler.init({10, 6}, {3, 2}, {4, 3}, 17, true, true, true));
    std::vector<uint32> want;
    for (uint32 y = 2; y < 5; ++y)
        for (uint32 x = 3; x < 7; ++x) want.push_back(y * 10 + x);
    EXPECT_EQ(std::vector<uint32>(sampler.vPixelsAlive.begin(), sampler.vPixelsAlive.end()), want);
    EXPECT_EQ(sampler.fullSize, math::Vec2u(10, 6));
    EXPECT_EQ(sampler.noise.origin, math::Vec2u(3, 2));
    EXPECT_EQ(sampler.noise.size, math::Vec2u(4, 3));
    EXPECT_EQ(sampler.stageValue, 17u);
    EXPECT_EQ(sampler.noise.levels.size(), math::Vec2u(10, 6));
    EXPECT_EQ(sampler.noise.levels.data[59], 0);
}

// The flags and tables each switch asks for: tiles for each 8 x 8 tile and a spare, pixel
// records for each pixel and two spare, each {0, 0, 2^65}.
TEST(AdaptiveSampler, SwitchesChooseTheTablesAndFlags) {
    struct Case {
        bool useTiles, usePixelRecords, allocateTiles;
        uint32 flags;
        uint64 tiles, records;
    };
    // For 17 x 9 pixels there are 3 * 2 + 1 = 7 tiles and 153 + 2 = 155 pixel records. Flags of 9
    // combine kTilesInUse (1) and kPixelRecords (8); the third case has tiles but flags of 0,
    // since they were only allocated.
    for (const Case& c : {Case{true, true, true, 9, 3 * 2 + 1, 17 * 9 + 2},
                          Case{false, true, false, 8, 0, 17 * 9 + 2},
                          Case{false, false, true, 0, 7, 0}, Case{true, false, false, 1, 7, 0}}) {
        // A new sampler per case keeps tables from an earlier case out of the sizes checked.
        AdaptiveSampler sampler;
        ASSERT_TRUE(
            sampler.init({17, 9}, {}, {17, 9}, 0, c.useTiles, c.usePixelRecords, c.allocateTiles));
        EXPECT_EQ(sampler.flags, c.flags);
        EXPECT_EQ(sampler.tileGrid, math::Vec2u(3, 2));
        EXPECT_EQ(sampler.tiles.records.size(), c.tiles);
        EXPECT_EQ(sampler.pixelRecords.size(), c.records);
        for (const PixelRecord& record : sampler.pixelRecords) {
            EXPECT_EQ(record.first + record.second, 0u);
            EXPECT_EQ(record.bound, 36893488147419103232.0f);
        }
        EXPECT_EQ(sampler.batchPermutations.size(), 524288u);
        EXPECT_EQ(sampler.pixelSeeds.size(), 17u * 9u);
    }
}

TEST(AdaptiveSampler, EveryGroupIsAPermutationAndRendersGetNewTables) {
    AdaptiveSampler sampler;
    ASSERT_TRUE(sampler.init({4, 4}, {}, {4, 4}, 0, true, true, true));
    // Copied because the second init below replaces the sampler's own table.
    std::vector<uint8> first(sampler.batchPermutations.begin(), sampler.batchPermutations.end());
    for (uint32 g = 0; g < AdaptiveSampler::kPermutationGroups; ++g) {
        uint8 group[8];
        std::copy_n(first.begin() + g * 8, 8, group);
        // Sorted, a permutation of 0 to 7 must read exactly 0 to 7; a repeated or missing value
        // shows up at its index.
        std::sort(group, group + 8);
        for (uint8 i = 0; i < 8; ++i) ASSERT_EQ(group[i], i) << g;
    }
    // The same sampler is initialised again with equal arguments, so only the generator's advanced
    // state can make the tables differ.
    ASSERT_TRUE(sampler.init({4, 4}, {}, {4, 4}, 0, true, true, true));
    EXPECT_FALSE(std::equal(first.begin(), first.end(), sampler.batchPermutations.begin()));
}

// The tables of a first render, against PCG32 and the shuffle recomputed in Python from the
// pair every random manager starts from.
TEST(AdaptiveSampler, TablesMatchPcg32RecomputedInPython) {
    AdaptiveSampler sampler;
    // Read before init, whose draws move the state on.
    EXPECT_EQ(sampler.rng.state, kRandomManagerStream.state);
    EXPECT_EQ(sampler.rng.inc, kRandomManagerStream.increment);
    ASSERT_TRUE(sampler.init({5, 3}, {}, {5, 3}, 0, true, true, true));
    TempFolder folder;
    BinaryWriter out(folder / "tables.bin");
    // The file holds the generator pair, the two counts, then the permutations and the 15 seeds.
    // The script has to read them in this order and with these widths.
    out.put(kRandomManagerStream.state).put(kRandomManagerStream.increment);
    out.put(AdaptiveSampler::kPermutationGroups).put(uint32(sampler.pixelSeeds.size()));
    out.put(sampler.batchPermutations.data(), sampler.batchPermutations.size());
    out.put(sampler.pixelSeeds.data(), sampler.pixelSeeds.size());
    ASSERT_TRUE(out.close());
    // The file is closed first so that the script sees all of it; an exit code of 0 means
    // agreement.
    EXPECT_EQ(runOracle(VESSA_KORVEL_TESTDATA, "sensor_noise_oracle.py",
                        "permutations " + (folder / "tables.bin")),
              0);
}

// 70000 x 70000 is 4900000000 pixels, above the 4294967295 that fit, and is refused before any
// table is allocated. In the second case columns 6 to 8 are asked of an image whose last column is
// 7.
TEST(AdaptiveSampler, ImpossibleImagesAndRegionsAreRefused) {
    AdaptiveSampler sampler;
    std::string log = qm::testing::consoleOutputOf([&] {
        EXPECT_FALSE(sampler.init({70000, 70000}, {}, {1, 1}, 0, true, true, true));
    });
    EXPECT_NE(log.find("more pixels than 32 bits count"), std::string::npos) << log;
    log = qm::testing::consoleOutputOf([&] {
        EXPECT_FALSE(sampler.init({8, 8}, {6, 0}, {3, 1}, 0, true, true, true));
    });
    EXPECT_NE(log.find("lies outside the 8 x 8 image"), std::string::npos) << log;
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
