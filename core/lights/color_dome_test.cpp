/*
 * Builds "colorDome" nodes, has a dome read them, and compares its derived fields and the eight
 * values it emits per direction with values worked out here. The fixture tests share one path: a
 * node is made, the dome's update reads it, and radiance is sampled at chosen elevations. They
 * cover the grading, the luminance scale, the clamped altitude, the mirrored lower half and
 * unusable input. The last test goes through a scene instead, to see which domes its slots are
 * given.
 */
#include "core/lights/color_dome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "core/engine/environment_makers.h"
#include "core/sampling/spectral_bases.h"
#include "core/testing/environment_test_support.h"
#include "core/testing/light_scene_test_support.h"

namespace qm::vessa {
namespace {

using testing::gridSet;
using testing::LightSceneFixture;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Holds a single dome that read overwrites, so results to be compared across two nodes have to be
// copied into arrays first.
struct ColorDomeFixture : LightSceneFixture {
    // A "colorDome" node of the colours, altitude and luminance.
    vessa_sdk::Node domeNode(math::Rgba horizon, math::Rgba zenith, double altitude,
                             double luminance, double multiplier = 1) {
        vessa_sdk::Node node = create("colorDome", "dome");
        // The dome takes the red, green and blue of a colour; the alpha passed here has no effect
        // on it.
        node.input("horizon").setRgba(horizon);
        node.input("zenith").setRgba(zenith);
        node.input("altitude").setReal(altitude);
        node.input("luminance").setReal(luminance);
        node.input("multiplier").setReal(multiplier);
        return node;
    }
    // The reference returned is to the shared dome: a later read changes what an earlier reference
    // shows.
    ColorDome& read(const vessa_sdk::Node& node) {
        dome.update(node);
        return dome;
    }
    // The emitted values of a colour scaled as the dome scales it.
    static void expectedOf(float (&out)[8], const math::Vec3f& c, const WavelengthSet& set) {
        // The clamp comes after the three terms are summed, as in the dome, so a negative term can
        // still lower a positive one.
        for (int j = 0; j < 8; ++j)
            out[j] = std::max(0.0f, c.x * set.emitR[j] + c.y * set.emitG[j] + c.z * set.emitB[j]);
    }
    // A unit vector in the x-z plane. The dome recovers the elevation from the size of z alone, so
    // the heading is free, and negative degrees point below the horizon.
    static float3 atElevation(double degrees) {
        const double e = degrees * std::numbers::pi / 180;
        return float3(float(std::cos(e)), 0, float(std::sin(e)));
    }

    ColorDome dome;
    WavelengthSet set = gridSet(100);
};

TEST_F(ColorDomeFixture, GradesFromHorizonToZenith) {
    const ColorDome& graded = read(domeNode({1, 0.2, 0, 1}, {0, 0.3, 1, 1}, 45, 500));
    EXPECT_NEAR(graded.altitudeFraction, 0.5, 1e-6);
    EXPECT_NEAR(graded.power, 1, 1e-6);
    // The multiplier is left at 1, so the luminance over white is the whole scale.
    const float scale = 500 / graded.whiteLuminance;
    float horizon[8], zenith[8], out[8];
    expectedOf(horizon, math::Vec3f(1, 0.2f, 0) * scale, set);
    expectedOf(zenith, math::Vec3f(0, 0.3f, 1) * scale, set);
    struct Case {
        double elevation;
        float zenithWeight;
    };
    // With p = 1 the zenith weight is the elevation over 90 degrees: 45 gives 0.5. The dome is not
    // hemispherical, so -45 gives the same 0.5.
    for (const Case& row : {Case{0, 0}, Case{45, 0.5f}, Case{90, 1}, Case{-45, 0.5f}}) {
        SCOPED_TRACE(row.elevation);
        EXPECT_EQ(graded.radiance(out, set, atElevation(row.elevation)), Environment::kNoCell);
        for (int j = 0; j < 8; ++j) {
            const float expected =
                (1 - row.zenithWeight) * horizon[j] + row.zenithWeight * zenith[j];
            EXPECT_NEAR(out[j], expected, 2e-6f * std::max(horizon[j], zenith[j])) << j;
        }
    }
    // Guards against a comparison that passes because both ends are zero.
    EXPECT_GT(horizon[0] + zenith[0], 0);
}

// The luminance is that of a white dome: white light of the emission basis at that luminance.
TEST_F(ColorDomeFixture, ScalesColoursByLuminanceOverWhite) {
    RegularSpectrum white;
    ASSERT_TRUE(white.init(kSpectralBins, kSpectralFirstNm, kSpectralLastNm));
    Spectrum64::fromRgb(white, math::Vec3f(1, 1, 1));
    // 200 times 3 gives a luminance of 600. The horizon's red of 0.5 then scales to 300 over
    // white, while the average stays on the unscaled colours: (0.5 + 1) / 2 = 0.75.
    const ColorDome& graded = read(domeNode({0.5, 1, 1, 1}, {1, 1, 1, 1}, 30, 200, 3));
    EXPECT_FLOAT_EQ(graded.whiteLuminance, white.luminance());
    EXPECT_FLOAT_EQ(graded.luminance, 600);
    EXPECT_FLOAT_EQ(graded.scaledZenith.x, 600 / white.luminance());
    EXPECT_FLOAT_EQ(graded.scaledHorizon.x, 300 / white.luminance());
    EXPECT_FLOAT_EQ(graded.average.x, 0.75f);
}

TEST_F(ColorDomeFixture, AltitudeClampsToTheGradingsEnds) {
    // V is held in single precision: p of 0.99999f is 69220, not 69314.
    struct Case {
        double altitude;
        float fraction, power;
    };
    // Altitudes outside the range end at V = 1e-5 or 0.99999. At the low end p = 0.6931472 /
    // 11.513, about 0.0602. NaN has no order for a clamp to use, so the dome sends it to the low
    // end explicitly.
    const Case cases[] = {
        {0, 1e-5f, 0.0602f},
        {-30, 1e-5f, 0.0602f},
        {90, 0.99999f, 69220.4f},
        {200, 0.99999f, 69220.4f},
        {std::nan(""), 1e-5f, 0.0602f},
        {-kInfinity, 1e-5f, 0.0602f},
        {kInfinity, 0.99999f, 69220.4f},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.altitude);
        const ColorDome& graded = read(domeNode({1, 1, 1, 1}, {0, 0, 1, 1}, row.altitude, 100));
        EXPECT_FLOAT_EQ(graded.altitudeFraction, row.fraction);
        // The tolerance is relative, since p spans six orders of magnitude across the rows.
        EXPECT_NEAR(graded.power, row.power, 1e-4 * row.power);
        float out[8];
        // At the high end the weight is (10/90)^69220, which underflows to 0; the result must be
        // the finite horizon colour.
        graded.radiance(out, set, atElevation(10));
        for (float value : out) EXPECT_TRUE(std::isfinite(value));
    }
    // A low altitude gives the zenith colour almost down to the horizon: c = (1/90)^p at 1 degree.
    const ColorDome& low = read(domeNode({1, 0, 0, 1}, {0, 0, 1, 1}, 0, 100));
    float out[8], horizon[8], zenith[8];
    low.radiance(out, set, atElevation(1));
    low.radiance(horizon, set, atElevation(0));
    low.radiance(zenith, set, atElevation(90));
    const float c = std::pow(1.0f / 90, low.power);
    // (1/90)^0.0602 is about 0.763, so one degree up is already three quarters zenith colour.
    EXPECT_GT(c, 0.75f);
    for (int j = 0; j < 8; ++j)
        EXPECT_NEAR(out[j], (1 - c) * horizon[j] + c * zenith[j], 1e-4f * (horizon[j] + zenith[j]))
            << j;
}

TEST_F(ColorDomeFixture, LowerHalfMirrorsUnlessHemispherical) {
    vessa_sdk::Node node = domeNode({1, 0.5, 0, 1}, {0, 0.5, 1, 1}, 45, 100);
    // Unit vectors that differ in the sign of z alone. The dome uses its absolute value, so the
    // two halves can be compared for exact equality.
    const float3 below(0, 0.99498744f, -0.1f), above(0, 0.99498744f, 0.1f);
    float up[8], down[8];
    read(node).radiance(up, set, above);
    dome.radiance(down, set, below);
    for (int j = 0; j < 8; ++j) EXPECT_EQ(down[j], up[j]) << j;
    EXPECT_GT(up[3], 0);
    // The dome keeps the flag it read at the last update, so the changed input takes effect
    // through the next read.
    node.input("hemispherical").setBool(true);
    read(node).radiance(down, set, below);
    for (float value : down) EXPECT_EQ(value, 0);
    // The flag blacks out directions with negative z; the upper half has to stay lit.
    dome.radiance(up, set, above);
    EXPECT_GT(up[3], 0);
}

// Luminances and colours come from scene files: whatever they hold, the dome is black or graded,
// never NaN.
TEST_F(ColorDomeFixture, UnusableValuesGiveBlackOrTheirEnds) {
    const double nan = std::nan("");
    struct Case {
        const char* name;
        math::Rgba horizon;
        double luminance, multiplier;
        bool black;
    };
    // In the "product past float" row, 1e30 times 1e30 is finite as a double but not as a float,
    // so the luminance becomes 0. A row with black false still has its values checked for being
    // finite.
    const Case cases[] = {
        {"luminance 0", {1, 1, 1, 1}, 0, 1, true},
        {"multiplier 0", {1, 1, 1, 1}, 100, 0, true},
        {"luminance NaN", {1, 1, 1, 1}, nan, 1, true},
        {"luminance infinite", {1, 1, 1, 1}, kInfinity, 1, true},
        {"multiplier NaN", {1, 1, 1, 1}, 100, nan, true},
        {"product past float", {1, 1, 1, 1}, 1e30, 1e30, true},
        {"colour NaN", {nan, nan, nan, 1}, 100, 1, true},
        {"colour infinite", {kInfinity, -kInfinity, 0, 1}, 100, 1, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The same colour at both ends makes the expectation independent of the grading: a black
        // row is black at each elevation.
        const ColorDome& graded =
            read(domeNode(row.horizon, row.horizon, 45, row.luminance, row.multiplier));
        float out[8];
        for (double elevation : {0.0, 30.0, 90.0}) {
            graded.radiance(out, set, atElevation(elevation));
            for (float value : out) {
                EXPECT_TRUE(std::isfinite(value));
                if (row.black) EXPECT_EQ(value, 0);
            }
        }
    }
    // An infinite component counts as 1, a NaN one as 0: the same dome as the finite colour.
    float fromInfinite[8], fromFinite[8];
    // At elevation 0 the zenith weight is 0, so the horizon colour alone is compared. Both nodes
    // reduce to (1, 0, 0.5) before any arithmetic, hence the exact comparison below.
    read(domeNode({kInfinity, nan, 0.5, 1}, {0, 0, 0, 1}, 45, 100))
        .radiance(fromInfinite, set, atElevation(0));
    read(domeNode({1, 0, 0.5, 1}, {0, 0, 0, 1}, 45, 100)).radiance(fromFinite, set, atElevation(0));
    for (int j = 0; j < 8; ++j) EXPECT_EQ(fromInfinite[j], fromFinite[j]) << j;
}

TEST_F(ColorDomeFixture, NodeOfAnotherTypeIsBlack) {
    // The type check fails, so the dome skips the node's inputs and keeps its defaults: altitude
    // 45, which gives V = 0.5, and luminance 0.
    const ColorDome& other = read(create("skyDome", "sky"));
    EXPECT_FLOAT_EQ(other.altitudeFraction, 0.5f);
    EXPECT_EQ(other.luminance, 0);
    EXPECT_FALSE(other.hemispherical);
    float out[8];
    other.radiance(out, set, atElevation(20));
    for (float value : out) EXPECT_EQ(value, 0);
    EXPECT_TRUE(other.isProcedural());
}

// Without test doubles, scenes get the library's colour domes, the fallback among them.
struct DefaultDomes : testing::EnvironmentSceneFixture {
    void SetUp() override {
        // Cleared before the base SetUp runs, so that it is already in effect there.
        withEnvironments = false;
        EnvironmentSceneFixture::SetUp();
    }
};

TEST_F(DefaultDomes, SceneWithoutEnvironmentRendersWithTheFallbackDome) {
    ASSERT_NE(dynamic_cast<ColorDome*>(scene->fallbackDome.get()), nullptr);
    // Before any setup, the four slots share the one fallback object, which is why pointers are
    // compared.
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(served(slot), scene->fallbackDome.get());
    EXPECT_NE(dynamic_cast<ColorDome*>(makeDefaultDome().get()), nullptr);
    // A null node names no environment, yet each slot must still serve a dome, and a black one.
    ASSERT_TRUE(setup(vessa_sdk::Node()));
    const WavelengthSet set = gridSet(0);
    for (int slot = 0; slot < 4; ++slot) {
        ASSERT_NE(dynamic_cast<ColorDome*>(served(slot)), nullptr) << slot;
        served(slot)->prepare(*scene);
        float out[8];
        EXPECT_EQ(served(slot)->radiance(out, set, float3(0, 0, 1)), Environment::kNoCell);
        for (float value : out) EXPECT_EQ(value, 0);
    }
    // A scene's own dome is read from its node.
    vessa_sdk::Node node = create("colorDome", "studio");
    // The multiplier is not set, so the 100 expected below also shows that its default leaves the
    // luminance unchanged.
    node.input("luminance").setReal(100);
    ASSERT_TRUE(setup(node));
    auto* studio = dynamic_cast<ColorDome*>(served(1));
    ASSERT_NE(studio, nullptr);
    // The dome stores the node it was read from, which tells this dome from a default one.
    EXPECT_EQ(studio->node, node);
    EXPECT_FLOAT_EQ(studio->luminance, 100);
}

}  // namespace
}  // namespace qm::vessa
