/*
 * Checks the layout of the digit table, the contents of its blocks, and that a seed determines the
 * whole table. Most tests build a fresh table and inspect it; one compares the process-wide copy
 * with fresh builds, and the last passes the table through a file to a Python script that must
 * return 0.
 */
#include "core/sampling/digit_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/testing/oracle_test_support.h"

namespace qm::vessa {
namespace {

using testing::BinaryWriter;
using testing::runOracle;
using testing::TempFolder;

// The table takes 386,658 bytes, so it is kept on the heap rather than the stack.
std::unique_ptr<DigitTables> built(uint64 seed) {
    auto table = std::make_unique<DigitTables>();
    buildDigitPermutations(*table, seed);
    return table;
}

TEST(DigitTables, BlocksStartWhereTheLayoutSays) {
    EXPECT_EQ(DigitTables::kEntries, 193329u);
    struct Block {
        uint32 base, offset;
        int digits;
    };
    // Each offset is the sum of the block sizes before it: base 3 takes 3^5 = 243 entries, base 5
    // adds 5^3 = 125 to reach 368, and base 7 adds 7^3 = 343 to reach 711. Base 9 is composite and
    // leaves no gap.
    const Block blocks[] = {{3, 0, 5},     {5, 243, 3},       {7, 368, 3},      {11, 711, 2},
                            {13, 832, 2},  {17, 1001, 2},     {19, 1290, 2},    {23, 1651, 1},
                            {29, 1674, 1}, {1613, 190097, 1}, {1619, 191710, 1}};
    for (const Block& b : blocks) {
        EXPECT_EQ(digitBlockOffset(b.base), b.offset) << b.base;
        EXPECT_EQ(digitsPerEntry(b.base), b.digits) << b.base;
    }
    // The last block must end exactly at the end of the table.
    EXPECT_EQ(digitBlockOffset(1619) + 1619, DigitTables::kEntries);
    // These cover 1, the even prime, two odd composites and a prime above the largest base.
    for (uint32 notABlock : {1u, 2u, 9u, 1617u, 1621u}) EXPECT_EQ(digitsPerEntry(notABlock), -1);
}

// Base 3 is never shuffled: its block reverses five digits whatever the seed.
TEST(DigitTables, BaseThreeBlockIsThePlainDigitReversal) {
    for (uint64 seed : {kDigitPermutationSeed, uint64(1)}) {
        const auto table = built(seed);
        EXPECT_EQ(table->entries[0], 0);
        // In five base-3 digits 1 is 00001, which reverses to 10000 = 81; likewise 3 becomes 01000
        // = 27, and 242 is 22222, its own reversal.
        EXPECT_EQ(table->entries[1], 81);
        EXPECT_EQ(table->entries[2], 162);
        EXPECT_EQ(table->entries[3], 27);
        EXPECT_EQ(table->entries[242], 242);
    }
}

TEST(DigitTables, EveryBlockIsAPermutationAndBuildsRepeat) {
    const auto table = built(kDigitPermutationSeed);
    for (uint32 base = 3; base <= 1619; base += 2) {
        const int digits = digitsPerEntry(base);
        if (digits < 0) continue;
        uint32 size = 1;
        for (int i = 0; i < digits; ++i) size *= base;
        const uint16* block = table->entries.data() + digitBlockOffset(base);
        // Permuting and reversing digits are both one-to-one, so a sorted block must read 0, 1, 2
        // and so on with no repeats.
        std::vector<uint16> sorted(block, block + size);
        std::sort(sorted.begin(), sorted.end());
        for (uint32 v = 0; v < size; ++v) ASSERT_EQ(sorted[v], v) << "base " << base;
    }
    const auto again = built(kDigitPermutationSeed);
    EXPECT_EQ(table->entries, again->entries);
    EXPECT_NE(table->entries, built(kDigitPermutationSeed + 1)->entries);
}

TEST(DigitTables, ACopyIsTheBuildOfItsSeedWhateverWasCopiedBefore) {
    auto copy = std::make_unique<DigitTables>();
    // The second and third seeds each differ from the one before and force a rebuild; the fourth
    // repeats the third and is served from the kept table.
    for (const uint64 seed : {kDigitPermutationSeed, kDigitPermutationSeed + 7,
                              kDigitPermutationSeed, kDigitPermutationSeed}) {
        copyDigitPermutations(*copy, seed);
        EXPECT_EQ(copy->entries, built(seed)->entries) << seed;
    }
}

// An independent MT19937-64 in Python (checked first against the published 10,000th output of
// seed 5489) rebuilds the whole table byte for byte.
TEST(DigitTables, IndependentPythonGeneratorRebuildsTheTable) {
    std::mt19937_64 reference;  // seed 5489
    // Skips 9,999 outputs so that the next call yields the 10,000th.
    reference.discard(9999);
    ASSERT_EQ(reference(), 9981545732273789042ULL);

    TempFolder folder;
    const auto table = built(kDigitPermutationSeed);
    BinaryWriter out(folder / "digits.bin");
    out.put(table->entries.data(), table->entries.size());
    ASSERT_TRUE(out.close());
    EXPECT_EQ(runOracle(VESSA_SAMPLING_TESTDATA, "digit_tables_oracle.py",
                        std::to_string(kDigitPermutationSeed) + " " + (folder / "digits.bin")),
              0);
}

}  // namespace
}  // namespace qm::vessa
