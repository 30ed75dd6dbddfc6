/*
 * Compares hue, toHsv and toRgba with Python's colorsys over a grid of colours, then checks with
 * hand-worked values how toRgba wraps hues and how the whole-channel constructor sets alpha. The
 * grid travels through a text file that a Python process writes into a temporary folder, so the
 * first test needs a working Python.
 */
#include "corelib/math_hsv.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "corelib/testing/file_test_support.h"

namespace {

using namespace qm::math;

// Python's colorsys on a grid of colours with greys: r g b, then h (in turns) s v.
constexpr const char* kOracle = R"(
import colorsys, sys
steps = [0, 0.2, 0.5, 0.8, 1]
with open(sys.argv[1], "w") as out:
    for r in steps:
        for g in steps:
            for b in steps:
                h, s, v = colorsys.rgb_to_hsv(r, g, b)
                out.write(" ".join(repr(x) for x in (r, g, b, h, s, v)) + "\n")
)";

TEST(MathHsv, HueAndHsvMatchColorsys) {
    qm::testing::TempFolder folder;
    const std::string output = folder / "grid.txt";
    ASSERT_EQ(qm::testing::runPython(folder, kOracle, output), 0);
    std::istringstream lines(qm::testing::readBytes(output));
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        std::istringstream words(line);
        double r, g, b, h, s, v;
        words >> r >> g >> b >> h >> s >> v;
        SCOPED_TRACE(line);
        // The alpha of 0.5 is lost on the way: Hsvd has no alpha, so toRgba gives 1 back.
        const Rgbad color(r, g, b, 0.5);
        EXPECT_NEAR(hue(color), h * 360.0, 1e-9);
        const Hsvd hsv = toHsv(color);
        EXPECT_NEAR(hsv.h, h * 360.0, 1e-9);
        EXPECT_NEAR(hsv.s, s, 1e-12);
        EXPECT_NEAR(hsv.v, v, 1e-12);
        const Rgbad back = toRgba(hsv);
        EXPECT_NEAR(back.r, r, 1e-12);
        EXPECT_NEAR(back.g, g, 1e-12);
        EXPECT_NEAR(back.b, b, 1e-12);
        EXPECT_EQ(back.a, 1.0);
    }
    // Five steps per channel give 5 * 5 * 5 lines; an empty or cut file would otherwise pass with
    // few or no checks.
    EXPECT_EQ(count, 125);
}

// Hues outside [0, 360) are taken round the circle first; before, a negative hue took the first
// sector and gave a negative component ((-30, 1, 1) was (1, -0.5, 0)).
TEST(MathHsv, HuesOutsideTheCircleWrap) {
    struct Case {
        double hue;
        Rgbd rgb;
    };
    const Case cases[] = {
        {-30, {1, 0, 0.5}}, {-390, {1, 0, 0.5}}, {-1e-20, {1, 0, 0}},    {360, {1, 0, 0}},
        {390, {1, 0.5, 0}}, {-180, {0, 1, 1}},   {1e6, {2.0 / 3, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hue);
        // -30 becomes 330, so h is 5.5 and x is 0.5, giving (1, 0, 0.5); 1e6 leaves 280 after
        // whole turns. -1e-20 plus 360 rounds to 360 and is reset to 0.
        const Rgbad rgb = toRgba(Hsvd(c.hue, 1, 1));
        EXPECT_NEAR(rgb.r, c.rgb.r, 1e-9);
        EXPECT_NEAR(rgb.g, c.rgb.g, 1e-9);
        EXPECT_NEAR(rgb.b, c.rgb.b, 1e-9);
    }
}

TEST(MathHsv, OpaqueColourFromWholeChannels) {
    constexpr Rgbad black(0, 0, 0);
    EXPECT_EQ(black, Rgbad(0.0, 0.0, 0.0, 1.0));
}

}  // namespace
