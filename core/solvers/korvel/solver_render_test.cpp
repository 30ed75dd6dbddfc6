// Whole renders of the main solver under the tests' scripted stage loop, owned by the tests'
// per-pass solver with an observer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/image/tonemapping.h"
#include "core/solvers/korvel/solver.h"
#include "core/testing/korvel_test_support.h"
#include "core/testing/scripted_stage_loop_test_support.h"
#include "core/testing/watchdog_test_support.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa::korvel::cpu {
namespace {

using vessa::testing::g_script;
using vessa::testing::scriptedStageLoop;
using vessa::testing::StageScript;

struct LoopFixture : vessa::testing::KorvelSolverFixture {
    StageLoop installedLoop = nullptr;
    StageScript script;
    vessa::testing::CameraDouble camera;
    Reinhard linear;
    vessa::testing::RecordingObserver observer;
    vessa::testing::ContextDouble context;

    void SetUp() override {
        KorvelSolverFixture::SetUp();
        g_script = &script;
        installedLoop = korvelStageLoop();
        setKorvelStageLoop(&scriptedStageLoop);
        linear.burn = 1;
        camera.activeTonemapper = &linear;
        camera.setSize(64, 48);
        beauty.input("saveImage") = 0;
        settings.input("threads") = 3;
        context.scene = scene;
        context.camera = &camera;
        makeOwner();
    }
    void TearDown() override {
        owner.reset();                      // the render threads end before the script goes
        setKorvelStageLoop(installedLoop);  // the build's own loop, for the next tests
        g_script = nullptr;
    }
    Solver& makeOwner(bool interactive = false) {
        Solver& s = solver(interactive);
        s.clock = vessa::testing::testClock;
        owner->observers.subscribe(&observer);
        return s;
    }
    Solver& s() { return *owner->solver; }
    // On a thread of its own, as the engine's adapter runs it: the render lowers its thread's
    // priority and flushes its denormals.
    void render() {
        owner->markRunning();
        std::thread solverThread([this] { owner->run(&context, 0); });
        solverThread.join();
    }
    uint64 images() const { return observer.count("image " + std::string(beauty.name().buf())); }
    uint64 saves() const {
        return static_cast<vessa::testing::VsiDouble&>(*owner->vsi).recorded("write").size();
    }
    bool progressSent(float value) const {
        for (const vessa_sdk::Progress& p : observer.progressSeen())
            if (p.progress() == double(value)) return true;
        return false;
    }
};

using KorvelLoopConcurrency = LoopFixture;

TEST_F(KorvelLoopConcurrency, TheSampleTargetEndsTheRenderWithOneFinalImageAndSave) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(60));
    beauty.input("samplesLimit") = 0.005;  // 5 samples per pixel
    render();
    EXPECT_EQ(s().sampleTarget, 5u);
    EXPECT_EQ(s().adaptiveSampler.noise.maxSamples, 5u);
    EXPECT_EQ(s().production.state, ProductionState::kNavigationSampling);
    EXPECT_EQ(s().production.samplesPerPixel, 5u);
    // Six navigation iterations (the first starts the threads), then five of sampling.
    EXPECT_EQ(script.iterations.load(), 11u);
    EXPECT_EQ(saves(), 1u);
    EXPECT_TRUE(progressSent(2.0f));
    EXPECT_TRUE(progressSent(1.0f));
    EXPECT_TRUE(owner->ended);
    EXPECT_FALSE(owner->failed);
    // The final image is of the accumulation, not of the preview.
    EXPECT_EQ(s().sampleImage.sampleCounts.data[0], 5u);  // navigation's samples cleared
    EXPECT_GT(s().sampleImage.pixelColor.data[0].y, 0.0f);
}

TEST_F(KorvelLoopConcurrency, ImagesArePublishedEveryQuarterSecond) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(60));
    owner->settings.endingMode = SolverSettings::EndAtTime;
    owner->settings.renderSeconds = 3;
    beauty.input("samplesLimit") = 1000;
    script.value = 0;  // nothing converges: only the time limit ends the render
    uint64 publishedBefore = 0;
    script.onIteration = [&](uint32 i) {
        // Production after navigation's five images and its first iteration: 0.05 s each.
        if (i == 7) publishedBefore = images();
    };
    render();
    EXPECT_GE(owner->renderTimer.seconds(), 3.0f);
    EXPECT_LT(owner->renderTimer.seconds(), 3.1f);
    EXPECT_EQ(publishedBefore, 5u);
    // About 2.65 s of production at one image per 0.3 s (the clock must pass 0.25 s), and the
    // final one.
    EXPECT_NEAR(double(images() - publishedBefore), 2.65 / 0.3 + 1, 1.5);
    EXPECT_EQ(saves(), 1u);
}

// 32-bit files keep light above 1: the saved image is generated again without the display's
// clamp, after the published one.
TEST_F(KorvelLoopConcurrency, ThirtyTwoBitOutputIsSavedUnclamped) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(60));
    beauty.input("samplesLimit") = 0.003;
    script.value = 2000;  // about 8 after the default exposure of ISO 100 at 1/250 s
    for (const uint32 depth : {8u, 32u}) {
        SCOPED_TRACE(depth);
        beauty.input("outputDepth") = depth;
        render();
        float largest = 0;
        const ImageFloat3& saved = s().sampleImage.pixelColor;
        for (uint32 i = 0; i < saved.count; ++i) largest = std::max(largest, saved.data[i].y);
        if (depth == 32)
            EXPECT_GT(largest, 2.0f);
        else
            EXPECT_LE(largest, 1.0f);
    }
}

TEST_F(KorvelLoopConcurrency, SaveImageDecidesWhatIsSaved) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(60));
    beauty.input("samplesLimit") = 0.003;
    beauty.input("saveImage") = -1;
    render();
    EXPECT_EQ(saves(), 0u);
    EXPECT_GE(images(), 6u);        // still published
    beauty.input("saveImage") = 2;  // every 1200 s of render time, and at the end
    script.secondsPerIteration = 500;
    render();
    EXPECT_EQ(saves(), 2u);  // at 1500 s of 3500, and the end
}

TEST_F(KorvelLoopConcurrency, AnAbortDuringNavigationEndsWithoutImageOrSave) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(60));
    script.onIteration = [this](uint32 i) {
        if (i == 3) owner->abortRequest();
    };
    render();
    EXPECT_EQ(images(), 1u);  // the preview of the iteration before
    EXPECT_EQ(saves(), 0u);
    EXPECT_FALSE(progressSent(2.0f));
    EXPECT_TRUE(owner->ended);
    EXPECT_EQ(s().production.state, ProductionState::kWarmUp);
    EXPECT_FALSE(progressSent(3.0f));
}

// Later, an abort still saves nothing, and tells the host it ended without an estimate.
TEST_F(KorvelLoopConcurrency, AnAbortInProductionEndsWithoutSaveOrFinalImage) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(60));
    beauty.input("samplesLimit") = 1000;
    uint64 published = 0;
    script.onIteration = [&](uint32 i) {
        if (i != 9) return;
        published = images();
        owner->abortRequest();
    };
    render();
    EXPECT_EQ(script.iterations.load(), 9u);
    EXPECT_EQ(images(), published);
    EXPECT_EQ(saves(), 0u);
    EXPECT_FALSE(progressSent(2.0f));
    EXPECT_TRUE(progressSent(3.0f));  // not yet ended when it is sent
    EXPECT_TRUE(owner->ended);
}

TEST_F(KorvelLoopConcurrency, AStopEndsWithTheFinalImageAndSave) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(60));
    beauty.input("samplesLimit") = 1000;
    script.onIteration = [this](uint32 i) {
        if (i == 9) owner->stopRequest();
    };
    render();
    EXPECT_EQ(observer.count("stopRequest " + std::string(beauty.name().buf())), 1u);
    EXPECT_EQ(script.iterations.load(), 9u);
    EXPECT_EQ(saves(), 1u);
    EXPECT_TRUE(progressSent(2.0f));
}

// Constant samples have no noise: adaptive production finds no noisy pixel and ends the render.
TEST_F(KorvelLoopConcurrency, NoNoisyPixelLeftEndsAdaptiveProduction) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(60));
    script.secondsPerIteration = 0.3;  // each adaptive iteration refreshes
    render();
    EXPECT_EQ(s().production.state, ProductionState::kAdaptive);
    EXPECT_EQ(s().adaptiveSampler.noise.noisyCount, 0u);
    EXPECT_EQ(s().progress.progress, 1.0f);
    EXPECT_EQ(observer.count("stopRequest " + std::string(beauty.name().buf())), 1u);
    EXPECT_EQ(saves(), 1u);
    EXPECT_TRUE(progressSent(1.0f));
}

// Adaptive production merges the batch luminances about once a second; the final image takes
// the samples since as well (a short render's last second, a fast one's most of its samples).
TEST_F(KorvelLoopConcurrency, TheFinalImageTakesTheSamplesSinceTheLastRefresh) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(60));
    beauty.input("samplesLimit") = 1000;
    // Half the batch images take samples of one value, half of another (0.8 and 0.2 after the
    // exposure): the pixels stay noisy.
    script.sampleValue = [](uint32 n) { return n % 8 < 4 ? 200.0f : 50.0f; };
    uint32 adaptiveIterations = 0;
    script.onIteration = [&](uint32) {
        if (s().production.state == ProductionState::kAdaptive && ++adaptiveIterations == 6)
            owner->stopRequest();
    };
    render();
    ASSERT_EQ(s().production.state, ProductionState::kAdaptive);
    ASSERT_EQ(adaptiveIterations, 6u);  // the last five after the last refresh
    const ImageFloat& merged = s().combinedLuminance;
    const std::vector<float> final(merged.data, merged.data + merged.width * merged.height);
    s().mergeIlluminances(s().sampleImage.pool());
    EXPECT_EQ(final, std::vector<float>(merged.data, merged.data + merged.width * merged.height));
}

TEST_F(KorvelLoopConcurrency, DebugViewsArePublishedUnderTheirNames) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(60));
    script.secondsPerIteration = 0.3;
    const struct {
        const char* view;
        bool level, samples, gini;
    } cases[] = {
        {"render", false, false, false},
        {"level", false, false, false},  // drawn, not published
        {"samples", false, true, false},
        {"all", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        settings.input("displayImage") = c.view;
        observer.events.clear();
        render();
        EXPECT_EQ(observer.count("image level") > 0, c.level);
        EXPECT_EQ(observer.count("image samples") > 0, c.samples);
        EXPECT_EQ(observer.count("image gini") > 0, c.gini);
        EXPECT_GT(images(), 0u);
    }
}

// A refresh asked for while an iteration runs would read images the threads write: it is served
// once the iteration is over.
TEST_F(KorvelLoopConcurrency, AHostRequestIsServedAfterTheIteration) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(60));
    beauty.input("samplesLimit") = 0.006;
    uint64 duringIteration = 0, beforeRequest = 0;
    script.onIteration = [&](uint32 i) {
        if (i != 8) return;
        beforeRequest = images();
        owner->refreshImage();
        owner->requestImageWrite(beauty, "/requested.png", 16, "ACEScg");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        duringIteration = images();
    };
    render();
    EXPECT_EQ(duringIteration, beforeRequest);
    EXPECT_FALSE(owner->refreshRequested);
    EXPECT_FALSE(owner->writeRequested);
    // Written once, between iterations, and not again at the end.
    const auto& vsi = static_cast<vessa::testing::VsiDouble&>(*owner->vsi);
    EXPECT_EQ(vsi.recorded("write /requested.png").size(), 1u);
    // Publication is due only every 0.25 s: the image after iteration 8 is the request's.
    EXPECT_GE(images(), beforeRequest + 2);
}

TEST_F(KorvelLoopConcurrency, TwoRendersInARowAndManyStartsAndStops) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(120));
    beauty.input("samplesLimit") = 0.004;
    render();
    const uint32 first = script.iterations.load();
    render();
    EXPECT_EQ(script.iterations.load(), 2 * first);
    EXPECT_FALSE(s().changes.threads);  // the threads of the first render go on
    EXPECT_EQ(saves(), 2u);
    EXPECT_EQ(s().production.samplesPerPixel, 4u);

    script.onIteration = [this](uint32) { owner->stopRequest(); };
    for (int i = 0; i < 100; ++i) {
        render();
        ASSERT_TRUE(owner->ended);
    }
    EXPECT_FALSE(owner->failed);
}

TEST_F(LoopFixture, APreparationThatFailsEndsWithOneError) {
    camera.setSize(0, 0);
    render();
    EXPECT_TRUE(owner->failed);
    EXPECT_TRUE(owner->ended);
    EXPECT_EQ(observer.count("error " + std::string(beauty.name().buf())), 1u);
    EXPECT_EQ(s().renderThreads.workerCount(), 0u);
}

// Without Live Lights groups a sub-pixel's luminance is its batch sum over a quarter of its
// pixel's samples; a pixel without samples, outside the region, gives 0.
TEST_F(LoopFixture, MergedLuminanceIsPerSample) {
    Solver& solver = s();
    ASSERT_TRUE(solver.prepare(frame(4, 2, 1)));
    for (ImageFloat& batch : solver.batchLuminance) batch.fill(0.5f);  // sums of 4
    std::fill_n(solver.sampleImage.sampleCounts.data, 8, 8u);
    solver.sampleImage.sampleCounts.data[5] = 0;
    solver.mergeIlluminances(solver.sampleImage.pool());
    const ImageFloat& merged = solver.combinedLuminance;
    for (uint32 y = 0; y < 4; ++y)
        for (uint32 x = 0; x < 8; ++x)
            EXPECT_EQ(merged.data[y * 8 + x], (y / 2 == 1 && x / 2 == 1) ? 0.0f : 2.0f)
                << x << " " << y;
}

// With Live Lights groups each group counts at the multiplier the host has set now.
TEST_F(LoopFixture, MergedLiveLightGroupsAreWeightedByTheirMultipliers) {
    const std::vector<vessa_sdk::Input> groups = liveLightGroups(2);
    vessa_sdk::Input a = groups[0], b = groups[1];
    FrameSetup f = frame(4, 2, 1);
    f.lightGroups.push_back(a);
    f.lightGroups.push_back(b);
    Solver& solver = s();
    ASSERT_TRUE(solver.prepare(f));
    solver.liveGroups = f.lightGroups;
    a.input("multiplier").impl()->setReal(2);  // after the preparation: read by the merge
    b.input("multiplier").impl()->setReal(3);
    solver.lightGroups[0].luminance.fill(1.0f);
    solver.lightGroups[1].luminance.fill(1.0f);
    std::fill_n(solver.lightGroups[0].xyz.data, 8, math::Vec3f(1, 0, 0));
    std::fill_n(solver.lightGroups[1].xyz.data, 8, math::Vec3f(0, 1, 0));
    std::fill_n(solver.sampleImage.sampleCounts.data, 8, 8u);
    solver.mergeIlluminances(solver.sampleImage.pool());
    // Weights of 4 / 8 samples: 2 x 0.5 + 3 x 0.5.
    for (uint32 i = 0; i < 32; ++i) EXPECT_EQ(solver.combinedLuminance.data[i], 2.5f);
    for (uint32 i = 0; i < 8; ++i) {
        EXPECT_EQ(solver.groupXyz.data[i].x, 1.0f);
        EXPECT_EQ(solver.groupXyz.data[i].y, 1.5f);
    }
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
