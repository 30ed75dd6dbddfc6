#include "core/lights/hosek_sky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "core/lights/color_dome.h"
#include "core/lights/hosek_model.h"
#include "core/lights/sky_model_data.h"
#include "core/sampling/colour_spaces.h"
#include "core/sampling/spectral_bases.h"
#include "core/testing/engine_scene_test_support.h"
#include "core/testing/environment_test_support.h"
#include "core/testing/light_scene_test_support.h"
#include "core/testing/oracle_test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa {
namespace {

constexpr double kSkyDegree = std::numbers::pi / 180;

// Eight grid bins from `first` with the colour-matching values the fading reads.
WavelengthSet colourSet(uint32 first) {
    WavelengthSet set = testing::gridSet(first);
    const SpectralTable table(SpectralTable::kCie1964);
    for (int j = 0; j < 8; ++j) {
        const math::Vec3f cmf = table.cmf[set.bin[j]];
        set.cmfX[j] = cmf.x;
        set.cmfY[j] = cmf.y;
        set.cmfZ[j] = cmf.z;
        set.emitWhite[j] = set.emitR[j] + set.emitG[j] + set.emitB[j];
    }
    return set;
}

float3 unit(double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    return float3(float(x / length), float(y / length), float(z / length));
}

struct Sky : testing::LightSceneFixture {
    HosekSky sky{embeddedSkyModel()};
    Scene scene;
    WavelengthSet set = colourSet(60);

    vessa_sdk::Node skyNode(const char* lowerDome = "none", double turbidity = 3) {
        vessa_sdk::Node node = create("skyDome", "sky");
        node.input("lowerDome").setString(lowerDome);
        node.input("turbidity").setReal(turbidity);
        return node;
    }
    // The sky read from `node`, its sun toward `toward` (as a bound sun would set it), prepared.
    HosekSky& prepared(const vessa_sdk::Node& node, float3 toward = unit(0, 0.6, 0.8)) {
        EXPECT_TRUE(sky.update(node));
        sky.sunDirection = toward;
        sky.sunCosZenith = std::max(toward.z, 0.0f);
        sky.sunMultiplier = 1.5f;
        sky.prepare(scene);
        return sky;
    }
    // The model's value at each wavelength for the view (theta, gamma) times `scale`.
    void model(float (&out)[8], double z, double cosGamma, double scale) const {
        const double theta = std::acos(z), gamma = std::acos(std::clamp(cosGamma, 0.0, 1.0));
        for (int j = 0; j < 8; ++j)
            out[j] =
                float(hosekSkyRadiance(sky.skyStates[set.bin[j]], theta, gamma, set.wavelength[j]) *
                      scale);
    }
};

TEST_F(Sky, UpdateClampsAndMendsItsInputs) {
    const double nan = std::nan("");
    struct Case {
        double turbidity;
        math::Rgba albedo;
        float expectedTurbidity;
        math::Vec3f expectedAlbedo;
    };
    const Case cases[] = {
        {2.5, {0.1, 0.4, 0.9, 1}, 2.5f, {0.1f, 0.4f, 0.9f}},
        {0, {5, 1, 0, 1}, 1, {1, 1, 0}},
        {50, {0.2, 0.2, 0.2, 1}, 10, {0.2f, 0.2f, 0.2f}},
        {nan, {nan, 0.5, nan, 1}, 3, {0.2f, 0.5f, 0.2f}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.turbidity);
        vessa_sdk::Node node = skyNode("none", row.turbidity);
        node.input("groundAlbedo").setRgba(row.albedo);
        prepared(node);
        EXPECT_EQ(sky.turbidity, row.expectedTurbidity);
        RegularSpectrum expected;
        ASSERT_TRUE(expected.init(kSpectralBins, kSpectralFirstNm, kSpectralLastNm));
        Spectrum64::fromRgbReflectance(expected, row.expectedAlbedo);
        ASSERT_EQ(sky.groundAlbedo.values.size(), 256u);
        for (uint32 i = 0; i < 256; i += 51) {
            EXPECT_EQ(sky.groundAlbedo.values[i], expected.values[i]) << i;
            EXPECT_EQ(sky.skyStates[i].albedo, expected.values[i]) << i;
            EXPECT_EQ(sky.skyStates[i].turbidity, double(row.expectedTurbidity));
            EXPECT_NEAR(sky.skyStates[i].elevation, std::asin(0.8), 1e-6);
        }
        float out[8];
        sky.radiance(out, set, unit(0.3, 0.2, 0.5));
        for (float value : out) EXPECT_TRUE(std::isfinite(value) && value > 0);
    }
    struct Mode {
        const char* text;
        uint32 mode;
    };
    for (const Mode& row : {Mode{"extend", HosekSky::kExtend}, Mode{"GROUND", HosekSky::kGround},
                            Mode{"Reflect", HosekSky::kReflect}, Mode{"none", HosekSky::kNone},
                            Mode{"sideways", HosekSky::kNone}, Mode{"", HosekSky::kNone}}) {
        EXPECT_TRUE(sky.update(skyNode(row.text)));
        EXPECT_EQ(sky.lowerDome, row.mode) << row.text;
    }
    // A node of another type keeps the defaults.
    EXPECT_TRUE(sky.update(create("colorDome", "dome")));
    EXPECT_EQ(sky.turbidity, 3);
    EXPECT_TRUE(sky.isProcedural());
}

TEST_F(Sky, RadianceIsTheModelsAtEachBin) {
    const HosekSky& lit = prepared(skyNode());
    float out[8], expected[8];
    const float3 view = unit(0.3, 0.5, 0.4);
    EXPECT_EQ(lit.radiance(out, set, view), Environment::kNoCell);
    model(expected, view.z, math::Vec3f::dot(view, lit.sunDirection), 1.5);
    for (int j = 0; j < 8; ++j) EXPECT_FLOAT_EQ(out[j], expected[j]) << j;
    EXPECT_GT(out[0], 0);
    // More than 90 degrees from the sun counts as 90 degrees.
    const float3 away = unit(0.1, -0.9, 0.3);
    ASSERT_LT(math::Vec3f::dot(away, lit.sunDirection), 0);
    lit.radiance(out, set, away);
    model(expected, away.z, 0, 1.5);
    for (int j = 0; j < 8; ++j) EXPECT_FLOAT_EQ(out[j], expected[j]) << j;
}

// Below 0.025 the lower dome decides: brightness and fading into a grey of the same luminance
// for "extend" and "ground", the mirror for "reflect", the sky as it is (or nothing) for "none".
TEST_F(Sky, LowerDomeRows) {
    struct Case {
        const char* mode;
        double z;
        double brightness;  // of the sky at z = 0.025 (0: no fading, the model at |z|)
        double kept;        // the fading's weight on the sky
        bool black;
    };
    const double d = 0.015;
    const Case cases[] = {
        {"extend", 0.01, (1 - d) * (1 - d), std::pow(1 - d, 4), false},
        {"ground", 0.01, 0.75 * (1 - d) * (1 - d) + 0.25, 0.75 * std::pow(1 - d, 4) + 0.25, false},
        {"extend", -0.5, std::pow(1 - 0.525, 2), std::pow(1 - 0.525, 4), false},
        {"none", 0.01, 0, 1, false},
        {"reflect", -0.5, 0, 1, false},
        {"none", -0.5, 0, 1, true},
        {"reflect", 0.01, 0, 1, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::string(row.mode) + " " + std::to_string(row.z));
        const HosekSky& lit = prepared(skyNode(row.mode));
        const double horizontal = std::sqrt(1 - row.z * row.z);
        const float3 view(0.6f * float(horizontal), 0.8f * float(horizontal), float(row.z));
        float out[8], expected[8];
        lit.radiance(out, set, view);
        if (row.black) {
            for (float value : out) EXPECT_EQ(value, 0);
            continue;
        }
        if (row.brightness == 0) {
            const double z = std::fabs(row.z);
            const math::Vec3f mirrored(view.x, view.y, float(z));
            model(expected, z, math::Vec3f::dot(mirrored, lit.sunDirection), 1.5);
        } else {
            const math::Vec3f lifted(view.x, view.y, 0.025f);
            model(expected, 0.025, math::Vec3f::dot(lifted, lit.sunDirection),
                  1.5 * row.brightness);
            math::Vec3f xyz(0, 0, 0);
            for (int j = 0; j < 8; ++j)
                xyz = xyz + math::Vec3f(set.cmfX[j], set.cmfY[j], set.cmfZ[j]) * expected[j];
            const math::Vec3f rgb = xyzToRgb(xyz);
            const double grey = 0.2126 * rgb.x + 0.7152 * rgb.y + 0.0722 * rgb.z;
            EXPECT_GT(grey, 0);
            for (int j = 0; j < 8; ++j)
                expected[j] =
                    float((1 - row.kept) * set.emitWhite[j] * grey + row.kept * expected[j]);
        }
        for (int j = 0; j < 8; ++j) EXPECT_NEAR(out[j], expected[j], 2e-6 * expected[j]) << j;
    }
}

// A sun 10 degrees down dims the sky and its disk by (1 + sin(-10 degrees))^32.
TEST_F(Sky, SunBelowTheHorizonDimsSkyAndDisk) {
    const float3 down = unit(std::cos(-10 * kSkyDegree), 0, std::sin(-10 * kSkyDegree));
    const double factor = std::pow(1 + double(down.z), 32);
    EXPECT_NEAR(factor, 0.0022, 0.0001);
    const HosekSky& dim = prepared(skyNode("extend"), down);
    EXPECT_EQ(dim.skyStates[0].elevation, 0);
    float out[8], expected[8];
    const float3 view = unit(0.5, 0.1, 0.6);
    dim.radiance(out, set, view);
    model(expected, view.z, math::Vec3f::dot(view, down), 1.5 * factor);
    for (int j = 0; j < 8; ++j) EXPECT_NEAR(out[j], expected[j], 1e-6 * expected[j]) << j;

    // The disk below the horizon is seen at the horizon through a lower dome. The direction's
    // dot with itself in single precision leaves gamma a little above 0, inside the disk.
    dim.skyRadiance(out, set, down, 2);
    const double gamma = std::acos(std::min(double(math::Vec3f::dot(down, down)), 1.0));
    hosekSunRadiance8(*embeddedSkyModel(), dim.skyStates, expected, set.wavelength, set.bin,
                      std::numbers::pi / 2 - std::acos(0.001), gamma);
    for (int j = 0; j < 8; ++j) EXPECT_NEAR(out[j], 2 * factor * expected[j], 1e-5 * out[j]) << j;
    EXPECT_GT(out[0], 0);
    prepared(skyNode("none"), down).skyRadiance(out, set, down, 2);
    for (float value : out) EXPECT_EQ(value, 0);
}

// Physical sanity of the whole chain at elevation 45 degrees, turbidity 3: numpy integrates the
// zenith's spectrum against colord's CIE 1931 y-bar. Clear skies at mid sun heights have zenith
// luminances of a few thousand cd/m2 (the daylight measurements the 2012 model was validated
// against); 2,000 to 12,000 keeps the order of magnitude without tying the test to one
// measurement. The zenith must be bluer (smaller x) than the sky near the horizon.
TEST(SkyPhysics, ZenithLuminanceAndColourOfAClearSky) {
    HosekState state;
    state.init(*embeddedSkyModel(), 45 * kSkyDegree, 3, 0.2, 1);
    qm::testing::TempFolder folder;
    const std::string path = folder / "zenith.bin";
    qm::testing::BinaryWriter out(path);
    // The horizon view 90 degrees round from the sun's azimuth, 85 degrees from the zenith.
    const double horizonGamma = std::acos(std::sin(45 * kSkyDegree) * std::cos(85 * kSkyDegree));
    for (double nm = 360; nm <= 720; nm += 5) {
        out.put(nm);
        out.put(hosekSkyRadiance(state, 0, 45 * kSkyDegree, nm));
        out.put(hosekSkyRadiance(state, 85 * kSkyDegree, horizonGamma, nm));
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(qm::testing::runOracle(VESSA_LIGHTS_TESTDATA, "sky_oracle.py",
                                     "zenith " + path + " 2000 12000"),
              0);
}

// Render threads share one prepared sky and ask it at once: each sees what one thread alone does.
using SkyConcurrency = Sky;

TEST_F(SkyConcurrency, RenderThreadsShareOnePreparedSky) {
    const HosekSky& shared = prepared(skyNode("extend"));
    constexpr int kDirections = 64;
    const auto look = [&](std::vector<float>& into) {
        into.clear();
        for (int i = 0; i < kDirections; ++i) {
            const float z = -0.2f + 1.2f * float(i) / kDirections;
            const float r = std::sqrt(std::max(0.0f, 1 - z * z));
            const float3 d(r * std::cos(0.37f * i), r * std::sin(0.37f * i), z);
            float out[8];
            shared.radiance(out, set, d);
            into.insert(into.end(), std::begin(out), std::end(out));
            shared.skyRadiance(out, set, d, 1);
            into.insert(into.end(), std::begin(out), std::end(out));
        }
    };
    std::vector<float> alone;
    look(alone);
    std::vector<std::vector<float>> seen(4);
    std::vector<std::thread> threads;
    for (std::vector<float>& into : seen) threads.emplace_back([&look, &into] { look(into); });
    for (std::thread& thread : threads) thread.join();
    for (const std::vector<float>& values : seen) EXPECT_EQ(values, alone);
}

// A damaged table refuses every sky with one error, as a missing class does; colour domes still
// serve.
struct DamagedSky : testing::EnvironmentSceneFixture {
    std::unique_ptr<ScopedEnvironmentMaker> damaged;
    void SetUp() override {
        withEnvironments = false;
        damaged = std::make_unique<ScopedEnvironmentMaker>(
            EnvironmentClass::HosekSky,
            hosekSkyMaker([]() -> const SkyModelData* { return nullptr; }));
        EnvironmentSceneFixture::SetUp();
    }
    void TearDown() override {
        EnvironmentSceneFixture::TearDown();
        damaged.reset();
    }
};

TEST_F(DamagedSky, RefusesEverySkyWithOneError) {
    const vessa_sdk::Node sky = solar("skyDome", "clear");
    bool result = true;
    const std::string logged = logOf([&] { result = setup(sky); });
    EXPECT_FALSE(result);
    const std::string message = "Cannot set up sky 'clear': the sky model data is damaged.";
    const size_t at = logged.find(message);
    ASSERT_NE(at, std::string::npos) << logged;
    EXPECT_EQ(logged.find(message, at + 1), std::string::npos) << logged;
    EXPECT_EQ(logged.find("not available"), std::string::npos) << logged;

    ASSERT_TRUE(setup(create("colorDome", "studio")));
    EXPECT_NE(dynamic_cast<ColorDome*>(served(0)), nullptr);
}

}  // namespace
}  // namespace qm::vessa
