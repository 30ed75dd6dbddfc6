#include "core/solvers/korvel/pixel_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qm::vessa::korvel::cpu {
namespace {

struct Pixel {
    uint32 x, y;
    bool operator==(const Pixel&) const = default;
};

std::vector<Pixel> pixelsOfLevel(const PreviewLevels& levels, int32 level) {
    std::vector<Pixel> pixels;
    for (uint32 y = 0; y < levels.map.height; ++y)
        for (uint32 x = 0; x < levels.map.width; ++x)
            if (levels.map.at(x, y) == level) pixels.push_back({x, y});
    return pixels;
}

// (representative, pixel) pairs of a list, walked from the heads.
std::vector<std::pair<uint32, uint32>> membersOf(const PixelLevelList& list, uint32 pixels) {
    std::vector<std::pair<uint32, uint32>> members;
    for (uint32 r = 0; r < pixels; ++r)
        for (uint32 node = list.entries[r].first; node != PixelLevelList::kNone;
             node = list.entries[node].second)
            members.push_back({r, list.entries[node].first});
    return members;
}

TEST(PreviewLevels, TenByTenStartsFromTheBlockCentresAndCorners) {
    PreviewLevels levels;
    ASSERT_TRUE(levels.build({10, 10}, {0, 0}, {10, 10}));
    ASSERT_TRUE(levels.levelled);
    EXPECT_EQ(pixelsOfLevel(levels, 0), (std::vector<Pixel>{{2, 2}, {7, 2}, {2, 7}, {7, 7}}));
    const std::vector<Pixel> level1 = pixelsOfLevel(levels, 1);
    ASSERT_EQ(level1.size(), 8u);
    for (const Pixel corner : {Pixel{0, 0}, Pixel{5, 0}, Pixel{0, 5}, Pixel{5, 5}})
        EXPECT_NE(std::find(level1.begin(), level1.end(), corner), level1.end());
    // The drawn four keep out of the centres' 3 x 3 neighbourhoods.
    for (const Pixel p : level1)
        for (const Pixel c : pixelsOfLevel(levels, 0))
            EXPECT_FALSE(std::max(p.x, c.x) - std::min(p.x, c.x) <= 1 &&
                         std::max(p.y, c.y) - std::min(p.y, c.y) <= 1)
                << p.x << ", " << p.y;
    // Levels 2 and 3 take 4 and 7 pixels per 25, level 4 the rest.
    EXPECT_EQ(pixelsOfLevel(levels, 2).size(), 16u);
    EXPECT_EQ(pixelsOfLevel(levels, 3).size(), 28u);
    EXPECT_EQ(pixelsOfLevel(levels, 4).size(), 100u - 4 - 8 - 16 - 28);
}

// Every pixel gets a level; after level d every pixel not yet rendered is listed once, under a
// pixel rendered by then, of the region, at the smallest distance any such pixel of its 11 x 11
// window has (brute force over the window).
TEST(PreviewLevels, EveryPixelHasALevelAndEachUnrenderedOneANearestRepresentative) {
    struct Case {
        math::Vec2u size, begin, end;
    };
    for (const Case& c : {Case{{10, 10}, {0, 0}, {10, 10}}, Case{{3, 3}, {0, 0}, {3, 3}},
                          Case{{37, 23}, {0, 0}, {37, 23}}, Case{{40, 30}, {6, 4}, {31, 19}},
                          Case{{3, 50}, {0, 0}, {3, 50}}, Case{{64, 5}, {0, 0}, {64, 5}}}) {
        PreviewLevels levels;
        ASSERT_TRUE(levels.build(c.size, c.begin, c.end));
        const uint32 w = c.size.x, h = c.size.y, n = w * h;
        for (uint32 p = 0; p < n; ++p) ASSERT_GE(levels.map.data[p], 0) << p;
        for (uint32 d = 0; d < PreviewLevels::kLevels; ++d) {
            const PixelLevelList& list = levels.lists[d];
            std::vector<int> listed(n, 0);
            for (const auto& [r, p] : membersOf(list, n)) {
                ++listed[p];
                ASSERT_LE(levels.map.data[r], int32(d));
                ASSERT_GT(levels.map.data[p], int32(d));
                if (d == 0) continue;  // list 0 goes to the block centre
                const int32 px = int32(p % w), py = int32(p / w);
                const int32 rx = int32(r % w), ry = int32(r / w);
                ASSERT_TRUE(rx >= int32(c.begin.x) && rx < int32(c.end.x) &&
                            ry >= int32(c.begin.y) && ry < int32(c.end.y));
                int32 nearest = 1 << 30;
                for (int32 y = std::max(py - 5, int32(c.begin.y));
                     y <= py + 5 && y < int32(c.end.y); ++y)
                    for (int32 x = std::max(px - 5, int32(c.begin.x));
                         x <= px + 5 && x < int32(c.end.x); ++x)
                        if (levels.map.at(uint32(x), uint32(y)) <= int32(d))
                            nearest = std::min(nearest, (x - px) * (x - px) + (y - py) * (y - py));
                ASSERT_EQ((rx - px) * (rx - px) + (ry - py) * (ry - py), nearest);
            }
            uint32 members = 0;
            for (uint32 p = 0; p < n; ++p) {
                const bool unrendered = levels.map.data[p] > int32(d);
                // A full-frame region always has a centre within reach; a crop may not.
                if (c.begin == math::Vec2u{0, 0} && c.end == c.size)
                    ASSERT_EQ(listed[p], unrendered ? 1 : 0) << "level " << d << " pixel " << p;
                else
                    ASSERT_LE(listed[p], unrendered ? 1 : 0);
                members += listed[p];
            }
            EXPECT_EQ(list.count, members);
            EXPECT_EQ(list.nextFree, n + members);
        }
    }
}

// Below 3 x 3 there is no block centre: no levels, the pixels render straight away.
TEST(PreviewLevels, ImagesBelowThreeByThreeHaveNoLevels) {
    for (const math::Vec2u size : {math::Vec2u{2, 2}, math::Vec2u{1, 100}, math::Vec2u{100, 2}}) {
        PreviewLevels levels;
        ASSERT_TRUE(levels.build(size, {0, 0}, size));
        EXPECT_FALSE(levels.levelled);
        for (uint32 p = 0; p < size.x * size.y; ++p) EXPECT_EQ(levels.map.data[p], -1);
        for (const PixelLevelList& list : levels.lists) {
            EXPECT_EQ(list.count, 0u);
            EXPECT_EQ(list.nextFree, PixelLevelList::kNone);
        }
    }
}

// The draws against the radical inverses written out digit by digit.
TEST(PreviewLevels, DrawsFollowTheRadicalInversesOfTheIndex) {
    const math::Vec2u size{640, 481};
    PreviewDraws draws(size);
    for (uint32 i = 0; i < 100000; ++i) {
        uint64 r2 = 0, r3 = 0, power3 = 3;
        for (uint32 j = 0; j < 32; ++j)
            if (i >> j & 1) r2 += 0xFFFFFFFFull >> (j + 1);
        for (uint32 v = i; v != 0 && power3 <= 0xFFFFFFFFull; v /= 3, power3 *= 3)
            r3 += (v % 3) * (0xFFFFFFFFull / power3);
        const uint32 x = uint32(r2 * size.x >> 32), y = uint32(r3 * size.y >> 32);
        ASSERT_EQ(draws.next(), y * size.x + x) << i;
    }
}

TEST(PreviewLevels, TablesPastTheListIndicesAreRefused) {
    PreviewLevels levels;
    EXPECT_FALSE(levels.build({65536, 32768}, {0, 0}, {65536, 32768}));
    EXPECT_TRUE(levels.map.isEmpty());
    EXPECT_FALSE(levels.levelled);
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
