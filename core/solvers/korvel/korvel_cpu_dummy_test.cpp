// The main solver's adapter as the engine core drives it: started by its base's run, rendering on
// its own thread under the tests' scripted stage loop, publishing to the pass's observers.
#include "core/solvers/korvel/korvel_cpu_dummy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/image/tonemapping.h"
#include "core/solver/solver_makers.h"
#include "core/testing/scripted_stage_loop_test_support.h"
#include "core/testing/watchdog_test_support.h"
#include "corelib/testing/file_test_support.h"
#include "sdk/testing/image_file_test_support.h"
#include "sdk/testing/render_scene_test_support.h"

namespace qm::vessa::korvel::cpu {
namespace {

struct AdapterFixture : vessa_sdk::testing::RenderSceneFixture {
    vessa::testing::StageScript script;
    vessa::testing::CameraDouble camera;
    Reinhard linear;
    vessa::testing::RecordingObserver observer;
    vessa::testing::ContextDouble context;
    std::unique_ptr<SolverOld> adapter;
    StageLoop installedLoop = nullptr;

    void SetUp() override {
        RenderSceneFixture::SetUp();
        vessa::testing::g_script = &script;
        installedLoop = korvelStageLoop();
        setKorvelStageLoop(&vessa::testing::scriptedStageLoop);
        linear.burn = 1;
        camera.activeTonemapper = &linear;
        camera.setSize(32, 24);
        beauty.input("saveImage") = -1;
        beauty.input("samplesLimit") = 0.004;  // 4 samples per pixel
        settings.input("threads") = 2;
        context.scene = scene;
        context.camera = &camera;
        adapter = makeSolver(SolverKind::Korvel, false, settings, beauty);
        ASSERT_TRUE(adapter);
        adapter->threadCount = 2;
        adapter->observers.subscribe(&observer);
    }
    void TearDown() override {
        adapter.reset();                    // joins the render thread before the script goes
        setKorvelStageLoop(installedLoop);  // the build's own loop, for the next tests
        vessa::testing::g_script = nullptr;
    }
    KorvelCpuDummy& dummy() { return static_cast<KorvelCpuDummy&>(*adapter); }
    // Renders to the sample target and waits for the render thread, which tells the observers
    // of the end after it marks the solver ended.
    void renderToEnd() {
        adapter->markRunning();
        adapter->run(&context, 0);
        ASSERT_TRUE(adapter->ended.waitFor(true, std::chrono::milliseconds(60000)));
        adapter->thread.join();
    }
    std::vector<vessa_sdk::Image> images() const {
        const std::lock_guard lock(observer.mutex);
        return observer.images;
    }
};

using KorvelAdapterConcurrency = AdapterFixture;

TEST_F(KorvelAdapterConcurrency, IsTheLibrarysMainSolverAndRendersOnItsOwnThread) {
    EXPECT_TRUE(isKorvel(adapter.get()));
    EXPECT_FALSE(adapter->supportsVsi());
    renderToEnd();
    EXPECT_FALSE(adapter->failed);
    EXPECT_EQ(observer.count("start " + std::string(beauty.name().buf())), 1u);
    EXPECT_EQ(observer.count("end " + std::string(beauty.name().buf())), 1u);
    ASSERT_FALSE(images().empty());
    EXPECT_EQ(dummy().solver->sampleImage.sampleCounts.data[0], 4u);
}

// A full-frame render sends the empty region; a crop sends itself.
TEST_F(KorvelAdapterConcurrency, ImagesCarryTheRenderRegionOnlyForACrop) {
    renderToEnd();
    const vessa_sdk::Image full = images().back();
    EXPECT_EQ(full.width(), 32);
    EXPECT_EQ(full.height(), 24);
    EXPECT_EQ(full.region().size, math::Vec2i(0, 0));
    EXPECT_EQ(full.region().offset, math::Vec2i(0, 0));

    camera.region = math::RegionT<unsigned>(math::Vec2u(10, 6), math::Vec2u(4, 2));
    renderToEnd();
    const vessa_sdk::Image crop = images().back();
    EXPECT_EQ(crop.region().size, math::Vec2i(10, 6));
    EXPECT_EQ(crop.region().offset, math::Vec2i(4, 2));
}

// A second start joins the render thread of the first; both renders end and are told.
TEST_F(KorvelAdapterConcurrency, ASecondStartJoinsTheFirstRender) {
    const vessa::testing::Watchdog watchdog(std::chrono::seconds(120));
    renderToEnd();
    renderToEnd();
    EXPECT_EQ(observer.count("end " + std::string(beauty.name().buf())), 2u);
}

TEST_F(KorvelAdapterConcurrency, WritesTheBeautyAndRefusesPassesItDoesNotRender) {
    renderToEnd();
    const qm::testing::TempFolder dir;
    const std::string png = dir / "beauty.png";
    EXPECT_TRUE(adapter->writeImage(beauty, String(png.c_str()), 8, String("sRGB"), nullptr));
    EXPECT_TRUE(std::filesystem::exists(png));

    const uint64 before = images().size();
    const vessa_sdk::Node unknown = scene.createNode("normalPass");
    EXPECT_FALSE(
        adapter->writeImage(unknown, String((dir / "n.png").c_str()), 8, String("sRGB"), nullptr));
    EXPECT_EQ(images().size(), before);  // nothing sent
}

// A float file keeps the light above 1 that the display image clamps.
TEST_F(KorvelAdapterConcurrency, AFloatFileOfTheBeautyKeepsLightAboveOne) {
    script.value = 4000;  // far above white through the fixture's exposure and tone mapping
    renderToEnd();
    const qm::testing::TempFolder dir;
    const std::string exr = dir / "beauty.exr", png = dir / "beauty.png";
    ASSERT_TRUE(adapter->writeImage(beauty, String(exr.c_str()), 32, String("linear"), nullptr));
    const vessa_sdk::testing::DumpedImage floats = vessa_sdk::testing::dumpedImage(exr);
    ASSERT_EQ(floats.maximum.size(), 3u);
    EXPECT_GT(floats.maximum[0], 1.5);
    EXPECT_TRUE(adapter->writeImage(beauty, String(png.c_str()), 8, String("sRGB"), nullptr));
}

// Deleting the adapter while its render runs lets the render end before the main solver goes.
TEST_F(KorvelAdapterConcurrency, DeletingTheAdapterDuringARenderJoinsItFirst) {
    beauty.input("samplesLimit") = 1000;
    script.secondsPerIteration = 0;
    adapter->markRunning();
    adapter->run(&context, 0);
    while (script.iterations < 3) std::this_thread::yield();
    adapter->stopRequest();
    adapter.reset();
}

}  // namespace
}  // namespace qm::vessa::korvel::cpu
