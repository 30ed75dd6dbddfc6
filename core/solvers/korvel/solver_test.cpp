#include "core/solvers/korvel/solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "core/testing/korvel_test_support.h"
#include "core/testing/thread_activity_test_support.h"
#include "corelib/dev_switches.h"
#include "sdk/api/input_handle.h"
#include "sdk/testing/render_scene_test_support.h"

namespace qm::vessa::korvel::cpu {
namespace {

using vessa::testing::KorvelOwner;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// A solver of the scene's beauty pass, owned as the engine's adapter owns it.
struct SolverFixture : vessa_sdk::testing::RenderSceneFixture {
    std::unique_ptr<KorvelOwner> owner;

    Solver& solver(bool interactive = false) {
        owner = std::make_unique<KorvelOwner>(interactive, settings, beauty);
        return *owner->solver;
    }
};

TEST_F(SolverFixture, BuildingReadsNothingAndStartsNoThread) {
    const uint64 threadsBefore = vessa::testing::otherThreads().size();
    Solver& s = solver();
    EXPECT_EQ(s.owner, owner.get());
    EXPECT_EQ(s.renderThreads.workerCount(), 0u);
    EXPECT_EQ(vessa::testing::otherThreads().size(), threadsBefore);
    EXPECT_FALSE(s.initialised);
    EXPECT_EQ(s.glossyClamp, 25.0f);
    EXPECT_EQ(s.gpuPreference, 2);
    EXPECT_EQ(s.bounces.diffuse, 0);
    EXPECT_EQ(s.profile.size(), 38u);
    EXPECT_TRUE(s.wavelengths.empty());
    EXPECT_EQ(s.wavelengthFactors[7], 1.0f);
    owner.reset();
    EXPECT_EQ(vessa::testing::otherThreads().size(), threadsBefore);
}

// The pass's defaults as the built-in definitions give them.
TEST_F(SolverFixture, DefaultsOfThePassAndSettings) {
    Solver& s = solver();
    s.readSettings();
    for (uint8 limit : {s.bounces.diffuse, s.bounces.glossy, s.bounces.refraction,
                        s.bounces.scattering, s.bounces.volumetric})
        EXPECT_EQ(limit, 250);
    EXPECT_NEAR(s.glossyClamp, 32.95f, 0.01f);
    EXPECT_EQ(s.causticSharpness, 0.0f);
    EXPECT_FALSE(s.rasterPreview);
    EXPECT_TRUE(s.alphaMode == "disabled");
    EXPECT_EQ(s.previewMode, 0u);
    EXPECT_EQ(s.gpuPreference, 0);
    EXPECT_EQ(s.targetNoise(), 6);
    EXPECT_FALSE(s.denoiseFlag(true));  // "never"
}

TEST_F(SolverFixture, BounceLimitsAreClampedIntoOneByte) {
    const struct {
        int64 value;
        uint8 stored;
    } cases[] = {{-1, 250}, {-5, 0}, {300, 250}, {7, 7}, {0, 0}, {INT64_MAX, 250}, {INT64_MIN, 0}};
    const char* const inputs[] = {"bouncesDiffuse", "bouncesGlossy", "bouncesRefraction",
                                  "bouncesScattering", "bouncesVolumetric"};
    Solver& s = solver();
    for (const auto& c : cases) {
        for (const char* input : inputs) ASSERT_TRUE(beauty.input(input).setInt(c.value));
        s.readSettings();
        for (uint8 limit : {s.bounces.diffuse, s.bounces.glossy, s.bounces.refraction,
                            s.bounces.scattering, s.bounces.volumetric})
            EXPECT_EQ(limit, c.stored) << c.value;
    }
    // Each input lands in its own limit.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(beauty.input(inputs[i]).setInt(10 + i));
    s.readSettings();
    EXPECT_EQ(s.bounces.diffuse, 10);
    EXPECT_EQ(s.bounces.glossy, 11);
    EXPECT_EQ(s.bounces.refraction, 12);
    EXPECT_EQ(s.bounces.scattering, 13);
    EXPECT_EQ(s.bounces.volumetric, 14);
}

TEST_F(SolverFixture, GlossyClampAndCausticSharpnessFromPercent) {
    const struct {
        double clampPercent;
        float clamp;
        double sharpnessPercent;
        float sharpness;
    } cases[] = {
        {0, 1e24f, 0, 0},
        {100, 1.0f, 100, 0.9f},
        {-3, 1e24f, -50, 0},
        {150, 1.0f, 400, 0.9f},
        {50, 1.585f * 1.585f * 1.585f * 1.585f + 1, 50, 0.45f},
        {kNan, 1e24f, kNan, 0},  // not numbers: no clamp, no sharpness
    };
    Solver& s = solver();
    for (const auto& c : cases) {
        ASSERT_TRUE(beauty.input("clampGlossyInd").setReal(c.clampPercent));
        ASSERT_TRUE(beauty.input("causticSharpness").setReal(c.sharpnessPercent));
        s.readSettings();
        EXPECT_NEAR(s.glossyClamp, c.clamp, c.clamp * 1e-5f) << c.clampPercent;
        EXPECT_NEAR(s.causticSharpness, c.sharpness, 1e-6f) << c.sharpnessPercent;
    }
    ASSERT_TRUE(beauty.input("clampGlossyInd").setReal(25));
    s.readSettings();
    EXPECT_NEAR(s.glossyClamp, std::pow(3.17 - 0.0317 * 25, 4) + 1, 1e-4);
}

TEST_F(SolverFixture, TargetNoiseIsClampedAndFixedInIpr) {
    const struct {
        int64 value;
        int32 target;
    } cases[] = {{0, 0}, {1, 1}, {6, 6}, {10, 10}, {15, 10}, {-4, 0}, {INT64_MAX, 10}};
    Solver& s = solver();
    for (const auto& c : cases) {
        ASSERT_TRUE(beauty.input("targetNoise").setInt(c.value));
        EXPECT_EQ(s.targetNoise(), c.target) << c.value;
    }
    EXPECT_EQ(solver(true).targetNoise(), 8);
}

TEST_F(SolverFixture, DenoiseFlagFollowsThePassOrTheIprSetting) {
    const struct {
        const char* mode;
        bool withFalse, withTrue;
    } cases[] = {{"never", false, false},
                 {"atEachUpdate", true, true},
                 {"ATEACHUPDATE", true, true},
                 {"atEnd", false, true},
                 {"Never", false, false}};
    Solver& s = solver();
    for (const auto& c : cases) {
        ASSERT_TRUE(beauty.input("denoiseImage").setString(c.mode));
        EXPECT_EQ(s.denoiseFlag(false), c.withFalse) << c.mode;
        EXPECT_EQ(s.denoiseFlag(true), c.withTrue) << c.mode;
    }
    Solver& interactive = solver(true);
    EXPECT_FALSE(interactive.denoiseFlag(true));
    ASSERT_TRUE(settings.input("iprDenoise").setBool(true));
    EXPECT_TRUE(interactive.denoiseFlag(false));
}

TEST_F(SolverFixture, OtherSettingsOfThePassAndTheScene) {
    ASSERT_TRUE(beauty.input("devRaster").setBool(true));
    ASSERT_TRUE(beauty.input("alpha").setString("embedded"));
    ASSERT_TRUE(settings.input("iprPreview").setString("on"));
    ASSERT_TRUE(settings.input("useGpu").setBool(false));
    Solver& s = solver();
    s.readSettings();
    EXPECT_TRUE(s.rasterPreview);
    EXPECT_TRUE(s.alphaMode == "embedded");
    EXPECT_EQ(s.previewMode, 4u);
    EXPECT_EQ(s.gpuPreference, 1);
}

TEST(SolverRoulette, SurvivalProbabilityByDepthThroughputAndHint) {
    const struct {
        float throughput;
        float hint, scale;
        uint8 depth;
        float survival;
    } cases[] = {
        {0.0f, 0, 1, 3, 1},                                 // short paths always go on
        {0.5f, 0, 1, 4, 0.5f},     {0.2f, 0, 1, 4, 0.49f},  // the floor
        {0.2f, 1.0f, 1, 4, 1},                              // a strong hint: t = 1
        {0.2f, 0.83f, 1, 4, 0.6f},                          // t = 0.5: halfway to 1
        {1.5f, 0, 1, 9, 1},        {1e-10f, 0, 1, 9, 0},
        {0.5f, -1, 1, 9, 1},       {0.9f, 0, 2, 5, 0.99f},  // the cap below depth 8
        {0.9f, 0, 2, 8, 0.95f},    {0.5f, 0, 0.5f, 12, 0.25f},
        {0.3f, NAN, 1, 4, 0.49f},  // a hint that is no number: none
    };
    for (const auto& c : cases) {
        float throughput[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        throughput[5] = c.throughput;  // the largest of the eight counts
        EXPECT_NEAR(Solver::survivalProbability(throughput, c.hint, c.scale, c.depth), c.survival,
                    1e-6f)
            << c.throughput << " " << c.hint << " " << int(c.depth);
    }
    const float uniform[8] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(Solver::survivalProbability(uniform, 0, 1, 4), 0.5f);
    // Components that are not numbers take no part.
    const float broken[8] = {NAN, 0.3f, NAN, 0, 0, 0, 0, 0};
    EXPECT_EQ(Solver::survivalProbability(broken, 0, 1, 4), 0.49f);
}

// The power heuristic with exponent 2, computed here from its definition.
float powerHeuristic(float mine, float other) {
    return mine * mine / (mine * mine + other * other);
}

TEST(SolverMis, WeightsAreThePowerHeuristic) {
    PathVertex solidAngle;
    solidAngle.pdf = 0.8f;
    EXPECT_FLOAT_EQ(Solver::lightMisWeight(solidAngle, 0.5f, 3.0f), powerHeuristic(0.8f, 1.5f));
    EXPECT_FLOAT_EQ(Solver::bsdfMisWeight(solidAngle, 1.5f, {}, {0, 0, 1}, {0, 0, 1}),
                    powerHeuristic(1.5f, 0.8f));
    // Both strategies of one sample weigh 1 together.
    EXPECT_FLOAT_EQ(Solver::lightMisWeight(solidAngle, 1.5f, 1.0f) +
                        Solver::bsdfMisWeight(solidAngle, 1.5f, {}, {0, 0, 1}, {0, 0, 1}),
                    1.0f);

    // Per unit area: the light side converts the BSDF's density by the geometric term, the BSDF
    // side by the cosine at the light over the squared distance.
    PathVertex area;
    area.flags = PathVertex::kAreaDensity;
    area.pdf = 0.25f;
    area.geometricTerm = 0.1f;
    area.target = {0, 0, 0};
    EXPECT_FLOAT_EQ(Solver::lightMisWeight(area, 2.0f, 1.0f), powerHeuristic(0.25f, 0.2f));
    const float3 lightPoint(0, 0, 2), direction(0, 0.6f, 0.8f), lightNormal(0, 0, -1);
    EXPECT_FLOAT_EQ(Solver::bsdfMisWeight(area, 1.0f, lightPoint, direction, lightNormal),
                    powerHeuristic(0.8f / 4.0f, 0.25f));

    // Densities too small to weigh: the light keeps its sample, the BSDF gets nothing.
    PathVertex none;
    EXPECT_EQ(Solver::lightMisWeight(none, 0, 0), 1.0f);
    EXPECT_EQ(Solver::bsdfMisWeight(none, 0, {}, {0, 0, 1}, {0, 0, 1}), 0.0f);
    // A BSDF sample that reaches the light where it started has no bound on its area density.
    EXPECT_EQ(Solver::bsdfMisWeight(area, 1.0f, {0, 0, 0}, direction, lightNormal), 1.0f);
}

TEST_F(SolverFixture, StatisticsSayNothingOutsideDeveloperMode) {
    ASSERT_FALSE(isDevMode());
    Solver& s = solver();
    s.statistics.rays = 1048576;
    EXPECT_EQ(logOf([&] { s.logStatistics(); }), "");
}

TEST_F(SolverFixture, StatisticsResetAllButTheSpareCounter) {
    Solver& s = solver();
    s.statistics.rays = 3;
    s.statistics.misses = 4;
    s.statistics.spare = 5;
    s.statistics.refusedMediumEntries = 6;
    s.statistics.reset();
    EXPECT_EQ(s.statistics.rays.load() + s.statistics.misses.load() +
                  s.statistics.refusedMediumEntries.load(),
              0u);
    EXPECT_EQ(s.statistics.spare.load(), 5u);
}

// The path stages are in the build, so a render gets past them to what it lacks here, a camera:
// refused in the log and to the observers, the owner failed and ended, no thread started, the
// settings read.
TEST_F(SolverFixture, ARenderWithoutACameraIsRefusedClearly) {
    ASSERT_NE(korvelStageLoop(), nullptr);
    Solver& s = solver();
    vessa::testing::RecordingObserver observer;
    owner->observers.subscribe(&observer);
    ASSERT_TRUE(beauty.input("bouncesGlossy").setInt(3));
    const uint64 threadsBefore = vessa::testing::otherThreads().size();
    const std::string log = logOf([&] { owner->start(); });
    EXPECT_EQ(log.find("path stages are not available"), std::string::npos) << log;
    EXPECT_NE(log.find("Cannot render pass '" + std::string(beauty.name().buf()) +
                       "': the camera has no view."),
              std::string::npos)
        << log;
    EXPECT_EQ(vessa::testing::otherThreads().size(), threadsBefore);
    EXPECT_TRUE(owner->failed);
    EXPECT_TRUE(owner->ended);
    EXPECT_EQ(observer.count("error " + std::string(beauty.name().buf())), 1u);
    EXPECT_EQ(s.bounces.glossy, 3);
    EXPECT_EQ(s.renderThreads.workerCount(), 0u);
    owner->observers.unsubscribe(&observer);
}

TEST_F(SolverFixture, ARenderWithoutOwnerIsRefused) {
    const auto lone = std::make_unique<Solver>(false, settings, beauty);
    const std::string log = logOf([&] { lone->render(); });
    EXPECT_NE(log.find("the main solver has no owner"), std::string::npos) << log;
}

// The hooks build nothing unless the solver wants the image denoised; then they build the
// guides from the sample image's sums, or, without sums to build them from, say so and leave the
// image undenoised.
TEST_F(SolverFixture, SampleImageHooksDenoiseOnlyWhenTheSolverSaysSo) {
    Solver& s = solver();
    const auto both = [&](bool expected) {
        return logOf([&] {
            EXPECT_EQ(s.sampleImage.buildDenoiseAux(), expected);
            EXPECT_EQ(s.sampleImage.buildDenoiseAux2x(), expected);
        });
    };
    EXPECT_EQ(both(false), "");
    s.denoise = true;
    const std::string log = both(false);
    EXPECT_NE(log.find("the denoiser's guides need albedo and normal sums"), std::string::npos)
        << log;
    ASSERT_TRUE(s.sampleImage.allocate({3, 2}, "", nullptr, nullptr, nullptr));
    ASSERT_TRUE(s.sampleImage.sampleCounts.resize({3, 2}));
    s.sampleImage.clear();
    s.sampleImage.sampleCounts.at(1, 1) = 1;
    s.sampleImage.albedoSums.at(2, 2) = {half(2.0f), half(1.0f), half(0.5f)};
    EXPECT_EQ(both(true), "");
    // Pixel (1, 1) at 1x has a quarter of its one sub-pixel's sum; sub-pixel (2, 2) at 2x all.
    EXPECT_FLOAT_EQ(s.sampleImage.auxAlbedo.at(2, 2).x, 1.0f);
    EXPECT_FLOAT_EQ(s.sampleImage.auxAlbedo.at(2, 2).z, 0.5f);
    s.sampleImage.buildDenoiseAux();
    EXPECT_FLOAT_EQ(s.sampleImage.auxAlbedo.data[1 + 1 * 3].x, 0.5f);
    EXPECT_FLOAT_EQ(s.sampleImage.auxAlbedo.data[1 + 1 * 3].z, 0.125f);
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
