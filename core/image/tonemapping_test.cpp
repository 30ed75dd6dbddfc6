// Reinhard, the false-colour display, the ACES fit and Hable's filmic curve: their telling values
// in closed form, and every probe colour against the oracle of the published formulas.
#include "core/image/tonemapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/testing/tonemap_test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::TempFolder;
using testing::OracleOperator;
using testing::probeColours;
using testing::TonemapRecords;

void expectNear(const float3& actual, const float3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

FilmicHable uncharted2Curve() {
    FilmicHable filmic;
    EXPECT_TRUE(filmic.set(0.15f, 0.5f, 0.1f, 0.2f, 0.02f, 0.3f, 11.2f, 1));
    return filmic;
}

TEST(Tonemapping, ReinhardScalesWithBurnOneAndHalvesUnitLuminanceWithBurnZero) {
    const float3 xyz(0.4f, 1, 1.3f);
    Reinhard reinhard;
    reinhard.exposureBias = 2;
    reinhard.burn = 1;
    expectNear(reinhard.apply(xyz), float3(0.8f, 2, 2.6f), 1e-6f);
    reinhard.exposureBias = 1;
    reinhard.burn = 0;
    expectNear(reinhard.apply(xyz), float3(0.2f, 0.5f, 0.65f), 1e-6f);
    // A luminance of -1 divided by zero before; negative light is passed on, only scaled.
    reinhard.exposureBias = 1;
    reinhard.burn = 0.75f;
    const float3 negative = reinhard.apply(float3(-0.5f, -1, -0.8f));
    expectNear(negative, float3(-0.5f, -1, -0.8f), 1e-6f);
}

// The display's colours at its telling luminances, read back as Rec.709.
TEST(Tonemapping, FalseColorBandsByLuminance) {
    const struct {
        float y;
        float3 rgb;
    } rows[] = {{0.05f, {0, 0, 0.5f}}, {0.1f, {0, 0, 1}}, {0.55f, {0, 1, 0.5f}}, {1, {1, 1, 0}},
                {1.5f, {1, 0.5f, 0}},  {3, {1, 0, 0}},    {0, {0, 0, 0}},        {-2, {0, 0, 0}}};
    FalseColor display;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.y);
        expectNear(xyzToRgb(display.apply(float3(0.3f, row.y, 0.2f))), row.rgb, 2e-5f);
    }
    // The luminance counts after exposureBias and the power.
    display.set(2, 2);
    expectNear(xyzToRgb(display.apply(float3(0, 0.5f, 0))), float3(1, 1, 0), 2e-5f);
}

TEST(Tonemapping, AcesOfBlackIsSlightlyNegativeAndUnclamped) {
    const float c = -0.000090537f / 0.238081f;
    const float3 rgb(1.60475f * c - 0.53108f * c - 0.07367f * c,
                     -0.10208f * c + 1.10813f * c - 0.00605f * c,
                     -0.00327f * c - 0.07276f * c + 1.07602f * c);
    const float3 mapped = Aces2().apply(float3(0, 0, 0));
    expectNear(mapped, rgbToXyz(rgb), 1e-9f);
    EXPECT_LT(mapped.y, 0);
}

TEST(Tonemapping, FilmicWhiteScaleAndBlackStaysBlack) {
    const FilmicHable filmic = uncharted2Curve();
    EXPECT_NEAR(filmic.whiteScale, 1.3790643f, 1e-6f);
    // D E / (D F) - E / F is 0 up to the rounding of single precision.
    EXPECT_NEAR(filmic.curve(0.0f), 0, 1e-7f);
    expectNear(filmic.apply(float3(0, 0, 0)), float3(0, 0, 0), 1e-7f);
    // The white point maps to white, whatever the curve's shoulder.
    expectNear(xyzToRgb(filmic.apply(rgbToXyz(float3(11.2f, 11.2f, 11.2f)))), float3(1, 1, 1),
               1e-5f);
}

// A curve that cannot map every non-negative channel to a finite value, or whose white point
// gives 0, is refused and the operator keeps the curve it had (an infinite white scale before).
TEST(Tonemapping, FilmicRefusesCurvesThatAreNotFinite) {
    const struct {
        const char* what;
        float a, b, c, d, e, f, w;
    } rows[] = {
        {"white maps to 0", 0, 1, 0, 1, 0, 1, 0},
        {"F = 0", 0.15f, 0.5f, 0.1f, 0.2f, 0.02f, 0, 11.2f},
        {"D F = 0: black is 0 / 0", 0.15f, 0.5f, 0.1f, 0, 0.02f, 0.3f, 11.2f},
        {"denominator vanishes at x = 1", -1, 0, 0, 1, 0, 1, 11.2f},
        {"linear denominator vanishes at x = 2", 0, -1, 0.1f, 1, 0.02f, 2, 11.2f},
        {"white point not a number", 0.15f, 0.5f, 0.1f, 0.2f, 0.02f, 0.3f, std::nanf("")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FilmicHable filmic = uncharted2Curve();
        EXPECT_FALSE(filmic.set(row.a, row.b, row.c, row.d, row.e, row.f, row.w, 3));
        EXPECT_NEAR(filmic.whiteScale, 1.3790643f, 1e-6f);
        EXPECT_EQ(filmic.exposureBias, 1);
        EXPECT_EQ(filmic.F, 0.3f);
    }
    EXPECT_FALSE(FilmicHable().configured());
    EXPECT_TRUE(uncharted2Curve().configured());
}

TEST(Tonemapping, OperatorsMatchThePublishedFormulas) {
    TempFolder folder;
    TonemapRecords records(folder / "operators.bin");
    // The probe colours, and the telling luminances of the tables above.
    std::vector<float3> colours;
    for (const float3& rgb : probeColours()) colours.push_back(rgbToXyz(rgb));
    for (float y : {0.05f, 0.1f, 0.55f, 1.5f, 3.0f}) colours.push_back(float3(0.3f, y, 0.2f));
    colours.push_back(float3(0.4f, 1, 1.3f));
    for (const float3& xyz : colours) {
        for (float bias : {1.0f, 2.5f}) {
            for (float burn : {0.0f, 0.75f, 1.0f}) {
                Reinhard reinhard;
                reinhard.exposureBias = bias;
                reinhard.burn = burn;
                records.put(OracleOperator::reinhard, {bias, burn}, xyz, reinhard.apply(xyz));
            }
            for (float gamma : {1.0f, 0.45f, 2.2f}) {
                FalseColor display;
                display.set(bias, gamma);
                records.put(OracleOperator::falseColor, {bias, gamma}, xyz, display.apply(xyz));
            }
            Aces2 aces;
            aces.exposureBias = bias;
            records.put(OracleOperator::aces, {bias}, xyz, aces.apply(xyz));
            FilmicHable filmic;
            ASSERT_TRUE(filmic.set(0.22f, 0.3f, 0.1f, 0.2f, 0.01f, 0.3f, 8, bias));
            records.put(OracleOperator::filmicHable,
                        {0.22f, 0.3f, 0.1f, 0.2f, 0.01f, 0.3f, 8, bias}, xyz, filmic.apply(xyz));
        }
    }
    ASSERT_TRUE(records.close());
    EXPECT_EQ(testing::tonemapOracle(folder / "operators.bin"), 0);
}

}  // namespace
}  // namespace qm::vessa
