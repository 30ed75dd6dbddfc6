// The temperature node as a host sees it: the black body's spectrum fixed at Prep against
// Planck's law in numpy, and its colour from the fit at the temperature of each evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "nodes/framework/colour_adjust.h"
#include "nodes/framework/spectral_records.h"
#include "nodes/testing/spectral_test_support.h"
#include "nodes/testing/texture_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using TemperatureNode = TextureScene;

math::Rgba fitColour(uint16 kelvin) {
    math::Rgba colour;
    return nodes::temperatureToRgba(colour, kelvin);
}

// Planck's law at 380 .. 780 nm for each of `kelvins`, from the oracle.
std::vector<std::vector<double>> planck(const std::string& kelvins) {
    return colourOracleRows("planck " + kelvins);
}

// The curve holds the 401 whole wavelengths from 380 nm, each value within `tolerance` of the
// oracle's relatively (both 0 where the exponential overflows).
void expectCurve(const std::vector<math::Vec2d>& pairs, const std::vector<double>& expected,
                 double tolerance) {
    ASSERT_EQ(pairs.size(), 401u);
    ASSERT_EQ(expected.size(), 401u);
    for (size_t i = 0; i < pairs.size(); ++i) {
        ASSERT_EQ(pairs[i].x, 380.0 + double(i));
        ASSERT_NEAR(pairs[i].y, expected[i], tolerance * expected[i]) << pairs[i].x << " nm";
    }
}

// The default 6503 K: the curve, a view of the record's pairs as a consumer reads it, is
// Planck's law; only rounding separates the node's order of operations from numpy's.
TEST_F(TemperatureNode, DefaultSpectrumIsPlancksLaw) {
    read("temperature t;");
    const BufRef curve = evaluated<BufRef>("t", "outSpectrum");
    const auto* record = static_cast<const nodes::TemperatureInfo*>(node("t").data());
    EXPECT_EQ(curve.ptr, record->spectrum.data());
    EXPECT_EQ(curve.type, DataType::Vec2d);
    EXPECT_EQ(int(curve.type), 14);
    EXPECT_EQ(curve.count, 401u);
    EXPECT_EQ(curve.stride, 16u);
    EXPECT_EQ(curve.offset, 0u);
    EXPECT_FALSE(curve.takeOwnership);
    const std::vector<math::Vec2d> pairs = pairsOf(curve);
    expectCurve(pairs, planck("6503").at(0), 1e-12);
    EXPECT_NEAR(pairs[120].y, 2.30963e13, 1e8);
    EXPECT_NEAR(pairs[400].y, 1.28464e13, 1e8);
}

// The spectrum takes the temperature clamped to 1 .. 20000 K (a NaN as 1 K), the colour the
// temperature as it is, held to the fit's 0 .. 65535 K rather than wrapped round. A number node
// passes values beyond the input's own range through a connection.
TEST_F(TemperatureNode, SpectrumAndColourTakeTheirOwnRanges) {
    const struct {
        const char* name;
        const char* scene;
        const char* spectrumKelvins;
        uint16 colourKelvins;
    } rows[] = {
        {"6500 K", "temperature t: .value = 6500;", "6500", 6500},
        {"1 K", "temperature t: .value = 1;", "1", 1},
        {"20000 K", "temperature t: .value = 20000;", "20000", 20000},
        {"a fraction", "temperature t: .value = 2999.9;", "2999.9", 2999},
        {"50000 K",
         "number n: .value = 50000; .max = 1000000;\ntemperature t: .value |= n.outValue;", "20000",
         50000},
        {"70000 K",
         "number n: .value = 70000; .max = 1000000;\ntemperature t: .value |= n.outValue;", "20000",
         65535},
        {"-5 K", "number n: .value = -5; .min = -1000000;\ntemperature t: .value |= n.outValue;",
         "1", 0},
    };
    std::string kelvins;
    for (const auto& row : rows) kelvins += std::string(row.spectrumKelvins) + " ";
    const std::vector<std::vector<double>> curves = planck(kelvins);
    ASSERT_EQ(curves.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.name);
        fresh();
        read(row.scene);
        expectCurve(pairsOf(evaluated<BufRef>("t", "outSpectrum")), curves[i], 1e-12);
        EXPECT_EQ(evaluated<math::Rgba>("t", "outColor"), fitColour(row.colourKelvins));
    }
    fresh();
    read("temperature t: .value = 6500;");
    EXPECT_EQ(evaluated<math::Rgba>("t", "outColor"), math::Rgba(1, 1, 1, 1));
}

// At 1 K the exponential overflows at every wavelength: 401 zeros, never a NaN.
TEST_F(TemperatureNode, OneKelvinGivesZeros) {
    read("temperature t: .value = 1;");
    for (const math::Vec2d& pair : pairsOf(evaluated<BufRef>("t", "outSpectrum")))
        ASSERT_EQ(pair.y, 0.0) << pair.x;
}

// A NaN that arrives through a connection: the spectrum of 1 K and the colour of 0 K.
TEST_F(TemperatureNode, NotANumberGivesTheColdestSpectrumAndColour) {
    read(
        "scalarOp ratio: .valueA = 0; .valueB = 0; .operation = \"divide\";\n"
        "temperature t: .value |= ratio.outValue;");
    ASSERT_TRUE(std::isnan(evaluated<double>("ratio", "outValue")));
    for (const math::Vec2d& pair : pairsOf(evaluated<BufRef>("t", "outSpectrum")))
        ASSERT_EQ(pair.y, 0.0) << pair.x;
    EXPECT_EQ(evaluated<math::Rgba>("t", "outColor"), fitColour(0));
}

// A temperature driven by a texture: the spectrum is the one of Prep (read without a context, at
// the texture's stored coordinate), while the colour follows the coordinate of each shading
// point. u = 0.25 and 0.5 give whole kelvins in float.
TEST_F(TemperatureNode, ColourFollowsTheContextAndTheSpectrumStaysThatOfPrep) {
    read(
        "texture uv: .uvCoord = vec2(0.75 0);\n"
        "scalarOp k: .valueA |= uv.outR; .valueB = 10000; .operation = \"multiply\";\n"
        "temperature t: .value |= k.outValue;");
    expectCurve(pairsOf(evaluated<BufRef>("t", "outSpectrum")), planck("7500").at(0), 1e-12);
    for (const float u : {0.25f, 0.5f}) {
        ShadingPoint point(math::Vec2f(u, 0.0f));
        EXPECT_EQ(evaluated<math::Rgba>("t", "outColor", &point.ctx),
                  fitColour(uint16(u * 10000.0f)))
            << u;
        EXPECT_EQ(pairsOf(evaluated<BufRef>("t", "outSpectrum", &point.ctx))[100].y,
                  pairsOf(evaluated<BufRef>("t", "outSpectrum"))[100].y);
    }
    EvalCtx bare;
    EXPECT_EQ(evaluated<math::Rgba>("t", "outColor", &bare), fitColour(7500));
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
