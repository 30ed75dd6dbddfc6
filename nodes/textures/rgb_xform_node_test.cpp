// The RGB transform: the adjustments in order (invert, the colour matrix, the range limit), the
// unclamped vectors and the clamped colour, and the work in the colour space a connected texture
// reports.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "corelib/testing/file_test_support.h"
#include "nodes/testing/texture_test_support.h"
#include "sdk/testing/image_file_test_support.h"
#include "sdk/testing/python_oracle_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using RgbXform = TextureScene;

struct RgbXformRow {
    const char* name;
    const char* inputs;
    math::Vec3 vector;
    math::Rgba color;
};

TEST_F(RgbXform, AdjustmentsInTheirOrder) {
    const double third = 1.0 / 3.0;
    const RgbXformRow rows[] = {
        {"defaults", ".map = rgba(0.2 0.5 1.5 1);", {0.2, 0.5, 1}, {0.2, 0.5, 1, 1}},
        {"invert",
         ".map = rgba(0.2 0.4 0.6 1); .invert = true;",
         {0.8, 0.6, 0.4},
         {0.8, 0.6, 0.4, 0}},
        {"no saturation",
         ".map = rgba(1 0 0 1); .saturation = -1;",
         {0.2125, 0.2125, 0.2125},
         {0.2125, 0.2125, 0.2125, 1}},
        {"contrast 1 above the pivot",
         ".map = rgba(0.75 0.75 0.75 1); .contrast = 1;",
         {1, 1, 1},
         {1, 1, 1, 1}},
        {"contrast 1 below the pivot",
         ".map = rgba(0.25 0.25 0.25 1); .contrast = 1;",
         {0, 0, 0},
         {0, 0, 0, 1}},
        {"brightness 0.5",
         ".map = rgba(0.5 0.25 0 1); .brightness = 0.5;",
         {0.625, 0.375, 0.125},
         {0.625, 0.375, 0.125, 1}},
        {"hue 1 is half a turn",
         ".map = rgba(1 0 0 1); .hue = 1; .min = -1;",
         {-third, 2 * third, 2 * third},
         {0, 2 * third, 2 * third, 1}},
        {"limited to the range",
         ".map = rgba(0.1 0.5 0.9 1); .min = 0.2; .max = 0.8;",
         {0.2, 0.5, 0.8},
         {0.2, 0.5, 0.8, 1}},
        {"min above max gives max",
         ".map = rgba(0.1 0.5 0.9 1); .min = 0.8; .max = 0.2;",
         {0.2, 0.2, 0.2},
         {0.2, 0.2, 0.2, 1}},
    };
    for (const RgbXformRow& row : rows) {
        fresh();
        read((std::string("rgbXform x: ") + row.inputs).c_str());
        SCOPED_TRACE(row.name);
        const math::Vec3 vector = evaluated<math::Vec3>("x", "outVector");
        EXPECT_NEAR(vector.x, row.vector.x, 1e-12);
        EXPECT_NEAR(vector.y, row.vector.y, 1e-12);
        EXPECT_NEAR(vector.z, row.vector.z, 1e-12);
        const math::Vec3 inverse = evaluated<math::Vec3>("x", "outVectorInv");
        EXPECT_NEAR(inverse.x, 1 - row.vector.x, 1e-12);
        expectNear(evaluated<math::Rgba>("x", "outColor"), row.color, 1e-12);
        EXPECT_NEAR(evaluated<double>("x", "outA"), row.color.a, 1e-12);
    }
}

// The alpha outputs give the alpha as it arrives, before the inversion; outA the processed one.
TEST_F(RgbXform, AlphaOutputsTakeTheAlphaAsItArrives) {
    read("rgbXform x: .map = rgba(0.2 0.4 0.6 1); .invert = true;");
    EXPECT_EQ(evaluated<double>("x", "outAlpha"), 1.0);
    EXPECT_EQ(evaluated<double>("x", "outAlphaInv"), 0.0);
    EXPECT_EQ(evaluated<double>("x", "outA"), 0.0);
    EXPECT_EQ(evaluated<double>("x", "outAInv"), 1.0);
}

// A connected adjustment builds the matrix at every evaluation, from the value arriving then.
TEST_F(RgbXform, ConnectedAdjustmentsAreReadAtEveryEvaluation) {
    read(
        "number hue: .value = 1; .min = -1;\n"
        "rgbXform x: .map = rgba(1 0 0 1); .hue |= hue.outValue; .min = -1;");
    EXPECT_NEAR(evaluated<math::Vec3>("x", "outVector").x, -1.0 / 3.0, 1e-12);
    node("hue").input("value") = 0.0;
    ASSERT_TRUE(node("hue").nodePrep());
    EXPECT_NEAR(evaluated<math::Vec3>("x", "outVector").x, 1.0, 1e-12);
    node("hue").input("value") = 0.5;
    ASSERT_TRUE(node("hue").nodePrep());
    // A quarter turn about the grey axis keeps a third of red in red.
    EXPECT_NEAR(evaluated<math::Vec3>("x", "outVector").x, 1.0 / 3.0, 1e-12);
}

// Behind `map`, a texture that reports its texels' colour space makes the adjustment happen in
// that space, with the image library's luminance weights, and the result come back to linear.
class RgbXformInReportedSpace : public RgbXform {
protected:
    // A 2 by 2 sRGB PNG of one colour (8-bit codes), read by a file texture "tex" into the map
    // of "x", which gets `inputs`.
    void readThrough(const char* color, const char* inputs) {
        const std::string path = folder / "flat.png";
        ASSERT_TRUE(runOiiotool(std::string("--pattern constant:color=") + color +
                                " 2x2 3 -d uint8 -o " + path));
        Node texture = m_scene.createNode("fileTexture", "tex");
        ASSERT_TRUE(texture.setPath(String(path.c_str())));
        ASSERT_TRUE(texture.nodePrep());
        ASSERT_EQ(String(texture.output("outColorSpace").asString()), String("sRGB"));
        read((std::string("rgbXform x: .map |= tex.outColor; ") + inputs).c_str());
    }
    // The oracle's result of `steps` for `value`.
    static double oracle(const char* steps, double value) {
        std::ostringstream command;
        command.precision(17);
        command << "/usr/bin/python3 " VESSA_TEXTURES_TESTDATA "/srgb_oracle.py " << steps << ' '
                << value;
        std::istringstream out(commandOutput(command.str()));
        double result = kNaN;
        out >> result;
        return result;
    }

    qm::testing::TempFolder folder;
};

TEST_F(RgbXformInReportedSpace, SaturationTakesTheImageWeights) {
    readThrough("1,0,0", ".saturation = -1;");
    const math::Vec3 vector = evaluated<math::Vec3>("x", "outVector");
    EXPECT_NEAR(vector.x, 0.3086, 1e-6);
    EXPECT_NEAR(vector.y, 0.3086, 1e-6);
    EXPECT_NEAR(vector.z, 0.3086, 1e-6);
    const double grey = oracle("d", 0.3086);
    expectNear(evaluated<math::Rgba>("x", "outColor"), math::Rgba(grey, grey, grey, 1), 1e-6);
}

TEST_F(RgbXformInReportedSpace, BrightnessAddsInTheTexturesSpace) {
    // Code 128 decodes to linear and encodes back to 128 / 255 in the node.
    readThrough("0.50196078,0.50196078,0.50196078", ".brightness = 0.5;");
    const double code = 128.0 / 255.0;
    EXPECT_NEAR(evaluated<math::Vec3>("x", "outVector").x, code + 0.125, 1e-6);
    const double expected = oracle("d", code + 0.125);
    EXPECT_NEAR(evaluated<math::Rgba>("x", "outColor").r, expected, 1e-6);
    const double linear = oracle("d", code);
    EXPECT_GT(std::abs(expected - (linear + 0.125)), 0.01) << "linear work would differ";
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
