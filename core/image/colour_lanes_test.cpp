// The lane arithmetic of the colour kernels: its power against the standard library's over the
// ranges the tone mappers use, its special cases, and four colours side by side giving the bits
// of each one alone.
#include "core/image/colour_lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace qm::vessa {
namespace {

float lane(const FloatLanes& v, int i) {
    return v[i];
}

// Equal as bits: NaN and infinity compare too.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ColourLanes, PowerFollowsTheStandardLibrary) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> exponent(-30, 30);
    for (float y : {0.1f, 0.45f, 0.5f, 1.0f, 1.25f, 2.2f, 5.0f, -0.8f}) {
        double worst = 0;
        for (int i = 0; i < 20000; ++i) {
            const float x = std::exp2(exponent(random));
            const double reference = std::pow(double(x), double(y));
            if (!(reference > FLT_MIN && reference < FLT_MAX)) continue;
            const double error = std::fabs(powOf(x, y) - reference) / reference;
            worst = std::max(worst, error / (1 + std::fabs(y * std::log2(double(x)))));
        }
        // About 1e-7 relative, growing with the size of y log2 x.
        EXPECT_LT(worst, 3e-7) << "y = " << y;
    }
}

TEST(ColourLanes, PowerSpecialCases) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float x, y, expected;
    } rows[] = {
        {0, 0, 1},       {0, 2, 0},       {0, -1, inf},          {1e-40f, 0.5f, 0},
        {-3, 0.5f, 0},   {7, 0, 1},       {1, 3.3f, 1},          {2, 10, 1024},
        {4, 0.5f, 2},    {1e30f, 2, inf}, {1e-30f, 2, 0},        {std::nanf(""), 1, 0},
        {0.3f, 1, 0.3f}, {1e-40f, 1, 0},  {std::nanf(""), 2, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.x << " ^ " << row.y);
        const float scalar = powOf(row.x, row.y);
        if (std::isinf(row.expected) || row.expected == 0 || row.y == 1)
            EXPECT_EQ(scalar, row.expected);
        else
            EXPECT_NEAR(scalar, row.expected, 2e-6f * row.expected);
        const FloatLanes lanes = powOf(FloatLanes{row.x, 1, row.x, 2}, row.y);
        EXPECT_TRUE(sameBits(scalar, lane(lanes, 0)));
        EXPECT_TRUE(sameBits(scalar, lane(lanes, 2)));
    }
}

// Each lane of every kernel piece gives the bits of the scalar form.
TEST(ColourLanes, LanesGiveTheBitsOfEachColourAlone) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-2, 400);
    for (int round = 0; round < 500; ++round) {
        float v[4];
        for (float& x : v) x = value(random);
        const FloatLanes lanes{v[0], v[1], v[2], v[3]};
        const FloatLanes pow = powOf(lanes, 0.7f), floor = floorOf(lanes);
        const Colour3<FloatLanes> hue = saturatedHue(minOf(absOf(lanes), splat<FloatLanes>(360)));
        for (int i = 0; i < 4; ++i) {
            const float p = powOf(v[i], 0.7f), f = floorOf(v[i]);
            const Colour3<float> h = saturatedHue(std::fmin(std::fabs(v[i]), 360.0f));
            EXPECT_TRUE(sameBits(p, lane(pow, i)));
            EXPECT_EQ(f, lane(floor, i));
            EXPECT_EQ(f, std::floor(v[i]));
            EXPECT_EQ(h.x, lane(hue.x, i));
            EXPECT_EQ(h.y, lane(hue.y, i));
            EXPECT_EQ(h.z, lane(hue.z, i));
        }
    }
}

// The closed form of a saturated hue is hsvToRgb's sector formula.
TEST(ColourLanes, SaturatedHueSectors) {
    const struct {
        float hue;
        float r, g, b;
    } rows[] = {{0, 1, 0, 0},      {30, 1, 0.5f, 0}, {60, 1, 1, 0},  {90, 0.5f, 1, 0},
                {150, 0, 1, 0.5f}, {240, 0, 0, 1},   {300, 1, 0, 1}, {330, 1, 0, 0.5f}};
    for (const auto& row : rows) {
        const Colour3<float> c = saturatedHue(row.hue);
        EXPECT_NEAR(c.x, row.r, 1e-6f) << row.hue;
        EXPECT_NEAR(c.y, row.g, 1e-6f) << row.hue;
        EXPECT_NEAR(c.z, row.b, 1e-6f) << row.hue;
    }
}

TEST(ColourLanes, LoadAndStoreShortGroups) {
    const float3 colours[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const Colour3<FloatLanes> lanes = loadLanes(colours, 3);
    EXPECT_EQ(lane(lanes.x, 2), 7);
    EXPECT_EQ(lane(lanes.z, 1), 6);
    EXPECT_EQ(lane(lanes.y, 3), 2);  // an unused lane repeats the first colour
    float3 out[4] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
    storeLanes(out, 3, lanes);
    EXPECT_EQ(out[2], float3(7, 8, 9));
    EXPECT_EQ(out[3], float3(-1, -1, -1));
}

}  // namespace
}  // namespace qm::vessa
