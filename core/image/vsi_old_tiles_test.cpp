// The per-pass image's tiles: the grid, the tone-mapped pair, the firefly damping, the reduction
// of a tile (seamless across tiles) and the banded dithering.
#include "core/image/vsi_old_tiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/image/downsample_kernel.h"
#include "corelib/pcg_rng.h"

namespace qm::vessa::vsi_old {
namespace {

struct GridCase {
    math::Vec2u size;
    uint32 tiles;
    uint32 index;  // the tile checked
    Tile expected;
};

TEST(VsiOldTiles, GridCutsTilesWithMarginsOnInnerSides) {
    const GridCase cases[] = {
        {{960, 540}, 1, 0, {{0, 0}, {960, 540}, {0, 0}, {960, 540}}},
        {{961, 540}, 2, 0, {{0, 0}, {513, 540}, {0, 0}, {481, 540}}},
        {{961, 540}, 2, 1, {{449, 0}, {512, 540}, {481, 0}, {480, 540}}},
        {{1920, 1080}, 4, 0, {{0, 0}, {992, 572}, {0, 0}, {960, 540}}},
        {{1920, 1080}, 4, 3, {{928, 508}, {992, 572}, {960, 540}, {960, 540}}},
        // Three columns: the middle one has margins on both sides.
        {{1921, 10}, 3, 1, {{609, 0}, {705, 10}, {641, 0}, {641, 10}}},
        {{1921, 10}, 3, 2, {{1250, 0}, {671, 10}, {1282, 0}, {639, 10}}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size.x << " x " << c.size.y << " tile " << c.index);
        const std::vector<Tile> tiles = tileGrid(c.size);
        ASSERT_EQ(tiles.size(), c.tiles);
        const Tile& t = tiles[c.index];
        EXPECT_EQ(t.origin, c.expected.origin);
        EXPECT_EQ(t.size, c.expected.size);
        EXPECT_EQ(t.coreOrigin, c.expected.coreOrigin);
        EXPECT_EQ(t.coreSize, c.expected.coreSize);
    }
    EXPECT_TRUE(tileGrid({0, 540}).empty());
}

TEST(VsiOldTiles, EveryGridCoversTheImageOnceAndFitsTheScratch) {
    for (const math::Vec2u size : {math::Vec2u{1, 1}, math::Vec2u{3840, 2160},
                                   math::Vec2u{2881, 1621}, math::Vec2u{7680, 541}}) {
        std::vector<uint32> covered(uint64(size.x) * size.y, 0);
        for (const Tile& t : tileGrid(size)) {
            EXPECT_LE(2 * t.size.x, 2048u);
            EXPECT_LE(2 * t.size.y, 1208u);
            EXPECT_LE(t.origin.x + t.size.x, size.x);
            EXPECT_LE(t.origin.y + t.size.y, size.y);
            for (uint32 y = t.coreOrigin.y; y < t.coreOrigin.y + t.coreSize.y; ++y)
                for (uint32 x = t.coreOrigin.x; x < t.coreOrigin.x + t.coreSize.x; ++x)
                    ++covered[x + uint64(y) * size.x];
        }
        for (uint32 n : covered) ASSERT_EQ(n, 1u) << size.x << " x " << size.y;
    }
}

TEST(VsiOldTiles, ToneMappedValuesAreCutAtZeroAndLimitedAtOne) {
    const ToneMappedPair pair = toneMappedPair({1.5f, 0.2f, -0.1f});
    EXPECT_EQ(pair.unlimited, float3(1.5f, 0.2f, 0.0f));
    EXPECT_EQ(pair.limited, float3(1.0f, 0.2f, 0.0f));
    const float3 untiled = liftAndLimit({1.5f, 0.2f, -0.1f});
    EXPECT_EQ(untiled.x, 1.0f);
    EXPECT_NEAR(untiled.y, 0.3f, 1e-7f);
    EXPECT_EQ(untiled.z, 0.0f);
    // Not-a-number shows as black on both roads.
    EXPECT_EQ(toneMappedPair({NAN, 0.5f, 2.0f}).limited, float3(0.0f, 0.5f, 1.0f));
    EXPECT_EQ(liftAndLimit({NAN, 0.5f, 2.0f}), float3(0.0f, 0.0f, 0.0f));
}

TEST(VsiOldTiles, FireflyFactorDampsOnlySpikes) {
    const float3 grey(0.5f, 0.5f, 0.5f), black(0.0f, 0.0f, 0.0f);
    const float3 flat[8] = {grey, grey, grey, grey, grey, grey, grey, grey};
    const float3 dark[8] = {black, black, black, black, black, black, black, black};
    EXPECT_EQ(fireflyFactor(grey, flat), 1.0f);
    EXPECT_EQ(fireflyFactor(black, dark), 1.0f);
    // An isolated spike: every neighbour darker than a quarter of it, so f = 1 and S = 0.
    EXPECT_EQ(fireflyFactor(grey, dark), 0.0f);
    // Neighbours at x / 2: f = 1 - 8 * 0.4 * (1/4)^2 / (3/4)^2 = 0.6444, S / c = 1/4, so the
    // factor is 0.6444 * 0.5 + 0.3556 = 0.6778.
    const float3 half(0.25f, 0.25f, 0.25f);
    const float3 halves[8] = {half, half, half, half, half, half, half, half};
    const double f = 1.0 - 8 * 0.4 * (0.0625 / 0.5625);
    EXPECT_NEAR(fireflyFactor(grey, halves), f * 0.5 + (1 - f), 1e-6);
}

Vector2d<float3> randomImage(math::Vec2u size, uint64 seed) {
    Vector2d<float3> image;
    EXPECT_TRUE(image.resize(size));
    PcgRng rng(seed);
    for (uint64 i = 0; i < image.elementCount(); ++i)
        image.data[i] = float3(rng.uniformFloat(), rng.uniformFloat(), rng.uniformFloat());
    return image;
}

// The tile's part of an image's sub-pixels, as the tone mapping would leave it in the scratch.
Vector2d<float3> cutTile(const Vector2d<float3>& subPixels, const Tile& tile) {
    Vector2d<float3> cut;
    EXPECT_TRUE(cut.resize({2 * tile.size.x, 2 * tile.size.y}));
    for (uint32 y = 0; y < cut.height; ++y)
        for (uint32 x = 0; x < cut.width; ++x)
            cut.at(x, y) = subPixels.at(2 * tile.origin.x + x, 2 * tile.origin.y + y);
    return cut;
}

TEST(VsiOldTiles, TilesReduceWithoutSeams) {
    const math::Vec2u size{1921, 541};
    Vector2d<float3> subPixels = randomImage({2 * size.x, 2 * size.y}, 7);
    // A few spikes, some on tile borders, so the firefly damping is exercised there too.
    for (const math::Vec2u at : {math::Vec2u{1282, 1081}, math::Vec2u{962, 1080}, {5, 5}})
        subPixels.at(at.x, at.y) = float3(40.0f, 40.0f, 40.0f);
    float kernel[16];
    vsi::buildDownsampleKernel(kernel, 50.0f);
    Vector2d<float3> whole, tiled;
    ASSERT_TRUE(whole.resize(size) && tiled.resize(size));
    reduceTileRows(whole, subPixels, kernel, size, {0, 0}, {0, 0}, size);
    const std::vector<Tile> tiles = tileGrid(size);
    ASSERT_EQ(tiles.size(), 6u);
    for (const Tile& t : tiles)
        reduceTileRows(tiled, cutTile(subPixels, t), kernel, size, t.origin, t.coreOrigin,
                       {t.coreOrigin.x + t.coreSize.x, t.coreOrigin.y + t.coreSize.y});
    for (uint64 i = 0; i < whole.elementCount(); ++i) {
        ASSERT_NEAR(tiled.data[i].x, whole.data[i].x, 1e-6f) << i;
        ASSERT_NEAR(tiled.data[i].z, whole.data[i].z, 1e-6f) << i;
    }
}

TEST(VsiOldTiles, ReductionKeepsSmoothImagesAndRemovesASpikesOwnWeight) {
    const math::Vec2u size{6, 4};
    Vector2d<float3> subPixels, out;
    ASSERT_TRUE(subPixels.resize({12, 8}) && out.resize(size));
    for (uint64 i = 0; i < subPixels.elementCount(); ++i) subPixels.data[i] = {0.4f, 0.4f, 0.4f};
    float kernel[16];
    vsi::buildDownsampleKernel(kernel, 50.0f);
    float kernelSum = 0;
    for (float k : kernel) kernelSum += k;
    reduceTileRows(out, subPixels, kernel, size, {0, 0}, {0, 0}, size);
    for (uint64 i = 0; i < out.elementCount(); ++i)
        EXPECT_NEAR(out.data[i].y, 0.4f * kernelSum, 1e-6f);
    // A lone spike on black at the top-left sub-pixel of pixel (2, 1): its own weight goes, and
    // the pixels around keep only what their kernels give it (limited to 1).
    for (uint64 i = 0; i < subPixels.elementCount(); ++i) subPixels.data[i] = {0.0f, 0.0f, 0.0f};
    subPixels.at(4, 2) = {8.0f, 8.0f, 8.0f};
    reduceTileRows(out, subPixels, kernel, size, {0, 0}, {0, 0}, size);
    EXPECT_EQ(out.at(2, 1).x, 0.0f);
    // Pixel (1, 1) reads sub-pixel (4, 2) at kernel row 1, column 3.
    EXPECT_NEAR(out.at(1, 1).x, kernel[7], 1e-7f);
    double energy = 0;
    for (uint64 i = 0; i < out.elementCount(); ++i) energy += out.data[i].x;
    EXPECT_LT(energy, kernelSum - kernel[5] + 1e-6);
}

// One output pixel as the reduction is defined: its 16 sub-pixels clamped to the image and
// limited to 1 (NaN as 0), the kernel's top-left centre weight scaled by the firefly factor.
float3 reducedPixel(const Vector2d<float3>& subPixels, const float (&kernel)[16], uint32 x,
                    uint32 y) {
    const auto limited = [](float v) { return std::isnan(v) ? 0.0f : std::min(v, 1.0f); };
    float3 block[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const int64 column = std::clamp<int64>(2 * int64(x) - 1 + c, 0, subPixels.width - 1);
            const int64 row = std::clamp<int64>(2 * int64(y) - 1 + r, 0, subPixels.height - 1);
            const float3 v = subPixels.at(uint32(column), uint32(row));
            block[r][c] = float3(limited(v.x), limited(v.y), limited(v.z));
        }
    const float3 neighbours[8] = {block[0][0], block[0][1], block[0][2], block[1][0],
                                  block[1][2], block[2][0], block[2][1], block[2][2]};
    const float own = fireflyFactor(block[1][1], neighbours);
    float3 sum(0.0f, 0.0f, 0.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            sum = sum + block[r][c] * (kernel[4 * r + c] * (r == 1 && c == 1 ? own : 1.0f));
    return sum;
}

TEST(VsiOldTiles, ReductionOfRowsMatchesPixelByPixel) {
    // Wider than one run of the row buffers, with a part run that is no multiple of four, and a
    // band that starts inside the image, so that every edge case of the row buffers is met.
    const math::Vec2u size{133, 9};
    Vector2d<float3> subPixels = randomImage({2 * size.x, 2 * size.y}, 21);
    PcgRng rng(5);
    for (uint32 n = 0; n < 40; ++n) {
        float3& v = subPixels.at(rng.uniformUInt(2 * size.x), rng.uniformUInt(2 * size.y));
        v = n % 8 == 0 ? float3(NAN, 0.5f, 3.0f) : v * 30.0f;
    }
    float kernel[16];
    vsi::buildDownsampleKernel(kernel, 70.0f);
    Vector2d<float3> out;
    ASSERT_TRUE(out.resize(size));
    reduceTileRows(out, subPixels, kernel, size, {0, 0}, {0, 0}, {size.x, 4});
    reduceTileRows(out, subPixels, kernel, size, {0, 0}, {0, 4}, size);
    for (uint32 y = 0; y < size.y; ++y)
        for (uint32 x = 0; x < size.x; ++x) {
            const float3 want = reducedPixel(subPixels, kernel, x, y);
            ASSERT_NEAR(out.at(x, y).x, want.x, 1e-6f) << x << ", " << y;
            ASSERT_NEAR(out.at(x, y).y, want.y, 1e-6f) << x << ", " << y;
            ASSERT_NEAR(out.at(x, y).z, want.z, 1e-6f) << x << ", " << y;
        }
}

uint64 byteSum(const Vector2d<math::Rgba8>& image) {
    uint64 sum = 0;
    for (uint64 i = 0; i < image.elementCount(); ++i)
        sum += image.data[i].r + image.data[i].g + image.data[i].b;
    return sum;
}

TEST(VsiOldTiles, DitheringIsPinnedByItsBandCount) {
    Vector2d<float3> ends;
    ASSERT_TRUE(ends.resize({2, 1}));
    ends.at(0, 0) = {1.0f, 1.0f, 1.0f};
    ends.at(1, 0) = {0.0f, 0.0f, 0.0f};
    Vector2d<math::Rgba8> bytes;
    ASSERT_TRUE(ditherInBands(bytes, ends, 1));
    EXPECT_EQ(bytes.at(0, 0).r, 255);
    EXPECT_EQ(bytes.at(0, 0).a, 255);
    // 1.0 leaves a remainder of 0.99985, of which 7/48 reaches its right neighbour: not a byte.
    EXPECT_EQ(bytes.at(1, 0).r, 0);

    const Vector2d<float3> image = randomImage({64, 48}, 3);
    Vector2d<math::Rgba8> first, again, eight;
    ASSERT_TRUE(ditherInBands(first, image, 3));
    ASSERT_TRUE(ditherInBands(again, image, 3));
    ASSERT_TRUE(ditherInBands(eight, image, 8));
    EXPECT_EQ(0, std::memcmp(first.data, again.data, first.elementCount() * sizeof(math::Rgba8)));
    Vector2d<math::Rgba8> one;
    ASSERT_TRUE(ditherInBands(one, image, 1));
    // Each band starts from the error its two rows above would leave, which drops what the
    // earlier rows carried: seven restarts over 48 rows move the mean by a fraction of a byte
    // (0.073 here), a tenth of a byte would show a lost or doubled error.
    const double values = 3.0 * image.elementCount();
    EXPECT_NEAR(double(byteSum(one)) / values, double(byteSum(eight)) / values, 0.1);
}

}  // namespace
}  // namespace qm::vessa::vsi_old
