/*
 * Tests the temperature colours and the adjustment matrix against fixed values, properties such as
 * monotony, and numbers computed by a Python script. The script's answers arrive as text and are
 * read back as whitespace-separated numbers in the order the test expects. Small wrappers supply
 * the output objects, so that each case reads as a plain function call.
 */
#include "nodes/framework/colour_adjust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "sdk/testing/python_oracle_test_support.h"

namespace qm::vessa_sdk::nodes {
namespace {

std::string colourOracle(const std::string& arguments) {
    return testing::pythonOracle("../../nodes/testdata/colour/colour_oracle.py", arguments);
}

math::Rgba temperature(uint16 kelvin) {
    math::Rgba out;
    return temperatureToRgba(out, kelvin);
}

TEST(Temperature, FixedPoints) {
    EXPECT_EQ(temperature(6500), math::Rgba(1.0, 1.0, 1.0, 1.0));
    // 2000 K is the last temperature at which blue is set to 0 without using the fit.
    EXPECT_EQ(temperature(2000).b, 0.0);
    // Red leaves 255 only above 6500 K and blue only below it, so these two hold exactly.
    EXPECT_EQ(temperature(1000).r, 1.0);
    EXPECT_EQ(temperature(40000).b, 1.0);
    // Too cold for the fit's logarithms: black but for red, never NaN.
    EXPECT_EQ(temperature(0), math::Rgba(1.0, 0.0, 0.0, 1.0));
}

// Steps through every whole kelvin, so the joins count too: blue's start just above 2000 K and the
// change of formula around 6500 K. Equal neighbours are allowed, because the channels move in
// whole byte steps.
TEST(Temperature, RedNeverRisesAndBlueNeverFalls) {
    math::Rgba previous = temperature(1000);
    for (int kelvin = 1001; kelvin <= 40000; ++kelvin) {
        const math::Rgba colour = temperature(uint16(kelvin));
        ASSERT_LE(colour.r, previous.r) << kelvin;
        ASSERT_GE(colour.b, previous.b) << kelvin;
        ASSERT_EQ(colour.a, 1.0);
        previous = colour;
    }
}

// The fit itself, transcribed term by term in Python: every channel to the last bit.
TEST(Temperature, IsThePublishedFitExactly) {
    std::string kelvins;
    // From 1000 to 20000 in steps of 250 makes 19000 / 250 + 1 = 77 temperatures, the count
    // checked at the end.
    for (int kelvin = 1000; kelvin <= 20000; kelvin += 250) kelvins += std::to_string(kelvin) + " ";
    std::istringstream rows(colourOracle("fit " + kelvins));
    int kelvin = 0, count = 0;
    double r = 0, g = 0, b = 0;
    while (rows >> kelvin >> r >> g >> b) {
        const math::Rgba fit = temperature(uint16(kelvin));
        // The rows carry channels on the 0 to 255 scale; dividing them here just as the
        // implementation does allows an exact comparison.
        EXPECT_EQ(fit, math::Rgba(r / 255.0, g / 255.0, b / 255.0, 1.0)) << kelvin;
        ++count;
    }
    // A script that printed nothing would skip the loop and pass without this count.
    EXPECT_EQ(count, 77);
}

// Against Planck's law through the CIE 1931 functions: within 0.1 per channel from 1100 K on.
// Below it the fit's green runs up to 0.14 above the black body (0.23 against 0.09 at 1000 K).
TEST(Temperature, FollowsTheBlackBody) {
    std::istringstream rows(colourOracle("blackbody"));
    int kelvin = 0, count = 0;
    double r = 0, g = 0, b = 0;
    while (rows >> kelvin >> r >> g >> b) {
        const math::Rgba fit = temperature(uint16(kelvin));
        const double tolerance = kelvin < 1100 ? 0.15 : 0.1;
        EXPECT_NEAR(fit.r, r, tolerance) << kelvin;
        EXPECT_NEAR(fit.g, g, tolerance) << kelvin;
        EXPECT_NEAR(fit.b, b, tolerance) << kelvin;
        ++count;
    }
    // Guards against empty or shortened output, which would otherwise end the loop early without a
    // failure.
    EXPECT_EQ(count, 391);
}

// NaN and minus infinity belong in the table because temperatureToRgba passes them in: they come
// from the logarithm of a negative number and of zero.
TEST(ClampToByte, RoundsHalfUpWithinTheByte) {
    const struct {
        double x;
        uint8 expected;
    } cases[] = {{254.4, 255},
                 {1000.0, 255},
                 {254.3, 255},
                 {100.2, 101},
                 {100.5, 101},
                 {100.0, 101},
                 {0.4, 1},
                 {0.0, 0},
                 {-3.0, 0},
                 {std::nan(""), 0},
                 {-std::numeric_limits<double>::infinity(), 0}};
    for (const auto& c : cases) EXPECT_EQ(clampToByte(c.x), c.expected) << c.x;
}

math::Mat4 colourMatrix(double hue, double saturation, double contrast, double brightness,
                        bool imageWeights = false) {
    math::Mat4 out;
    return rgbXformMatrix(out, hue, saturation, contrast, brightness, imageWeights);
}

// Row vectors: out_j = sum_i in_i m[i][j] + m[3][j].
math::Vec3d apply(const math::Mat4& m, const math::Vec3d& c) {
    // The matrix is stored row by row, so input channel i contributes through element 4 * i + j,
    // and elements 12 to 14 are the offset. The fourth column is not used.
    const auto channel = [&](int j) {
        return c.x * m.m[j] + c.y * m.m[4 + j] + c.z * m.m[8 + j] + m.m[12 + j];
    };
    return math::Vec3d(channel(0), channel(1), channel(2));
}

TEST(RgbXformMatrix, NothingAdjustedIsTheIdentity) {
    const math::Mat4 identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // With saturation 0 the weights are multiplied by 1 - 1 = 0, so either set has to give the
    // same identity.
    for (bool weights : {false, true}) {
        const math::Mat4 m = colourMatrix(0, 0, 0, 0, weights);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], identity.m[i], 1e-15) << i;
    }
}

TEST(RgbXformMatrix, HueTurnsAboutTheGreyAxis) {
    const double hues[] = {0.25, -0.5, 1.0, 0.3};
    // The hues in this string must match the array above in value and order: the loop reads nine
    // numbers per hue, row by row.
    std::istringstream rows(colourOracle("hue 0.25 -0.5 1.0 0.3"));
    for (double hue : hues) {
        const math::Mat4 m = colourMatrix(hue, 0, 0, 0);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                double expected = 0;
                // Stops at the first missing number, since every later comparison would be out of
                // step.
                ASSERT_TRUE(rows >> expected);
                EXPECT_NEAR(m.m[4 * i + j], expected, 1e-9) << hue << " " << i << j;
            }
            EXPECT_EQ(m.m[4 * i + 3], 0.0);
        }
        // With no contrast or brightness, v is exactly 1 and the offset exactly 0, so no tolerance
        // is needed.
        EXPECT_EQ(m.m[12], 0.0);
        EXPECT_EQ(m.m[15], 1.0);
    }
}

// Saturation -1 makes the factor on the hue terms 0, leaving only the weights in each column. All
// three outputs then equal the weighted sum: pure red becomes a grey of 0.2125 with the first set.
TEST(RgbXformMatrix, NoSaturationLeavesTheLuminance) {
    const struct {
        bool imageWeights;
        math::Vec3d weights;
    } cases[] = {{false, {0.2125, 0.7154, 0.0721}}, {true, {0.3086, 0.6094, 0.082}}};
    for (const auto& c : cases) {
        const math::Mat4 m = colourMatrix(0, -1, 0, 0, c.imageWeights);
        // Pure red isolates a single weight; the second colour involves all three.
        for (const math::Vec3d colour : {math::Vec3d(1, 0, 0), math::Vec3d(0.2, 0.5, 0.9)}) {
            const double luminance =
                colour.x * c.weights.x + colour.y * c.weights.y + colour.z * c.weights.z;
            const math::Vec3d grey = apply(m, colour);
            EXPECT_NEAR(grey.x, luminance, 1e-12);
            EXPECT_NEAR(grey.y, luminance, 1e-12);
            EXPECT_NEAR(grey.z, luminance, 1e-12);
        }
    }
}

TEST(RgbXformMatrix, ContrastAndBrightnessScaleAndOffset) {
    // V = contrast³ + 1, E = (1 - V) / 2 + brightness³.
    const double contrast = 0.5, brightness = -0.4;
    // 0.5³ + 1 = 1.125, (1 - 1.125) / 2 = -0.0625 and (-0.4)³ = -0.064, so e is -0.1265.
    const double v = 1.125, e = -0.0625 - 0.064;
    const math::Vec3d colour(0.1, 0.6, 0.9);
    const math::Vec3d out = apply(colourMatrix(0, 0, contrast, brightness), colour);
    // Here 0.1 becomes 0.1125 - 0.1265 = -0.014: the matrix itself does not clamp, so negative
    // results are expected.
    EXPECT_NEAR(out.x, v * colour.x + e, 1e-12);
    EXPECT_NEAR(out.y, v * colour.y + e, 1e-12);
    EXPECT_NEAR(out.z, v * colour.z + e, 1e-12);
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes
