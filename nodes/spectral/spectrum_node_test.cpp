// The spectrum node as a host sees it: the pairs passed on as given, and their colour through
// the CIE 1964 functions against numpy's sums over colord's table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nodes/framework/spectral_records.h"
#include "nodes/testing/spectral_test_support.h"
#include "nodes/testing/texture_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using SpectrumNode = TextureScene;

const math::Rgba kGrey(0.5, 0.5, 0.5, 1.0);

// Scene text of a spectrum node "s" whose points are `pairs`.
std::string spectrumWith(const std::vector<math::Vec2d>& pairs) {
    std::string text = "spectrum s: .points = vec2d[" + std::to_string(pairs.size()) + "] {";
    for (const math::Vec2d& pair : pairs)
        text += " " + std::to_string(pair.x) + " " + std::to_string(pair.y);
    return text + "};";
}

// Value 1 at every nm from 360 to 830, the observer's whole table, in the order asked.
std::vector<math::Vec2d> flatCurve(bool decreasing) {
    std::vector<math::Vec2d> pairs;
    for (int nm = 360; nm <= 830; ++nm) pairs.emplace_back(decreasing ? 1190 - nm : nm, 1.0);
    return pairs;
}

// The oracle's colour in its first row.
math::Rgba oracleColour(const std::string& arguments) {
    const std::vector<double> row = colourOracleRows(arguments).at(0);
    return math::Rgba(row.at(0), row.at(1), row.at(2), 1.0);
}

void expectRelativelyNear(const math::Rgba& got, const math::Rgba& expected, double tolerance) {
    EXPECT_NEAR(got.r, expected.r, tolerance * std::abs(expected.r));
    EXPECT_NEAR(got.g, expected.g, tolerance * std::abs(expected.g));
    EXPECT_NEAR(got.b, expected.b, tolerance * std::abs(expected.b));
    EXPECT_EQ(got.a, expected.a);
}

// No points: no pairs, a null pointer, and the grey of no curve.
TEST_F(SpectrumNode, EmptyPointsGiveNoPairsAndGrey) {
    for (const char* scene : {"spectrum s;", "spectrum s: .points = vec2d[0] {};"}) {
        SCOPED_TRACE(scene);
        fresh();
        read(scene);
        const BufRef curve = evaluated<BufRef>("s", "outPoints");
        EXPECT_EQ(curve.ptr, nullptr);
        EXPECT_EQ(curve.count, 0u);
        EXPECT_EQ(curve.type, DataType::Vec2d);
        EXPECT_EQ(curve.stride, 16u);
        EXPECT_EQ(evaluated<math::Rgba>("s", "outColor"), kGrey);
    }
}

// One pair spans no interval: it passes on, and the colour is black.
TEST_F(SpectrumNode, OnePairPassesOnAndIsBlack) {
    read("spectrum s: .points = vec2d[1] {550 3};");
    const std::vector<math::Vec2d> pairs = pairsOf(evaluated<BufRef>("s", "outPoints"));
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0], math::Vec2d(550, 3));
    EXPECT_EQ(evaluated<math::Rgba>("s", "outColor"), math::Rgba(0, 0, 0, 1));
}

// A flat curve over the observer's table: the colour of the table's sums, which numpy takes
// from colord's 5 nm rows and the engine from its 1 nm table interpolated between them (they
// part by about 1e-4). Reversed, the same pairs pass on in their own order and every interval
// subtracts: the colour turns negative, alike but for the order of the sums.
TEST_F(SpectrumNode, FlatCurveHasTheColourOfTheObserversSums) {
    const math::Rgba expected = oracleColour("flat");
    EXPECT_NEAR(expected.r, 1.0036, 1e-4);
    EXPECT_NEAR(expected.g, 1.0041, 1e-4);
    EXPECT_NEAR(expected.b, 1.0041, 1e-4);
    for (const bool decreasing : {false, true}) {
        SCOPED_TRACE(decreasing ? "decreasing" : "increasing");
        fresh();
        const std::vector<math::Vec2d> given = flatCurve(decreasing);
        read(spectrumWith(given).c_str());
        EXPECT_EQ(pairsOf(evaluated<BufRef>("s", "outPoints")), given);
        const math::Rgba colour = evaluated<math::Rgba>("s", "outColor");
        const double sign = decreasing ? -1.0 : 1.0;
        expectRelativelyNear(
            colour, math::Rgba(sign * expected.r, sign * expected.g, sign * expected.b, 1), 2e-3);
        EXPECT_EQ(colour.a, 1.0);
    }
}

// Connected to a temperature node, the points are that node's curve, copied, with its colour.
TEST_F(SpectrumNode, ConnectedPointsTakeTheSourcesCurve) {
    read("temperature t;\nspectrum s: .points |= t.outSpectrum;");
    const BufRef source = evaluated<BufRef>("t", "outSpectrum");
    const BufRef copied = evaluated<BufRef>("s", "outPoints");
    EXPECT_NE(copied.ptr, source.ptr);
    EXPECT_EQ(pairsOf(copied), pairsOf(source));
    expectRelativelyNear(evaluated<math::Rgba>("s", "outColor"), oracleColour("planck_colour 6503"),
                         2e-3);
}

// Points stored in another element type are cut into pairs of doubles by their bytes.
TEST_F(SpectrumNode, PointsOfAnotherElementTypeAreReadAsPairs) {
    read("spectrum s;");
    double values[] = {400, 1, 700, 2};
    ASSERT_TRUE(
        node("s").input("points").setBuffer(BufRef{values, DataType::Double, 4, 0, 0, false}));
    ASSERT_TRUE(node("s").nodePrep());
    EXPECT_EQ(pairsOf(evaluated<BufRef>("s", "outPoints")),
              (std::vector<math::Vec2d>{{400, 1}, {700, 2}}));
}

// Every Prep starts afresh: a view taken before it is replaced by one of the new pairs, and the
// colour is that of the new curve.
TEST_F(SpectrumNode, SecondPrepHandsOutTheNewPairs) {
    read("spectrum s: .points = vec2d[2] {500 1 600 1};");
    const math::Rgba before = evaluated<math::Rgba>("s", "outColor");
    Node spectrum = node("s");
    double values[] = {400, 2, 450, 2, 500, 2};
    ASSERT_TRUE(
        spectrum.input("points").setBuffer(BufRef{values, DataType::Vec2d, 3, 0, 0, false}));
    ASSERT_TRUE(spectrum.nodePrep());
    EXPECT_EQ(pairsOf(evaluated<BufRef>("s", "outPoints")),
              (std::vector<math::Vec2d>{{400, 2}, {450, 2}, {500, 2}}));
    EXPECT_NE(evaluated<math::Rgba>("s", "outColor"), before);
    ASSERT_TRUE(
        spectrum.input("points").setBuffer(BufRef{values, DataType::Vec2d, 0, 0, 0, false}));
    ASSERT_TRUE(spectrum.nodePrep());
    EXPECT_EQ(evaluated<BufRef>("s", "outPoints").count, 0u);
    EXPECT_EQ(evaluated<math::Rgba>("s", "outColor"), kGrey);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
