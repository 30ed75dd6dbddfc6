/*
 * Checks the stored fields against known values, the refusal of widths out of range, and the
 * quotients against the hardware divide.
 */
#include "core/solvers/korvel/width_divisor.h"

#include <gtest/gtest.h>

namespace qm::vessa::korvel::cpu {
namespace {

TEST(WidthDivisor, MagicNumbersOfTheWidth) {
    struct Case {
        uint32 width;
        uint8 flags;
        uint32 magic;
    };
    // For 640, s is the bit width of 320, so 9, and a is 1: flags are 1 + 18 = 19 and the exponent
    // is 32 + 9 + 1 = 42. A power of two gives 2^32 + 1, whose low 32 bits are 1.
    for (const Case& c : {Case{1, 0, 1}, Case{2, 2, 1}, Case{3, 3, 0x55555556u},
                          Case{640, 19, uint32((uint64(1) << 42) / 640 + 1)}, Case{1024, 20, 1},
                          Case{0x7FFFFFFFu, 61, 3}}) {
        WidthDivisor d;
        ASSERT_TRUE(d.set(c.width)) << c.width;
        EXPECT_EQ(d.flags, c.flags) << c.width;
        EXPECT_EQ(d.magic, c.magic) << c.width;
        EXPECT_EQ(d.divisor, c.width);
    }
}

TEST(WidthDivisor, WidthsOutsideTheRangeLeaveItAsItWas) {
    WidthDivisor d;
    ASSERT_TRUE(d.set(640));
    for (uint32 width : {0u, 0x80000000u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(d.set(width)) << width;
        EXPECT_EQ(d.divisor, 640u);
        EXPECT_EQ(d.flags, 19);
    }
}

// Every pixel index of the first rows and of the last rows a 32-bit index reaches, for every
// width up to 4096, against the hardware divide.
TEST(WidthDivisor, QuotientsOfPixelIndicesAreExact) {
    for (uint32 width = 1; width <= 4096; ++width) {
        WidthDivisor d;
        ASSERT_TRUE(d.set(width));
        const uint32 lastRow = 0xFFFFFFFFu / width;
        for (uint32 row : {0u, 1u, 2u, 3u, lastRow - 1, lastRow}) {
            const uint64 first = uint64(row) * width;
            // With 64 bits, n can step past 0xFFFFFFFF and end the loop where the last row is cut
            // short; 32 bits would wrap to 0.
            for (uint64 n = first; n < first + width && n <= 0xFFFFFFFFu; ++n)
                if (d.quotient(uint32(n)) != n / width) {
                    ADD_FAILURE() << n << " / " << width << " gave " << d.quotient(uint32(n));
                    return;
                }
        }
    }
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
