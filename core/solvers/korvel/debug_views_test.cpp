/*
 * Checks the gradient lookup by itself first, then the three views built on it, with one
 * three-stop gradient throughout. The lookup is compared with colours worked out by hand; the
 * views are then compared with stops, blends of stops or the lookup's own result. Small pools of
 * two to four threads run the pixel loops, and the last test also captures the log of views
 * refused for their size.
 */
#include "core/solvers/korvel/debug_views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/sampling/colour_gradient.h"
#include "corelib/test_support.h"

namespace qm::vessa::korvel::cpu::guiding {
namespace {

// The three channels vary differently from stop to stop, so a wrong stop or a swapped channel
// shows up.
const math::Vec3f kStops[] = {{0.1f, 0.2f, 0.3f}, {0.5f, 0.5f, 0.5f}, {0.9f, 0.7f, 0.1f}};

const ColorGradient& threeStops() {
    static const ColorGradient gradient(kStops, false);
    return gradient;
}

// Blending rounds in single precision, hence a tolerance instead of equality; `what` tells which
// case of a loop failed.
void expectNear(const math::Vec3f& got, const math::Vec3f& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-6f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-6f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-6f) << what;
}

TEST(DebugViews, GradientLookupBetweenStops) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With three stops the position is 2 v: 0.25 lands at 0.5, halfway between the first two, and
    // 0.875 at 1.75, three quarters of the way from the second to the third.
    const struct {
        float v;
        math::Vec3f colour;
    } cases[] = {
        {-1, kStops[0]},
        {0, kStops[0]},
        {nan, kStops[0]},
        {0.25f, (kStops[0] + kStops[1]) * 0.5f},
        {0.5f, kStops[1]},
        {0.875f, kStops[1] * 0.25f + kStops[2] * 0.75f},
        {1, kStops[2]},
        {7, kStops[2]},
        {std::numeric_limits<float>::infinity(), kStops[2]},
    };
    for (const auto& c : cases)
        expectNear(gradientAt(threeStops(), c.v), c.colour, std::to_string(c.v));
    // An empty gradient has no stop to fall back on, so black is expected even for a v in range.
    const ColorGradient none(std::span<const math::Vec3f>(), false);
    expectNear(gradientAt(none, 0.5f), {}, "no stops");
}

// Levels 0 to 7 side by side: level 0 the last stop, 2 the middle, 4 and beyond the first,
// level 5 black.
TEST(DebugViews, LevelsImageShowsEachLevel) {
    RegionPool pool;
    pool.start(3);
    SensorNoise noise;
    ASSERT_TRUE(noise.reset({8, 1}, {0, 0}, {8, 1}));
    for (uint32 level = 0; level < 8; ++level)
        noise.levels.at(level, 0) = SensorNoise::stateOf(level, level == 0 ? 3 : level);
    Vector2d<math::Vec3f> out;
    ASSERT_TRUE(out.resize({8, 1}));
    ASSERT_TRUE(noise.generateLevelsImage(pool, out, threeStops()));
    // Level 1 looks up 0.75, position 1.5, and level 3 looks up 0.25, position 0.5, so both fall
    // midway between two stops.
    const math::Vec3f want[8] = {kStops[2], (kStops[1] + kStops[2]) * 0.5f,
                                 kStops[1], (kStops[0] + kStops[1]) * 0.5f,
                                 kStops[0], {},
                                 kStops[0], kStops[0]};
    for (uint32 level = 0; level < 8; ++level)
        expectNear(out.at(level, 0), want[level], "level " + std::to_string(level));
}

// Sample counts through the display gamma: an image without samples shows the first stop, and
// a maximum of 0 is taken from the image, over more pixels than the workers share evenly.
TEST(DebugViews, TotalSamplesImageAndItsMaximum) {
    RegionPool pool;
    pool.start(4);
    Vector2d<uint32> counts;
    Vector2d<math::Vec3f> out;
    ASSERT_TRUE(counts.resize({37, 11}) && out.resize({37, 11}));
    std::fill_n(counts.data, counts.elementCount(), 0u);
    EXPECT_EQ(Viewport::ComputeMaxTotalSamples(pool, counts), 0u);
    ASSERT_TRUE(Viewport::GenerateTotalSamplesImage(pool, out, counts, threeStops(), 0));
    // Equality can be exact here because a lookup at 0 returns the stop itself without blending.
    for (uint64 i = 0; i < out.elementCount(); ++i) ASSERT_EQ(out.data[i], kStops[0]) << i;

    // The background counts stay at 4 or less, so the two counts set below are the largest in the
    // image.
    for (uint64 i = 0; i < counts.elementCount(); ++i) counts.data[i] = uint32(i % 5);
    // (36, 10) is the very last of the 407 pixels, so a share of the image left out by the workers
    // would lose the maximum.
    counts.at(36, 10) = 64;
    counts.at(5, 3) = 16;
    EXPECT_EQ(Viewport::ComputeMaxTotalSamples(pool, counts), 64u);
    ASSERT_TRUE(Viewport::GenerateTotalSamplesImage(pool, out, counts, threeStops(), 0));
    expectNear(out.at(36, 10), kStops[2], "the largest count");
    // (16 / 64)^(1 / 2.2) = 0.5325...
    expectNear(out.at(5, 3), gradientAt(threeStops(), std::pow(0.25f, 0.45454544f)), "16 of 64");
    // A given maximum is used as it is: counts above it show the last stop.
    ASSERT_TRUE(Viewport::GenerateTotalSamplesImage(pool, out, counts, threeStops(), 16));
    // 16 / 16 is 1, whose power is 1 as well; 64 / 16 is 4, which stays above 1 after the gamma
    // and ends at the last stop.
    expectNear(out.at(5, 3), kStops[2], "16 of 16");
    expectNear(out.at(36, 10), kStops[2], "64 of 16");
}

TEST(DebugViews, GiniImageAndSizesThatDoNotMatch) {
    RegionPool pool;
    pool.start(2);
    SensorNoise noise;
    ASSERT_TRUE(noise.reset({2, 1}, {0, 0}, {2, 1}));
    ImageFloat gini;
    ASSERT_TRUE(gini.resize({2, 1}));
    // 0 stays 0 through the gamma, while 0.5 is raised to about 0.73, between the second and third
    // stops.
    gini.at(0, 0) = 0;
    gini.at(1, 0) = 0.5f;
    Vector2d<math::Vec3f> out;
    ASSERT_TRUE(out.resize({2, 1}));
    ASSERT_TRUE(noise.generateGiniImage(pool, out, gini, threeStops()));
    expectNear(out.at(0, 0), kStops[0], "no inequality");
    expectNear(out.at(1, 0), gradientAt(threeStops(), std::pow(0.5f, 0.45454544f)), "0.5");

    // 1 x 2 has as many pixels as 2 x 1, so the views must compare the sides and not the pixel
    // counts.
    Vector2d<math::Vec3f> wrong;
    ASSERT_TRUE(wrong.resize({1, 2}));
    Vector2d<uint32> counts;
    ASSERT_TRUE(counts.resize({2, 1}));
    // The refusals run inside the capture because their log lines are checked afterwards.
    const std::string log = qm::testing::consoleOutputOf([&] {
        EXPECT_FALSE(noise.generateLevelsImage(pool, wrong, threeStops()));
        EXPECT_FALSE(noise.generateGiniImage(pool, wrong, gini, threeStops()));
        EXPECT_FALSE(Viewport::GenerateTotalSamplesImage(pool, wrong, counts, threeStops(), 0));
    });
    EXPECT_NE(log.find("SensorNoise::generateLevelsImage: the 1 x 2 image does not match its "
                       "2 x 1 source."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Viewport::GenerateTotalSamplesImage"), std::string::npos) << log;
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu::guiding
