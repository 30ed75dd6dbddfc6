// The scratches node as a host sees it: the pattern switched off, grooves aligned by anisotropy
// and rotation, the tilt across a groove and its sign for negative depths and mirrored
// instances, the standard outputs, and far coordinates. A groove's place comes from its cell's
// stream, which the cell tests check against an independent version of the hashes.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "nodes/testing/texture_test_support.h"
#include "nodes/textures/cell_random.h"

namespace qm::vessa_sdk::testing {
namespace {

namespace cells = nodes::cells;

// The default scale 0.5 puts 200 cells on a unit of texture coordinate.
constexpr double kCellsPerUnit = 200.0;

// The groove of cell (i, j) with anisotropy 1: its centre, across direction and half-width in
// cell units, and its depth value for the node's depth.
struct Groove {
    double cx, cy;
    double c, s;
    double halfWidth;
    double q;
    double halfLength;
};

Groove grooveOf(uint32 i, uint32 j, double rotation, double width, double depth) {
    cells::CellStream stream(cells::cellSeed(i, j));
    const float u1 = stream.nextFraction(), u2 = stream.nextFraction();
    stream.next();
    const float u4 = stream.nextFraction(), u5 = stream.nextFraction();
    const uint32 r6 = stream.next();
    const auto theta = float(rotation * 2.0 * std::numbers::pi);
    const double wf = 0.02 * width / 0.25;
    return {i + double(u2),
            j + double(u1),
            std::cos(theta),
            std::sin(theta),
            float(u4 * wf),
            float(u5 * depth),
            3.0 * (0.25 + r6 * 0.75 / 4294967296.0)};
}

class Scratches : public TextureScene {
protected:
    // An output of node `name` at the point (x, y) in cell units.
    template <class T = double>
    T at(const char* name, const char* output, double x, double y,
         const math::Mat4& transform = math::Mat4::scale(1, 1, 1)) {
        ShadingPoint point(math::Vec2f(float(x / kCellsPerUnit), float(y / kCellsPerUnit)));
        point.ctx.setTransform(transform);
        return evaluated<T>(name, output, &point.ctx);
    }
    // Nodes with the test's settings, on the surface's own coordinates, with an identity frame.
    void make(const char* text) {
        read(text);
        for (Node each : m_scene.nodes()) {
            if (!each.isTypeOf("scratches")) continue;
            each.input("tangentFrame") = math::Mat3(1, 0, 0, 0, 1, 0, 0, 0, 1);
            ASSERT_TRUE(each.nodePrep());
        }
    }
};

constexpr const char* kNarrow = ".projection = \"surface\"; .anisotropy = 1; .width = 0.05;";

// Scale, width or depth 0 (or NaN) switch the pattern off: no groove anywhere, and the normal is
// the frame's.
TEST_F(Scratches, ZeroScaleWidthOrDepthSwitchOff) {
    make(
        "scratches noScale: .projection = \"surface\"; .scale = 0;\n"
        "scratches noWidth: .projection = \"surface\"; .width = 0;\n"
        "scratches noDepth: .projection = \"surface\"; .depth = 0;\n"
        "scratches nanDepth: .projection = \"surface\"; .depth = 0;\n"
        "scratches on: .projection = \"surface\";");
    node("nanDepth").input("depth") = kNaN;
    ASSERT_TRUE(node("nanDepth").nodePrep());
    int covered = 0;
    for (int k = 0; k < 150; ++k) {
        const double x = 3.1 + 0.377 * k, y = 7.3 + 0.211 * k;
        covered += at("on", "outAlpha", x, y) == 1.0;
        for (const char* name : {"noScale", "noWidth", "noDepth", "nanDepth"}) {
            EXPECT_EQ(at<math::Rgba>(name, "outColor", x, y), math::Rgba(0.5, 0.5, 1, 1));
            EXPECT_EQ(at<math::Rgba>(name, "outColorInv", x, y), math::Rgba(0.5, 0.5, 0, 0));
            EXPECT_EQ(at(name, "outAlpha", x, y), 0.0) << name;
            EXPECT_EQ(at(name, "outAlphaInv", x, y), 1.0) << name;
            EXPECT_EQ(at<math::Vec3>(name, "outNormal", x, y), math::Vec3(0, 0, 1)) << name;
        }
    }
    EXPECT_GT(covered, 3);
}

// With anisotropy 1 every groove runs along v at rotation 0 and along u at rotation 0.25: from
// a groove's centre, a step along it stays inside, a step across it of twice its half-width
// leaves it.
TEST_F(Scratches, AnisotropyAndRotationAlignTheGrooves) {
    make((std::string("scratches alongV: ") + kNarrow + "\nscratches alongU: " + kNarrow +
          " .rotation = 0.25;")
             .c_str());
    for (uint32 cell : {3u, 17u, 41u}) {
        const Groove g = grooveOf(cell, 5u, 0.0, 0.05, 0.5);
        const double step = 0.5 * g.halfLength;
        EXPECT_EQ(at("alongV", "outAlpha", g.cx, g.cy), 1.0) << cell;
        EXPECT_EQ(at("alongV", "outAlpha", g.cx, g.cy + step), 1.0) << cell;
        EXPECT_EQ(at("alongV", "outAlpha", g.cx + 2 * g.halfWidth, g.cy), 0.0) << cell;
        EXPECT_EQ(at("alongU", "outAlpha", g.cx + step, g.cy), 1.0) << cell;
        EXPECT_EQ(at("alongU", "outAlpha", g.cx, g.cy + 2 * g.halfWidth), 0.0) << cell;
    }
}

// On the centre line the normal is the frame's although the point is covered; half-way to a
// side it leans back towards the line by half the depth value, away from it for a negative
// depth, and a mirroring instance transform turns the v part round.
TEST_F(Scratches, TiltAcrossTheGroove) {
    make((std::string("scratches grooves: ") + kNarrow + " .rotation = 0.125;\nscratches ridges: " +
          kNarrow + " .rotation = 0.125; .depth = -0.5;")
             .c_str());
    const Groove g = grooveOf(3u, 5u, 0.125, 0.05, 0.5);
    // The point reaches the node as a float texture coordinate, then float cell units: the
    // distance across is off by up to about 1e-6 cell units, and the tilt by the depth times
    // that over the half-width.
    const double tolerance = g.q * 1e-6 / g.halfWidth + 1e-7;
    const auto centre = at<math::Rgba>("grooves", "outColor", g.cx, g.cy);
    expectNear(centre, math::Rgba(0.5, 0.5, 1, 1), tolerance);
    EXPECT_EQ(at("grooves", "outAlpha", g.cx, g.cy), 1.0);
    const double x = g.cx + 0.5 * g.halfWidth * g.c, y = g.cy + 0.5 * g.halfWidth * g.s;
    const math::Vec3 lean(-0.5 * g.q * g.c, -0.5 * g.q * g.s, 1.0 - 0.5 * g.q);
    const auto tilted = at<math::Vec3>("grooves", "outNormal", x, y);
    EXPECT_NEAR(tilted.x, lean.x, tolerance);
    EXPECT_NEAR(tilted.y, lean.y, tolerance);
    EXPECT_NEAR(tilted.z, lean.z, tolerance);
    const auto ridge = at<math::Vec3>("ridges", "outNormal", x, y);
    EXPECT_NEAR(ridge.x, -lean.x, tolerance);
    EXPECT_NEAR(ridge.y, -lean.y, tolerance);
    EXPECT_NEAR(ridge.z, 1.0 + 0.5 * g.q, tolerance);
    EXPECT_EQ(at("ridges", "outAlpha", x, y), 1.0);
    const auto mirrored = at<math::Vec3>("grooves", "outNormal", x, y, math::Mat4::scale(-1, 1, 1));
    EXPECT_EQ(mirrored.x, tilted.x);
    EXPECT_EQ(mirrored.y, -tilted.y);
    // The colour encodes the unit tilt.
    const double length =
        std::sqrt(tilted.x * tilted.x + tilted.y * tilted.y + tilted.z * tilted.z);
    const auto colour = at<math::Rgba>("grooves", "outColor", x, y);
    EXPECT_NEAR(colour.r, 0.5 * (1 + tilted.x / length), 1e-12);
    EXPECT_NEAR(colour.b, tilted.z / length, 1e-12);
    const auto inverse = at<math::Rgba>("grooves", "outColorInv", x, y);
    EXPECT_NEAR(inverse.g, 0.5 - 0.5 * tilted.y / length, 1e-12);
    EXPECT_EQ(inverse.a, 0.0);
}

// The twelve other standard outputs give the texture coordinate, in a groove or not; far
// coordinates (a tiny scale) keep every output defined.
TEST_F(Scratches, StandardOutputsAndFarCoordinates) {
    make((std::string("scratches s: ") + kNarrow +
          "\nscratches tiny: .projection = \"surface\"; .scale = 0.000000001;")
             .c_str());
    const Groove g = grooveOf(3u, 5u, 0.0, 0.05, 0.5);
    for (double dx : {0.0, 0.37}) {
        const auto uv =
            math::Vec2f(float((g.cx + dx) / kCellsPerUnit), float(g.cy / kCellsPerUnit));
        EXPECT_EQ(at("s", "outR", g.cx + dx, g.cy), double(uv.x));
        EXPECT_EQ(at("s", "outG", g.cx + dx, g.cy), double(uv.y));
        EXPECT_EQ(at("s", "outB", g.cx + dx, g.cy), 0.0);
        EXPECT_EQ(at("s", "outA", g.cx + dx, g.cy), 1.0);
        const auto normal = at<math::Vec3>("tiny", "outNormal", g.cx + dx, g.cy);
        EXPECT_TRUE(std::isfinite(normal.x) && std::isfinite(normal.y) && std::isfinite(normal.z));
        EXPECT_TRUE(std::isfinite(at("tiny", "outAlpha", g.cx + dx, g.cy)));
    }
    EXPECT_EQ(at("s", "outAlpha", g.cx, g.cy), 1.0);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
