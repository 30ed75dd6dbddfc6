// The flakes node as a host sees it: where the flakes lie and how large they are against a
// brute-force search over the cells' discs, what a flake and the space between flakes give on
// each output, the two tilt distributions, and degenerate frames. The von Mises-Fisher tilts are
// checked against the distribution's closed-form mean cosine.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "nodes/testing/texture_test_support.h"
#include "nodes/textures/cell_random.h"
#include "nodes/textures/flake_tilts.h"

namespace qm::vessa_sdk::testing {
namespace {

namespace cells = nodes::cells;

class Flakes : public TextureScene {
protected:
    template <class T = double>
    T at(const char* name, const char* output, math::Vec2f uv,
         const math::Pos3& p = math::Pos3(0, 0, 0)) {
        ShadingPoint point(uv);
        point.ctx.setLocalPosition(p);
        return evaluated<T>(name, output, &point.ctx);
    }
    // Texture coordinates along a line through many cells of the default grid.
    static std::vector<math::Vec2f> samples(int count) {
        std::vector<math::Vec2f> uvs;
        for (int i = 0; i < count; ++i)
            uvs.emplace_back(0.0031f + 1.37e-5f * float(i), 0.0017f + 0.83e-5f * float(i));
        return uvs;
    }
};

// Whether any flake covers the texture coordinate (cell units): the disc of every cell around,
// centred at the cell's corner plus its first two fractions, of squared radius
// (1 - variation u4) density^2.
bool coveredByADisc(double x, double y, double density, double variation) {
    bool covered = false;
    const auto ci = int64(std::floor(x)), cj = int64(std::floor(y));
    for (int64 j = cj - 2; j <= cj + 2; ++j) {
        for (int64 i = ci - 2; i <= ci + 2; ++i) {
            cells::CellStream stream(cells::cellSeed(uint32(i), uint32(j)));
            const double cx = double(i) + stream.nextFraction();
            const double cy = double(j) + stream.nextFraction();
            stream.next();
            const double squaredRadius =
                (1.0 - variation * stream.nextFraction()) * double(float(density * density));
            covered |= (x - cx) * (x - cx) + (y - cy) * (y - cy) < squaredRadius;
        }
    }
    return covered;
}

// The defaults put 10000 cells on a unit of the coordinate and flakes of radius up to half a
// cell, 0.00005 units: the coverage over 400 points through some 55 cells is the discs'.
TEST_F(Flakes, DefaultsPlaceDiscsOfTheirCellsRadii) {
    read("flakes f: .dimension = \"2D\";");
    int covered = 0;
    int mismatches = 0;
    for (const math::Vec2f& uv : samples(400)) {
        const bool alpha = at("f", "outAlpha", uv) == 1.0;
        covered += alpha;
        // The engine rounds the sample to float cell units; a point within rounding of a disc's
        // rim may be seen on either side.
        mismatches += alpha != coveredByADisc(10000.0 * uv.x, 10000.0 * uv.y, 0.5, 0.5);
    }
    EXPECT_LE(mismatches, 1);
    EXPECT_GT(covered, 100);
    EXPECT_LT(covered, 350);
}

// Each output on a flake and between flakes; outR to outB follow the flake's colour (0 between
// flakes) while outColor has its own colour between flakes.
TEST_F(Flakes, OutputsOnAndBetweenFlakes) {
    read(
        "flakes f: .dimension = \"2D\"; .deviation = 0.3;\n"
        "flakes upright: .dimension = \"2D\"; .deviation = 0;\n"
        "flakes none: .dimension = \"2D\"; .density = 0;");
    const math::Mat3 frame(0, 1, 0, 0, 0, 1, 1, 0, 0);
    for (const char* name : {"f", "upright", "none"}) node(name).input("tangentFrame") = frame;
    for (const char* name : {"f", "upright", "none"}) ASSERT_TRUE(node(name).nodePrep());
    int on = 0, off = 0;
    for (const math::Vec2f& uv : samples(60)) {
        const auto colour = at<math::Rgba>("f", "outColor", uv);
        const auto inverse = at<math::Rgba>("f", "outColorInv", uv);
        const auto normal = at<math::Vec3>("f", "outNormal", uv);
        EXPECT_EQ(at("f", "outAlphaInv", uv), 1.0 - at("f", "outAlpha", uv));
        EXPECT_EQ(inverse, math::Rgba(1 - colour.r, 1 - colour.g, 1 - colour.b, 1));
        EXPECT_EQ(at("f", "outA", uv), 1.0);
        if (at("f", "outAlpha", uv) == 1.0) {
            ++on;
            EXPECT_EQ(at("f", "outR", uv), colour.r);
            EXPECT_EQ(at("f", "outB", uv), colour.b);
            // n.x tangent + n.y bitangent + n.z normal of the frame.
            EXPECT_EQ(normal, math::Vec3(colour.b, colour.r, colour.g));
            EXPECT_GE(colour.b, 0.7);
            EXPECT_NE(colour.r, 0.0);
            // Deviation 0 with cell noise: no tilt, even on a flake.
            EXPECT_EQ(at<math::Vec3>("upright", "outNormal", uv), math::Vec3(1, 0, 0));
            EXPECT_EQ(at("upright", "outAlpha", uv), 1.0);
        } else {
            ++off;
            EXPECT_EQ(colour, math::Rgba(0.5, 0.5, 1, 1));
            EXPECT_EQ(at("f", "outR", uv), 0.0);
            EXPECT_EQ(normal, math::Vec3(1, 0, 0));
        }
        // Density 0 leaves no flake anywhere.
        EXPECT_EQ(at("none", "outAlpha", uv), 0.0);
        EXPECT_EQ(at<math::Vec3>("none", "outNormal", uv), math::Vec3(1, 0, 0));
    }
    EXPECT_GT(on, 5);
    EXPECT_GT(off, 5);
}

// The 3D cells mix in their own salt and draw in another order: the same coordinates in 2D and
// 3D give other flakes. A size of 0 or below, or NaN, is the smallest size, 1e-4.
TEST_F(Flakes, DimensionsAndSmallSizes) {
    read(
        "flakes flat: .dimension = \"2D\";\n"
        "flakes deep: .space = \"object\";\n"
        "flakes smallest: .size = 0.0001; .space = \"object\";\n"
        "flakes zero: .size = 0; .space = \"object\";\n"
        "flakes negative: .size = -3; .space = \"object\";");
    int differing = 0;
    for (const math::Vec2f& uv : samples(80)) {
        const math::Pos3 p(uv.x, uv.y, 0.0);
        differing += at("flat", "outAlpha", uv, p) != at("deep", "outAlpha", uv, p);
        const math::Pos3 small(uv.x * 1e-3, uv.y * 1e-3, 0.25e-3);
        const auto smallest = at<math::Rgba>("smallest", "outColor", uv, small);
        EXPECT_EQ(at<math::Rgba>("zero", "outColor", uv, small), smallest);
        EXPECT_EQ(at<math::Rgba>("negative", "outColor", uv, small), smallest);
    }
    EXPECT_GT(differing, 10);
    node("zero").input("size") = kNaN;
    ASSERT_TRUE(node("zero").nodePrep());
    const math::Pos3 p(0.31e-3, 0.2e-3, 0.1e-3);
    EXPECT_EQ(at<math::Rgba>("zero", "outColor", math::Vec2f(), p),
              at<math::Rgba>("smallest", "outColor", math::Vec2f(), p));
}

// A frame with a zero row, from a degenerate mesh, gives its normal row on a flake; a frame with
// no normal gives (0, 0, 1), also where there is no flake.
TEST_F(Flakes, DegenerateFrames) {
    read("flakes f: .dimension = \"2D\";\nflakes bare: .dimension = \"2D\";");
    node("f").input("tangentFrame") = math::Mat3(0, 0, 0, 0, 1, 0, 0, 0, 2);
    node("bare").input("tangentFrame") = math::Mat3();
    ASSERT_TRUE(node("f").nodePrep());
    ASSERT_TRUE(node("bare").nodePrep());
    for (const math::Vec2f& uv : samples(20)) {
        EXPECT_EQ(at<math::Vec3>("f", "outNormal", uv), math::Vec3(0, 0, 2));
        EXPECT_EQ(at<math::Vec3>("bare", "outNormal", uv), math::Vec3(0, 0, 1));
    }
}

TEST(FlakeTilts, ConcentrationOfTheDeviation) {
    EXPECT_FLOAT_EQ(nodes::flakeConcentration(0.0), 500000.25f);
    EXPECT_NEAR(nodes::flakeConcentration(0.1), 690.0, 1.0);
    EXPECT_NEAR(nodes::flakeConcentration(0.5), 6.84, 0.01);
    EXPECT_NEAR(nodes::flakeConcentration(1.0), 0.465, 0.001);
}

// 10^5 tilts from the streams of as many cells: unit vectors whose mean cosine to the normal is
// the distribution's, coth kappa - 1 / kappa, within 4 standard errors of the sample's spread.
TEST(FlakeTilts, VonMisesFisherMeanCosine) {
    constexpr int kSamples = 100000;
    for (double deviation : {1.0, 0.5, 0.1}) {
        const float kappa = nodes::flakeConcentration(deviation);
        double sum = 0.0, squares = 0.0;
        int nonUnit = 0;
        for (int i = 0; i < kSamples; ++i) {
            cells::CellStream stream(cells::cellSeed(uint32(i), 7u));
            const uint32 r1 = stream.next();
            const math::Vec3 n = nodes::vonMisesFisherTilt(r1, stream.next(), kappa);
            nonUnit += std::abs(n.x * n.x + n.y * n.y + n.z * n.z - 1.0) > 1e-5;
            sum += n.z;
            squares += n.z * n.z;
        }
        const double mean = sum / kSamples;
        const double spread = std::sqrt(squares / kSamples - mean * mean);
        const double expected = 1.0 / std::tanh(double(kappa)) - 1.0 / kappa;
        EXPECT_NEAR(mean, expected, 4.0 * spread / std::sqrt(double(kSamples))) << deviation;
        EXPECT_EQ(nonUnit, 0) << deviation;
    }
}

// The stream value 0 picks the cosine -1, whose exact form underflows in floats.
TEST(FlakeTilts, TheLowestValueIsTheOppositePole) {
    EXPECT_EQ(nodes::vonMisesFisherTilt(12345u, 0u, nodes::flakeConcentration(0.1)).z, -1.0);
    EXPECT_NEAR(nodes::vonMisesFisherTilt(12345u, 0xffffffffu, 6.84f).z, 1.0, 1e-6);
}

TEST_F(Flakes, VonMisesFisherFlakesTiltLessWithLessDeviation) {
    read(
        "flakes wide: .dimension = \"2D\"; .distribution = \"VONMISESFISHER\"; .deviation = 1;\n"
        "flakes narrow: .dimension = \"2D\"; .distribution = \"vonMisesFisher\"; "
        ".deviation = 0.01;");
    double wide = 0.0, narrow = 0.0;
    for (const math::Vec2f& uv : samples(200)) {
        if (at("wide", "outAlpha", uv) != 1.0) continue;
        wide += at<math::Rgba>("wide", "outColor", uv).b;
        narrow += at<math::Rgba>("narrow", "outColor", uv).b;
    }
    EXPECT_GT(narrow, wide);
    EXPECT_GT(wide, 0.0);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
