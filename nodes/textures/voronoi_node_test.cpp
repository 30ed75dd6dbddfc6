// The voronoi node as a host sees it: the kernel chosen by dimension, mode and colour; the
// adjustments, limits and clamps of its outputs; the tilted normal; modes read at Prep; a zero
// scale; and far, NaN and collapsed pattern points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "nodes/testing/texture_test_support.h"
#include "nodes/textures/tangent_frame_normal.h"
#include "nodes/textures/voronoi_kernels.h"

namespace qm::vessa_sdk::testing {
namespace {

class Voronoi : public TextureScene {
protected:
    // An output of node `name` at texture coordinate `uv` (in [0, 1)) and local position `p`.
    template <class T = double>
    T at(const char* name, const char* output, math::Vec2f uv = math::Vec2f(0.3f, 0.0f),
         const math::Pos3& p = math::Pos3(0, 0, 0)) {
        ShadingPoint point(uv);
        point.ctx.setLocalPosition(p);
        return evaluated<T>(name, output, &point.ctx);
    }
};

// The regular grid (jitter 0) in 2D at frequency 1: at (0.3, 0) the closest corner is 0.3 away.
constexpr const char* kGrid = "voronoi %s: .dimension = \"2D\"; .jitter = 0; .scale = 10; %s\n";

std::string gridNode(const char* name, const char* inputs) {
    char text[512];
    std::snprintf(text, sizeof text, kGrid, name, inputs);
    return text;
}

// The grey value 0.3 through each adjustment: the value unclamped, the colour clamped, and the
// alpha, which is the kernel's (inverted) mean and no adjustment touches.
TEST_F(Voronoi, AdjustmentsOfTheGreyValue) {
    const struct {
        const char* name;
        const char* inputs;
        double value;
        double alpha;
    } rows[] = {
        {"plain", "", 0.3, 0.3},
        {"inverted", ".invert = true;", 0.7, 0.7},
        {"brighter", ".brightness = 0.5;", 0.425, 0.3},
        {"contrasted", ".contrast = 1;", 0.1, 0.3},
        {"desaturated", ".saturation = -1;", 0.3, 0.3},
        {"raised", ".min = 0.4;", 0.4, 0.3},
        {"lowered", ".max = 0.2;", 0.2, 0.3},
        {"crossed", ".min = 0.5; .max = 0.25;", 0.25, 0.3},
        {"over", ".brightness = 1; .max = 5;", 1.3, 0.3},
        {"under", ".brightness = -1; .min = -5;", -0.7, 0.3},
    };
    std::string text;
    for (const auto& row : rows) text += gridNode(row.name, row.inputs);
    read(text.c_str());
    for (const auto& row : rows) {
        const double value = at(row.name, "outValue");
        EXPECT_NEAR(value, row.value, 1e-7) << row.name;
        const auto vector = at<math::Vec3>(row.name, "outVector");
        EXPECT_NEAR(vector.x, row.value, 1e-7) << row.name;
        EXPECT_EQ(vector.x, vector.z) << row.name;
        const auto inverse = at<math::Vec3>(row.name, "outVectorInv");
        EXPECT_EQ(inverse.y, 1.0 - vector.y) << row.name;
        const double c = std::clamp(value, 0.0, 1.0);
        const auto colour = at<math::Rgba>(row.name, "outColor");
        EXPECT_NEAR(colour.r, c, 1e-7) << row.name;
        EXPECT_EQ(colour.g, colour.b) << row.name;
        EXPECT_NEAR(colour.a, row.alpha, 1e-7) << row.name;
        EXPECT_NEAR(at(row.name, "outAlpha"), row.alpha, 1e-7) << row.name;
    }
}

// Saturation -1 turns a cell's colour into its luminance grey; min and max limit each channel.
TEST_F(Voronoi, ChromaticSaturationAndLimits) {
    read((gridNode("colour", ".chromatic = true; .jitter = 1;") +
          gridNode("grey", ".chromatic = true; .jitter = 1; .saturation = -1;") +
          gridNode("limited", ".chromatic = true; .jitter = 1; .min = 0.25; .max = 0.75;"))
             .c_str());
    const math::Vec3f cell = nodes::voronoiCellColor2d(0.3f, 0.0f, 1.0f);
    const auto colour = at<math::Rgba>("colour", "outColor");
    EXPECT_NEAR(colour.r, cell.x, 1e-7);
    EXPECT_NEAR(colour.g, cell.y, 1e-7);
    EXPECT_NEAR(colour.b, cell.z, 1e-7);
    EXPECT_NEAR(colour.a, (cell.x + cell.y + cell.z) / 3.0, 1e-7);
    const double luminance = 0.2125 * cell.x + 0.7154 * cell.y + 0.0721 * cell.z;
    const auto grey = at<math::Vec3>("grey", "outVector");
    for (double channel : {grey.x, grey.y, grey.z}) EXPECT_NEAR(channel, luminance, 1e-12);
    const auto limited = at<math::Vec3>("limited", "outVector");
    EXPECT_EQ(limited.x, std::clamp(double(cell.x), 0.25, 0.75));
    EXPECT_EQ(limited.y, std::clamp(double(cell.y), 0.25, 0.75));
    EXPECT_EQ(limited.z, std::clamp(double(cell.z), 0.25, 0.75));
}

// Each dimension and mode reaches its kernel, at the frequency 10 / scale.
TEST_F(Voronoi, DimensionAndModeChooseTheKernel) {
    read(
        "voronoi closest3d: .scale = 2;\n"
        "voronoi edge3d: .scale = 2; .mode = \"Edge\";\n"
        "voronoi noise3d: .scale = 2; .mode = \"voronoise\"; .smoothness = 0.5;\n"
        "voronoi water2d: .scale = 2; .mode = \"watercolor\"; .smoothness = 0.5; "
        ".dimension = \"2d\";\n"
        "voronoi waterColour2d: .scale = 2; .mode = \"watercolor\"; .smoothness = 0.5; "
        ".dimension = \"2D\"; .chromatic = true;\n"
        "voronoi waterColour3d: .scale = 2; .mode = \"watercolor\"; .smoothness = 0.5; "
        ".chromatic = true; .space = \"object\";\n"
        "voronoi unknown: .scale = 2; .mode = \"cracks\";\n"
        "voronoi far: .scale = 0;");
    const math::Vec2f uv(0.62f, 0.18f);
    // The context keeps the position in floats.
    const math::Pos3 p(0.25f, -0.7f, 1.1f);
    const auto x = float(5 * p.x), y = float(5 * p.y), z = float(5 * p.z);
    EXPECT_NEAR(at("closest3d", "outValue", uv, p), nodes::voronoiClosest3d(x, y, z, 1), 1e-7);
    EXPECT_NEAR(at("unknown", "outValue", uv, p), nodes::voronoiClosest3d(x, y, z, 1), 1e-7);
    EXPECT_NEAR(at("edge3d", "outValue", uv, p), nodes::voronoiEdge3d(x, y, z, 1), 1e-7);
    EXPECT_NEAR(at("noise3d", "outValue", uv, p), nodes::voronoise3d(x, y, z, 1, 0.5f), 1e-7);
    EXPECT_NEAR(at("water2d", "outValue", uv, p),
                nodes::voronoiWatercolor2d(float(5.0 * uv.x), float(5.0 * uv.y), 1, 0.5f), 1e-7);
    // The 2D watercolour colour is the 3D one sliced at z = 0.
    const math::Vec3f slice =
        nodes::voronoiWatercolorColor(float(5.0 * uv.x), float(5.0 * uv.y), 0.0f, 1, 0.5f);
    EXPECT_NEAR(at<math::Vec3>("waterColour2d", "outVector", uv, p).y, slice.y, 1e-7);
    EXPECT_NEAR(at<math::Vec3>("waterColour3d", "outVector", uv, p).y,
                nodes::voronoiWatercolorColor(x, y, z, 1, 0.5f).y, 1e-7);
    // Scale 0 takes the frequency 1e20.
    EXPECT_NEAR(at("far", "outValue", uv, p),
                nodes::voronoiClosest3d(float(1e20 * p.x), float(1e20 * p.y), float(1e20 * p.z), 1),
                1e-7);
}

// A connected mode is read at Prep: a change upstream shows after the next Prep only.
TEST_F(Voronoi, AConnectedModeTakesEffectAtTheNextPrep) {
    read(("string which: .value = \"closest\";\n" + gridNode("v", ".mode |= which.outValue;"))
             .c_str());
    const math::Vec2f uv(0.3f, 0.2f);
    EXPECT_NEAR(at("v", "outValue", uv), nodes::voronoiClosest2d(0.3f, 0.2f, 0.0f), 1e-7);
    node("which").input("value") = "edge";
    ASSERT_TRUE(node("which").nodePrep());
    EXPECT_NEAR(at("v", "outValue", uv), nodes::voronoiClosest2d(0.3f, 0.2f, 0.0f), 1e-7);
    ASSERT_TRUE(node("v").nodePrep());
    EXPECT_NEAR(at("v", "outValue", uv), 0.2, 1e-7);
}

// The normal leans from the frame's normal row towards the pattern's direction by the
// deviation; the grey value 0.5 points along -tangent.
TEST_F(Voronoi, NormalLeansByTheDeviation) {
    read((gridNode("half", "") + gridNode("upright", ".deviation = 0;") +
          gridNode("colour", ".chromatic = true; .jitter = 1; .deviation = 0.4;") +
          gridNode("low", ".deviation = 1;") + gridNode("high", ".deviation = 1; .invert = true;"))
             .c_str());
    const math::Mat3 frame(0, 1, 0, 0, 0, 1, 1, 0, 0);
    for (Node each : m_scene.nodes()) {
        each.input("tangentFrame") = frame;
        ASSERT_TRUE(each.nodePrep());
    }
    // Grey 0.3 (below a third) leans along (2 R - 1, -1, 0), grey 0.7 (above two thirds) along
    // (-1, -1, R); deviation 1 takes the unit direction itself.
    const struct {
        const char* name;
        math::Vec3 direction;
    } greys[] = {{"low", math::Vec3(-0.4, -1, 0)}, {"high", math::Vec3(-1, -1, 0.7)}};
    for (const auto& row : greys) {
        const math::Vec3& d = row.direction;
        const math::Vec3 n = d * (1.0 / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
        const auto got = at<math::Vec3>(row.name, "outNormal");
        EXPECT_NEAR(got.x, n.z, 1e-6) << row.name;
        EXPECT_NEAR(got.y, n.x, 1e-6) << row.name;
        EXPECT_NEAR(got.z, n.y, 1e-6) << row.name;
    }
    const math::Vec2f middle(0.5f, 0.0f);
    // Tangent-space (-0.1, 0, 0.9): -0.1 tangent + 0.9 normal.
    const auto half = at<math::Vec3>("half", "outNormal", middle);
    EXPECT_NEAR(half.x, 0.9, 1e-12);
    EXPECT_NEAR(half.y, -0.1, 1e-12);
    EXPECT_EQ(half.z, 0.0);
    EXPECT_EQ(at<math::Vec3>("upright", "outNormal", middle), math::Vec3(1, 0, 0));
    const math::Vec3f cell = nodes::voronoiCellColor2d(0.5f, 0.0f, 1.0f);
    const math::Vec3 tilt =
        nodes::deviatedNormal(math::Vec3(2.0 * cell.x - 1.0, 2.0 * cell.y - 1.0, cell.z), 0.4);
    const auto colour = at<math::Vec3>("colour", "outNormal", middle);
    EXPECT_NEAR(colour.x, tilt.z, 1e-7);
    EXPECT_NEAR(colour.y, tilt.x, 1e-7);
    EXPECT_NEAR(colour.z, tilt.y, 1e-7);
}

// A colour of red and green at 0.5 and no blue has no direction (its normalisation would divide
// by 0): the normal is not tilted. A frame with a zero row, from a degenerate mesh, gives its
// normal row, or (0, 0, 1) when that is zero too.
TEST_F(Voronoi, NormalsWithoutADirectionOrAFrame) {
    EXPECT_EQ(nodes::deviatedNormal(math::Vec3(0, 0, 0), 0.1), math::Vec3(0, 0, 1));
    EXPECT_EQ(nodes::deviatedNormal(math::Vec3(kNaN, 0, 1), 0.1), math::Vec3(0, 0, 1));
    const math::Vec3 n(0.6, 0.0, 0.8);
    EXPECT_EQ(nodes::tiltedNormal(math::Mat3(0, 0, 0, 0, 1, 0, 0, 0, 2), n), math::Vec3(0, 0, 2));
    EXPECT_EQ(nodes::tiltedNormal(math::Mat3(1, 0, 0, 0, 1, 0, 0, 0, 0), n), math::Vec3(0, 0, 1));
    EXPECT_EQ(nodes::tiltedNormal(math::Mat3(), n), math::Vec3(0, 0, 1));
    EXPECT_EQ(nodes::tiltedNormal(math::Mat3(1, 0, 0, kNaN, 1, 0, 0, 0, 1), n),
              math::Vec3(0, 0, 1));
    read(gridNode("v", "").c_str());
    node("v").input("tangentFrame") = math::Mat3(0, 0, 0, 0, 0, 0, 0, 0, 3);
    ASSERT_TRUE(node("v").nodePrep());
    EXPECT_EQ(at<math::Vec3>("v", "outNormal"), math::Vec3(0, 0, 3));
}

// Coordinates beyond the 32-bit cell range wrap and repeat the pattern; a NaN point, or one that
// a collapsed xform makes NaN, is the point 0. Every output stays defined.
TEST_F(Voronoi, FarAndNaNPatternPoints) {
    read(
        "voronoi v: .scale = 10; .space = \"object\";\n"
        "voronoi collapsed: .scale = 10; .space = \"object\";\n"
        "voronoi chromatic: .scale = 10; .chromatic = true; .mode = \"voronoise\";");
    Node collapsed = node("collapsed");
    collapsed.input("xform") = math::Mat4();
    ASSERT_TRUE(collapsed.nodePrep());
    const math::Vec2f uv(0.3f, 0.2f);
    EXPECT_EQ(at("v", "outValue", uv, math::Pos3(1e12, 0.5, 0.5)),
              at("v", "outValue", uv, math::Pos3(-727384064.0, 0.5, 0.5)));
    const double origin = at("v", "outValue", uv, math::Pos3(0, 0, 0));
    EXPECT_EQ(at("v", "outValue", uv, math::Pos3(kNaN, 0, 0)), origin);
    EXPECT_EQ(at("collapsed", "outValue", uv, math::Pos3(0.3, 0.1, 0.2)), origin);
    for (const math::Pos3& p : {math::Pos3(1e12, -1e12, 1e30), math::Pos3(kNaN, kNaN, kNaN),
                                math::Pos3(kInfinity, 0, 0)}) {
        for (const char* output : {"outNormal", "outVector"}) {
            const auto v = at<math::Vec3>("chromatic", output, uv, p);
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << output;
        }
        EXPECT_TRUE(std::isfinite(at("v", "outValue", uv, p)));
    }
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
