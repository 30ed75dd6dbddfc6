// The camera response: model names, the irradiance axis, the lookup on curve tables that the
// test installs (this build holds none) and what is left of the operator without curves.
#include "core/image/camera_response.h"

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

constexpr uint32 kSamples = CameraResponseFunctions::kSamples;

// Rising curves from 0 to 1 of three shapes, one per channel.
struct CurveTables {
    std::vector<float> red, green, blue;
    CurveTables() : red(kSamples), green(kSamples), blue(kSamples) {
        for (uint32 i = 0; i < kSamples; ++i) {
            const double x = double(i) / 1023;
            red[i] = float(std::sqrt(x));
            green[i] = float(x * x);
            blue[i] = float(std::sin(x * M_PI / 2));
        }
    }
};

TEST(CameraResponse, NinetyModelsAndTheSharedIrradianceAxis) {
    const auto models = cameraResponseModels();
    ASSERT_EQ(models.size(), 90u);
    EXPECT_STREQ(models.front(), "ADVANTIX_100CD");
    EXPECT_STREQ(models[58], "KODACHROME_64CD");
    EXPECT_STREQ(models.back(), "SONY_DXC_9000");
    const CameraResponseFunctions response;
    EXPECT_EQ(response.model(), "KODACHROME_64CD");
    EXPECT_EQ(response.exposureBias, 100);
    EXPECT_EQ(response.burn, 1);
    EXPECT_FALSE(response.hasCurves());
    const float* axis = response.irradiance();
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis[0], 0);
    EXPECT_EQ(axis[1], 1.0f / 1023);
    EXPECT_EQ(axis[512], 512.0f / 1023);
    EXPECT_EQ(axis[1023], 1);
}

// On its samples a channel takes the curve's value; between two it is interpolated linearly.
TEST(CameraResponse, LookupAndInterpolation) {
    const CurveTables tables;
    CameraResponseFunctions response;
    response.setCurveTables(tables.red.data(), tables.green.data(), tables.blue.data());
    response.exposureBias = 1;
    const float between = (256.0f + 0.25f) / 1023;
    const float expectedBetween = 0.75f * tables.red[256] + 0.25f * tables.red[257];
    const struct {
        float3 rgb, expected;
    } rows[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{1, 1, 1}, {1, 1, 1}},
        {{512.0f / 1023, 100.0f / 1023, 1000.0f / 1023},
         {tables.red[512], tables.green[100], tables.blue[1000]}},
        {{between, 0, 0}, {expectedBetween, 0, 0}},
        {{-0.2f, 0.5f, 0}, {0, 0.25f, 0}},
    };
    for (const auto& row : rows) {
        const float3 mapped = xyzToRgb(response.apply(rgbToXyz(row.rgb)));
        EXPECT_NEAR(mapped.x, row.expected.x, 2e-5f) << row.rgb.x;
        EXPECT_NEAR(mapped.y, row.expected.y, 2e-5f) << row.rgb.y;
        EXPECT_NEAR(mapped.z, row.expected.z, 2e-5f) << row.rgb.z;
    }
}

// A colour above 1 is divided by its largest channel m, looked up and, with burn 1, multiplied
// by m again: on identity curves it comes back as it went in; with burn 0 it keeps the clipped
// colour. Without curves the operator does only that.
TEST(CameraResponse, AboveOneIsNormalisedAndRestoredByBurn) {
    std::vector<float> identity(kSamples);
    for (uint32 i = 0; i < kSamples; ++i) identity[i] = float(i) / 1023;
    const float3 bright(2, 1, 0.5f);
    for (bool curves : {true, false}) {
        SCOPED_TRACE(curves ? "identity curves" : "no curves");
        CameraResponseFunctions response;
        if (curves) response.setCurveTables(identity.data(), identity.data(), identity.data());
        response.exposureBias = 1;
        response.burn = 1;
        float3 mapped = xyzToRgb(response.apply(rgbToXyz(bright)));
        EXPECT_NEAR(mapped.x, 2, 1e-4f);
        EXPECT_NEAR(mapped.y, 1, 1e-4f);
        EXPECT_NEAR(mapped.z, 0.5f, 1e-4f);
        response.burn = 0;
        mapped = xyzToRgb(response.apply(rgbToXyz(bright)));
        EXPECT_NEAR(mapped.x, 1, 1e-4f);
        EXPECT_NEAR(mapped.y, 0.5f, 1e-4f);
        EXPECT_NEAR(mapped.z, 0.25f, 1e-4f);
    }
}

TEST(CameraResponse, MatchesTheFormulaWithAndWithoutCurves) {
    TempFolder folder;
    TonemapRecords records(folder / "response.bin");
    const CurveTables tables;
    records.putCurves(tables.red.data(), tables.green.data(), tables.blue.data());
    for (bool curves : {true, false}) {
        CameraResponseFunctions response;
        if (curves)
            response.setCurveTables(tables.red.data(), tables.green.data(), tables.blue.data());
        for (float bias : {1.0f, 100.0f})
            for (float burn : {0.0f, 0.75f, 1.0f}) {
                response.exposureBias = bias;
                response.burn = burn;
                for (const float3& rgb : probeColours()) {
                    const float3 xyz = rgbToXyz(rgb);
                    records.put(OracleOperator::cameraResponse, {bias, burn, curves ? 1.0f : 0.0f},
                                xyz, response.apply(xyz));
                }
            }
    }
    ASSERT_TRUE(records.close());
    EXPECT_EQ(testing::tonemapOracle(folder / "response.bin"), 0);
}

}  // namespace
}  // namespace qm::vessa
