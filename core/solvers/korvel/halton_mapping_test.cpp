#include "core/solvers/korvel/halton_mapping.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qm::vessa::korvel::cpu {
namespace {

TEST(HaltonMapping, ExtendedGcdGivesBezoutCoefficients) {
    struct Case {
        int64 a, b, gcd;
    };
    for (const Case& c : {Case{1, 0, 1}, Case{7, 0, 7}, Case{240, 46, 2}, Case{1024, 729 % 1024, 1},
                          Case{2, 1, 1}, Case{131072, 177147 % 131072, 1}, Case{46, 240, 2}}) {
        const auto [x, y] = extendedGcd(c.a, c.b);
        EXPECT_EQ(c.a * x + c.b * y, c.gcd) << c.a << " " << c.b;
    }
    EXPECT_EQ(extendedGcd(1, 0), (std::pair<int64, int64>(1, 0)));
}

// The mapping's digits, scales and stride, and the Chinese-remainder multipliers: the base-2 one
// is 1 modulo 2^m2 and 0 modulo 3^m3, the base-3 one the other way round.
TEST(HaltonMapping, ParametersOfTheResolution) {
    struct Case {
        uint32 width, height, m2, m3;
    };
    for (const Case& c :
         {Case{1, 1, 0, 0}, Case{1, 480, 0, 6}, Case{640, 1, 10, 0}, Case{640, 480, 10, 6},
          Case{1024, 729, 10, 6}, Case{1025, 730, 11, 7}, Case{100000, 100000, 17, 11}}) {
        HaltonTables t;
        setHaltonMapping(t, c.width, c.height);
        const uint64 power2 = uint64(1) << c.m2;
        uint64 power3 = 1;
        for (uint32 i = 0; i < c.m3; ++i) power3 *= 3;
        EXPECT_EQ(t.m2, c.m2) << c.width;
        EXPECT_EQ(t.m3, c.m3) << c.height;
        EXPECT_EQ(t.scale2, float(power2));
        EXPECT_EQ(t.scale3, float(power3));
        EXPECT_EQ(t.stride, power2 * power3);
        EXPECT_LT(t.multiplier2, t.stride);
        EXPECT_LT(t.multiplier3, t.stride);
        EXPECT_EQ(t.multiplier2 % power2, 1 % power2) << c.width << " x " << c.height;
        EXPECT_EQ(t.multiplier2 % power3, 0u);
        EXPECT_EQ(t.multiplier3 % power3, 1 % power3) << c.width << " x " << c.height;
        EXPECT_EQ(t.multiplier3 % power2, 0u);
    }
}

// The bits of i modulo 2^m2 reversed give the column, the base-3 digits of i modulo 3^m3
// reversed the row: the radical inverses of the index fall into the pixel.
struct PixelOfIndex {
    uint32 x, y;
};
PixelOfIndex pixelOf(const HaltonTables& t, uint64 index) {
    PixelOfIndex p{0, 0};
    uint64 i = index;
    for (uint32 j = 0; j < t.m2; ++j, i >>= 1) p.x = p.x << 1 | uint32(i & 1);
    i = index;
    for (uint32 j = 0; j < t.m3; ++j, i /= 3) p.y = p.y * 3 + uint32(i % 3);
    return p;
}

TEST(HaltonMapping, PixelsOf640By480MapOneToOneIntoOneStride) {
    HaltonTables t;
    setHaltonMapping(t, 640, 480);
    ASSERT_EQ(t.stride, 1024u * 729u);
    std::vector<bool> taken(t.stride, false);
    for (uint32 y = 0; y < 480; ++y)
        for (uint32 x = 0; x < 640; ++x) {
            const uint64 index = haltonPixelIndex(t, x, y);
            ASSERT_LT(index, t.stride);
            ASSERT_FALSE(taken[index]) << x << ", " << y;
            taken[index] = true;
            const PixelOfIndex p = pixelOf(t, index);
            ASSERT_EQ(p.x, x) << index;
            ASSERT_EQ(p.y, y) << index;
        }
}

// 10^5 x 10^5 pixels: the stride passes 32 bits, and the index of the far corner still maps
// back to it.
TEST(HaltonMapping, IndicesOfLargeImagesDoNotWrap) {
    HaltonTables t;
    setHaltonMapping(t, 100000, 100000);
    ASSERT_GT(t.stride, uint64(1) << 32);
    for (const PixelOfIndex& pixel :
         {PixelOfIndex{0, 0}, PixelOfIndex{99999, 99999}, PixelOfIndex{65535, 177146 % 100000},
          PixelOfIndex{1, 99998}}) {
        const uint64 index = haltonPixelIndex(t, pixel.x, pixel.y);
        EXPECT_LT(index, t.stride);
        const PixelOfIndex back = pixelOf(t, index);
        EXPECT_EQ(back.x, pixel.x);
        EXPECT_EQ(back.y, pixel.y);
    }
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
