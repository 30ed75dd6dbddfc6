#include "core/lights/hosek_model.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/lights/sky_model_data.h"
#include "core/testing/oracle_test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa {
namespace {

constexpr double kModelDegree = std::numbers::pi / 180;

const SkyModelData& model() {
    const SkyModelData* data = embeddedSkyModel();
    EXPECT_NE(data, nullptr);
    static const SkyModelData empty;
    return data ? *data : empty;
}

HosekState stateOf(double elevation, double turbidity, double albedo, double sizeRatio = 1) {
    HosekState state;
    state.init(model(), elevation, turbidity, albedo, sizeRatio);
    return state;
}

// Every bin with the same state, as the colour domes hold them.
std::unique_ptr<std::array<HosekState, 256>> uniformStates(const HosekState& state) {
    auto states = std::make_unique<std::array<HosekState, 256>>();
    states->fill(state);
    return states;
}

// The sun's radiance at one wavelength, through the eight-wavelength call.
float sunAt(const std::array<HosekState, 256>& states, double wavelength, double elevation,
            double gamma) {
    float out[8];
    const float wavelengths[8] = {float(wavelength), 500, 500, 500, 500, 500, 500, 500};
    const uint32 bins[8] = {};
    hosekSunRadiance8(model(), states, out, wavelengths, bins, elevation, gamma);
    return out[0];
}

// Sky and sun over a grid of view, wavelength, turbidity, albedo and sun elevation against numpy's
// transcription of the published formulas over the committed table; the C++ keeps doubles, the
// sun's float result rounds at 6e-8, so 1e-6 leaves room for nothing but rounding.
TEST(HosekModel, MatchesThePublishedFormulas) {
    qm::testing::TempFolder folder;
    const std::string path = folder / "model.bin";
    qm::testing::BinaryWriter out(path);
    const double thetas[] = {0, 30, 60, 85, 89.5};
    const double gammas[] = {0, 10, 45, 90, 150};
    const double wavelengths[] = {320, 340, 400, 555.5, 700, 719, 720, 725};
    const double turbidities[] = {1, 2.5, 10};
    const double albedos[] = {0, 0.3, 1};
    const double elevations[] = {0, 1, 5, 20, 45, 70, 90};
    const double sunGammas[] = {0, 0.002, 0.0045};
    for (double turbidity : turbidities)
        for (double albedo : albedos)
            for (double elevation : elevations) {
                const HosekState state = stateOf(elevation * kModelDegree, turbidity, albedo);
                const auto states = uniformStates(state);
                const auto put = [&](double kind, double theta, double gamma, double wavelength,
                                     double value) {
                    for (double v : {kind, theta, gamma, wavelength, turbidity, albedo,
                                     elevation * kModelDegree, value})
                        out.put(v);
                };
                for (double wavelength : wavelengths) {
                    for (double theta : thetas)
                        for (double gamma : gammas)
                            put(0, theta * kModelDegree, gamma * kModelDegree, wavelength,
                                hosekSkyRadiance(state, theta * kModelDegree, gamma * kModelDegree,
                                                 wavelength));
                    if (albedo == 0)
                        for (double gamma : sunGammas)
                            put(1, 0, gamma, wavelength,
                                sunAt(*states, wavelength, elevation * kModelDegree, gamma));
                }
            }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(qm::testing::runOracle(
                  VESSA_LIGHTS_TESTDATA, "sky_oracle.py",
                  "model " VESSA_LIGHTS_TESTDATA "/../data/sky_model_table.bin " + path),
              0);
}

// At the zenith the Bernstein curve is its last control point, at the horizon its first: the
// blend over turbidity and albedo then shows which rows it took.
TEST(HosekModel, TurbidityAndAlbedoRows) {
    struct Case {
        double turbidity, albedo, elevation;
        int point;                     // the one control point weighted 1
        double lowWeight, highWeight;  // of turbidity int(T) and int(T) + 1
        int lowRow;                    // turbidity index of int(T)
        double albedoWeight;           // of albedo end 1
    };
    const Case cases[] = {
        {10, 0, 90, 5, 1, 0, 9, 0},  // turbidity 10 alone
        {1, 0, 90, 5, 1, 0, 0, 0},   // turbidity 1 weights 2 by 0
        {9.5, 1, 0, 0, 0.5, 0.5, 8, 1},
        {2.25, 0.5, 0, 0, 0.75, 0.25, 1, 0.5},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::to_string(row.turbidity) + " " + std::to_string(row.albedo));
        const HosekState state = stateOf(row.elevation * kModelDegree, row.turbidity, row.albedo);
        for (int c = 0; c < 11; ++c) {
            const auto at = [&](const double* data, int stride, int end, int turbidity, int p) {
                return data[((end * 10 + turbidity) * 6 + row.point) * stride + p];
            };
            const auto expected = [&](const double* data, int stride, int p) {
                double value = 0;
                for (int end = 0; end < 2; ++end) {
                    const double weight = end == 0 ? 1 - row.albedoWeight : row.albedoWeight;
                    double blend = row.lowWeight * at(data, stride, end, row.lowRow, p);
                    if (row.highWeight > 0)
                        blend += row.highWeight * at(data, stride, end, row.lowRow + 1, p);
                    value += weight * blend;
                }
                return value;
            };
            for (int p = 0; p < 9; ++p)
                EXPECT_NEAR(state.configs[c][p], expected(model().config(c), 9, p),
                            1e-12 * std::fabs(expected(model().config(c), 9, p)) + 1e-15);
            EXPECT_NEAR(state.radiances[c], expected(model().radiance(c), 1, 0),
                        1e-12 * std::fabs(expected(model().radiance(c), 1, 0)));
        }
    }
}

// A channel the blend must not read is poisoned: the value stays what it was.
TEST(HosekModel, ChannelsAtTheEndsOfTheRange) {
    const HosekState state = stateOf(30 * kModelDegree, 3, 0.2);
    const double theta = 40 * kModelDegree, gamma = 30 * kModelDegree;
    HosekState poisoned = state;
    poisoned.radiances[9] = 1e30;
    const double at720 = hosekSkyRadiance(state, theta, gamma, 720);
    EXPECT_GT(at720, 0);
    EXPECT_EQ(hosekSkyRadiance(poisoned, theta, gamma, 720), at720);
    // Past the last channel the value fades toward 760 nm.
    EXPECT_NEAR(hosekSkyRadiance(state, theta, gamma, 740), 0.5 * at720, 1e-12 * at720);
    for (double outside : {319.0, 760.0, 1000.0, -5.0, std::nan("")})
        EXPECT_EQ(hosekSkyRadiance(state, theta, gamma, outside), 0) << outside;

    // The sun at 720 nm takes channel 10 with weight 1 and channel 9 with weight 0.
    const auto states = uniformStates(state);
    const double elevation = 30 * kModelDegree;
    const float sun720 = sunAt(*states, 720, elevation, 0);
    EXPECT_GT(sun720, 0);
    EXPECT_EQ(sunAt(*states, 725, elevation, 0), sun720);
    HosekState scaled = state;
    scaled.sunCorrection[9] = 1e30f;
    scaled.sunCorrection[10] = 2;
    EXPECT_FLOAT_EQ(sunAt(*uniformStates(scaled), 720, elevation, 0), 2 * sun720);
}

// The sun's state is read per bin: each wavelength takes the turbidity of its own.
TEST(HosekModel, SunReadsTheStateOfEachBin) {
    auto states = uniformStates(stateOf(20 * kModelDegree, 2, 0.2));
    (*states)[7] = stateOf(20 * kModelDegree, 9, 0.2);
    float out[8];
    const float wavelengths[8] = {550, 550, 550, 550, 550, 550, 550, 550};
    const uint32 bins[8] = {0, 7, 0, 0, 0, 0, 0, 7};
    hosekSunRadiance8(model(), *states, out, wavelengths, bins, 20 * kModelDegree, 0);
    EXPECT_EQ(out[0], out[2]);
    EXPECT_EQ(out[1], out[7]);
    // Haze dims the direct sun.
    EXPECT_LT(out[1], 0.8f * out[0]);
}

}  // namespace
}  // namespace qm::vessa
