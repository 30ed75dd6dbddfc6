// The checker node as a host sees it: the default colours at points of the hard and the blurred
// pattern, read from the node's stored texture coordinate so that cell borders are exact.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "nodes/testing/texture_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using Checker = TextureScene;

const math::Rgba kColor1(0.2, 0.2, 0.2, 0);
const math::Rgba kColor2(0.8, 0.8, 0.8, 1);
const math::Rgba kHalfWay(0.5, 0.5, 0.5, 0.5);

struct CheckerRow {
    const char* name;
    double blur;
    bool invert;
    double u, v;
    math::Rgba expected;
};

TEST_F(Checker, PointsOfTheHardAndBlurredPatterns) {
    const CheckerRow rows[] = {
        {"first cell", 0, false, 0.25, 0.25, kColor1},
        {"origin", 0, false, 0, 0, kColor1},
        {"second cell", 0, false, 0.75, 0.25, kColor2},
        // floor(-0.25) is -1: the fraction 0.75 lies in the upper half.
        {"negative u", 0, false, -0.25, 0.25, kColor2},
        {"both upper halves", 0, false, 0.75, 0.5, kColor1},
        {"inverted", 0, true, 0.25, 0.25, kColor2},
        {"below the threshold", 1e-13, false, 0.75, 0.25, kColor2},
        // The ramp's limit holds the crest of a cell at its own colour exactly.
        {"blur 0.5 crest", 0.5, false, 0.25, 0.25, kColor1},
        {"blur 0.5 inverted crest", 0.5, true, 0.25, 0.25, kColor2},
        {"blur 0.5 corner", 0.5, false, 0, 0, kHalfWay},
        {"blur 1", 1, false, 0.25, 0.25, kHalfWay},
        {"blur 1 elsewhere", 1, false, 0.1, 0.7, kHalfWay},
        {"blur -1 as 1", -1, false, 0.25, 0.25, kHalfWay},
        // Beyond the range the contrast stays at none rather than turning NaN.
        {"blur 1e20", 1e20, false, 0.3, 0.9, kHalfWay},
        {"blur NaN is none", kNaN, false, 0.75, 0.25, kColor2},
    };
    for (const CheckerRow& row : rows) {
        freshNode("checker", [&](Node& checker) {
            checker.input("blur") = row.blur;
            checker.input("invert") = row.invert;
            checker.input("uvCoord") = math::Vec2(row.u, row.v);
        });
        EXPECT_EQ(evaluated<math::Rgba>("n", "outColor"), row.expected) << row.name;
    }
}

// On the ramp between crest and corner the blend follows the smooth exclusive-or of two sines,
// steepened by |blur^3| (w = 0.27 here). The kernel computes in single precision, whose sines
// and ramp slope of 6 leave about 1e-6.
TEST_F(Checker, BlurredBlendFollowsTheRampBetweenCrestAndCorner) {
    read("checker c: .blur = 0.3; .uvCoord = vec2(0.1 0.48);");
    const double g = (std::sin(2 * M_PI * 0.1) + 1) / 2, h = (std::sin(2 * M_PI * 0.48) + 1) / 2;
    const double s = g + h - 2 * g * h, l = 0.027, t = 0.5 - 3 * l;
    const double w = (s - t) / (1 - 2 * t);
    ASSERT_GT(w, 0.1);
    ASSERT_LT(w, 0.9);
    const math::Rgba colour = evaluated<math::Rgba>("c", "outColor");
    EXPECT_NEAR(colour.r, 0.2 + 0.6 * w, 5e-6);
    EXPECT_NEAR(colour.a, w, 5e-6);
}

// The minimum and maximum take r, g and b only: the alpha of 0 and 1 would show otherwise.
TEST_F(Checker, MinimumAndMaximumLeaveAlphaOut) {
    read("checker first: .uvCoord = vec2(0.25 0.25);\nchecker second: .uvCoord = vec2(0.75 0.25);");
    EXPECT_EQ(evaluated<double>("first", "outMin"), 0.2);
    EXPECT_EQ(evaluated<double>("first", "outAlpha"), 0.0);
    EXPECT_EQ(evaluated<double>("second", "outMax"), 0.8);
    EXPECT_EQ(evaluated<double>("second", "outAlpha"), 1.0);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
