#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/image/tonemapping.h"
#include "core/image/vsi_old_image.h"
#include "core/solver/solver_old.h"
#include "core/testing/solver_test_support.h"
#include "corelib/testing/file_test_support.h"
#include "corelib/testing/os_test_support.h"
#include "sdk/testing/python_oracle_test_support.h"

namespace qm::vessa::testing {
namespace {

using SolverImages = SolverFixture;
using Calls = std::vector<std::string>;

// Covers the order of precedence: override node, then name, then the "_denoised" default. A node
// of the wrong type counts as no override.
TEST_F(SolverImages, DenoisedOutputNames) {
    vessa_sdk::Node override = scene.createNode("outputPath", "Den");
    override.input("dir") = "/out/alt";
    override.input("file") = "den";
    override.input("ext") = ".exr";
    vessa_sdk::Node wrongType = scene.createNode("inputPath", "In");
    wrongType.input("file") = "other";
    const struct {
        const char* name;
        vessa_sdk::Node override;
        std::string expected;
    } rows[] = {
        {"", vessa_sdk::Node(), "/out/img_denoised.png"},
        {"clean", vessa_sdk::Node(), "/out/clean.png"},
        {"clean", override, override.asPath().buf()},
        {"", wrongType, "/out/img_denoised.png"},
    };
    // One solver goes through all the rows, so the last also shows that the override's path from
    // the row before is not kept.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        beauty.input("denoisedOutputName") = row.name;
        beauty.input("denoisedOverridePath") = row.override;
        solver->outputPath = "/out/img.png";
        solver->computeOutputNames();
        EXPECT_EQ(std::string(solver->denoisedOutputPath.buf()), row.expected);
    }
    // Pins down the override's own path, since the table takes its expected value from the same
    // call.
    EXPECT_EQ(std::string(override.asPath().buf()), "/out/alt/den.exr");
}

TEST_F(SolverImages, SaveImageWritesTheOutputPathWithSuffixDepthAndColourSpace) {
    solver->outputPath = "/out/img.png";
    // The depth is read from the pass at each save, so both writes below use 16 bits. "Auto" is
    // likewise the pass's colour space, not the solver's sRGB fallback.
    beauty.input("outputDepth") = 16u;
    EXPECT_TRUE(solver->saveImage(true, nullptr, String(), String("_nopost")));
    EXPECT_TRUE(solver->saveImage(false, nullptr, String(), String()));
    EXPECT_EQ(solver->vsiDouble().recorded(),
              (Calls{"write /out/img_nopost.png 16 Auto", "write /out/img.png 16 Auto"}));

    // Interactive renders write nothing; a solver without a pass writes 8-bit sRGB.
    solver->interactive = true;
    EXPECT_FALSE(solver->saveImage(true, nullptr, String(), String()));
    // Still the two writes from before, so the refused save never reached the sample image.
    EXPECT_EQ(solver->vsiDouble().recorded().size(), 2u);
    std::unique_ptr<TestSolver> passless = makeSolver(vessa_sdk::Node(), false);
    passless->outputPath = "/out/x.png";
    EXPECT_TRUE(passless->saveImage(true, nullptr, String(), String()));
    EXPECT_EQ(passless->vsiDouble().recorded(), (Calls{"write /out/x.png 8 sRGB"}));
}

// One table for both save decisions. Image rows: saveImage is the pass's "saveImage", next is
// nextImageSaveSamples and timer the image-save stopwatch; sample-image rows the same of
// "saveVsi", nextVsiSaveSamples and the sample-image stopwatch.
TEST_F(SolverImages, SaveDecisions) {
    // Level and Timed both test shouldSaveImage, with its `timed` flag off and on; Vsi tests
    // shouldSaveVsi.
    enum Which { Level, Timed, Vsi };
    const struct {
        const char* what;
        Which which;
        int saveInput;  // -2: the pass lacks the input
        bool final, stopping, aborting, interactive;
        uint32 samples, next;
        double timer;
        bool expected;
    } rows[] = {
        {"level: not yet", Level, 10, false, false, false, false, 30, 0, 0, false},
        {"level: reached", Level, 10, false, false, false, false, 31, 0, 0, true},
        {"level: below next", Level, 10, false, false, false, false, 31, 40, 0, false},
        {"level: 0 saves only the final", Level, 0, false, false, false, false, 99, 0, 0, false},
        {"level: 0, final", Level, 0, true, false, false, false, 0, 0, 0, true},
        {"level: missing", Level, -2, false, false, false, false, 99, 0, 0, false},
        {"level: missing, final", Level, -2, true, false, false, false, 0, 0, 0, true},
        {"level: negative never, not even final", Level, -1, true, false, false, false, 99, 0, 0,
         false},
        {"level: stopping", Level, 10, false, true, false, false, 31, 0, 0, false},
        {"level: stopping, final", Level, 10, true, true, false, false, 31, 0, 0, true},
        {"level: aborting, final", Level, 10, true, false, true, false, 31, 0, 0, false},
        {"level: interactive, final", Level, 10, true, false, false, true, 31, 0, 0, false},
        {"timed: before 20 minutes", Timed, 2, false, false, false, false, 0, 0, 1199, false},
        {"timed: at 20 minutes", Timed, 2, false, false, false, false, 0, 0, 1200, true},
        {"timed: stopping", Timed, 2, false, true, false, false, 0, 0, 1200, false},
        {"timed: 0", Timed, 0, false, false, false, false, 0, 0, 1e6, false},
        {"timed: 0, final", Timed, 0, true, false, false, false, 0, 0, 0, true},
        {"timed: negative, final", Timed, -1, true, false, false, false, 0, 0, 0, false},
        {"vsi: level 10 at 31 samples", Vsi, 10, false, false, false, false, 31, 0, 0, true},
        {"vsi: level 10 at 30 samples", Vsi, 10, false, false, false, false, 30, 0, 0, false},
        {"vsi: below next", Vsi, 10, false, false, false, false, 31, 62, 0, false},
        {"vsi: every 1800 s", Vsi, 0, false, false, false, false, 0, 0, 1800.5, true},
        {"vsi: not before", Vsi, 0, false, false, false, false, 0, 0, 1799, false},
        {"vsi: stopping", Vsi, 10, false, true, false, false, 31, 0, 1900, false},
        {"vsi: final", Vsi, 0, true, true, false, false, 0, 0, 0, true},
        {"vsi: negative", Vsi, -1, true, false, false, false, 99, 0, 1900, false},
        {"vsi: aborting", Vsi, 10, true, false, true, false, 31, 0, 0, false},
        {"vsi: interactive", Vsi, 10, true, false, false, true, 31, 0, 0, false},
    };
    // Every row gets a new solver, so no flag, threshold or timer carries over from the row
    // before.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<TestSolver> s =
            makeSolver(row.saveInput == -2 ? vessa_sdk::Node() : beauty, true);
        // With -2 the solver was made without a pass, so there is no input to set and the decision
        // falls back to 0.
        if (row.saveInput != -2)
            beauty.input(row.which == Vsi ? "saveVsi" : "saveImage") = row.saveInput;
        s->stopping = row.stopping;
        s->aborting = row.aborting;
        s->interactive = row.interactive;
        s->samplesPerPixel = row.samples;
        // Both thresholds take the same value because each decision reads only its own.
        s->nextImageSaveSamples = row.next;
        s->nextVsiSaveSamples = row.next;
        // Both stopwatches restart before the clock moves, so they read exactly the row's time.
        s->imageSaveTimer.restart();
        s->vsiSaveTimer.restart();
        advanceSeconds(row.timer);
        const bool decided = row.which == Vsi ? s->shouldSaveVsi(row.final)
                                              : s->shouldSaveImage(row.final, row.which == Timed);
        EXPECT_EQ(decided, row.expected);
    }
    // A solver that cannot resume never saves sample-image files.
    std::unique_ptr<TestSolver> main = makeSolver(beauty, false);
    // The pass still has "saveVsi" at 10 from the last row, where a final save would be allowed,
    // so the refusal comes from the solver's lack of support.
    EXPECT_FALSE(main->shouldSaveVsi(true));
}

// Fallbacks are chosen against the expected result where the mode should decide, and "atEnd" is
// tried with both values to show that it returns the fallback.
TEST_F(SolverImages, DenoiseMode) {
    solver->run(&context, 0);
    const struct {
        const char* mode;
        bool fallback, expected;
    } rows[] = {{"never", true, false},        {"NEVER", true, false},
                {"atEachUpdate", false, true}, {"ATEACHUPDATE", false, true},
                {"atEnd", false, false},       {"atEnd", true, true}};
    for (const auto& row : rows) {
        beauty.input("denoiseImage") = row.mode;
        EXPECT_EQ(solver->denoiseMode(row.fallback), row.expected) << row.mode;
    }
    std::unique_ptr<TestSolver> albedo = makeSolver(addExtraPass("albedoPass"), true);
    // Only a beauty pass denoises here, even when the fallback is true.
    EXPECT_FALSE(albedo->denoiseMode(true));
    solver->interactive = true;
    for (bool on : {true, false}) {
        settings.input("iprDenoise") = on;
        // The fallback is the opposite of the setting, so a match proves that the setting was
        // used.
        EXPECT_EQ(solver->denoiseMode(!on), on);
    }
}

TEST_F(SolverImages, GeneratesWithTheScenesSettingsAndTheTextureStrength) {
    solver->run(&context, 0);
    // The middle value is cut to 1 and the last raised to 0.01, the two ends of the allowed range.
    const struct {
        double percent;
        const char* strength;
    } rows[] = {{50, "0.500000"}, {250, "1.000000"}, {0.5, "0.010000"}};
    for (const auto& row : rows) {
        beauty.input("denoiserTextureStrength") = row.percent;
        solver->generateImages(true, false);
    }
    // Changed only after the first solver has generated its three images, so those report gpu=1
    // and the albedo solver's reports gpu=0.
    settings.input("useGpu") = false;
    std::unique_ptr<TestSolver> albedo = makeSolver(addExtraPass("albedoPass"), true);
    albedo->run(&context, 0);
    albedo->generateImages(false, true);
    const std::string space = scene.colorSpace().buf();
    const Calls generated = solver->vsiDouble().recorded("generate");
    // Stops the test here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(generated.size(), 3u);
    EXPECT_EQ(generated[0], "generate gpu=1 " + space + " strength=0.500000 final=1 denoise=0");
    EXPECT_NE(generated[2].find("strength=0.010000"), std::string::npos);
    // An albedo pass has no texture strength to read and gets the full 1.
    EXPECT_EQ(albedo->vsiDouble().recorded("generate"),
              (Calls{"generate gpu=0 " + space + " strength=1.000000 final=0 denoise=1"}));
}

TEST_F(SolverImages, ImagesCarryTheRenderRegionAndLevel) {
    solver->run(&context, 0);
    // 31 samples correspond to a level of about 10.15, which is truncated to 10.
    solver->samplesPerPixel = 31;
    solver->updateImage(false, false);
    EXPECT_EQ(solver->lastLevel, 10u);
    EXPECT_EQ(solver->vsi->generationSamples, 31u);
    // The size comes first and the offset second: 10 by 20 pixels at (3, 4), smaller than the
    // camera's image.
    cameraDouble.region = math::RegionT<unsigned>(math::Vec2u(10, 20), math::Vec2u(3, 4));
    solver->notifyImage();
    ASSERT_EQ(observer.images.size(), 2u);
    // The first image covered the full resolution, so no region was passed and its size stays 0.
    EXPECT_EQ(observer.images[0].region().size.x, 0);
    EXPECT_EQ(observer.images[1].region().size.x, 10);
    EXPECT_EQ(observer.images[1].region().offset.y, 4);

    // No valid image, nothing sent.
    solver->vsiDouble().imagesValid = false;
    // The image is checked before observers are told, so the count stays at two.
    solver->notifyImage();
    EXPECT_EQ(observer.images.size(), 2u);
}

// Follows a write request through its three fates: replaced by a newer one, carried out with the
// next image or by the end, and written directly after the end.
TEST_F(SolverImages, WriteRequestsWaitForTheNextImageUntilTheEnd) {
    solver->run(&context, 0);
    EXPECT_TRUE(solver->requestImageWrite(beauty, "/out/a.png", 8, "sRGB"));
    EXPECT_TRUE(solver->requestImageWrite(beauty, "/out/b.png", 16, "ACEScg"));
    EXPECT_TRUE(solver->writeRequested);
    // Queuing alone writes nothing, although both requests returned true.
    EXPECT_TRUE(solver->vsiDouble().recorded("write").empty());
    solver->notifyImage();
    // Only the second request is written, with its own depth and colour space, because it replaced
    // the first.
    EXPECT_EQ(solver->vsiDouble().recorded("write"), (Calls{"write /out/b.png 16 ACEScg"}));
    EXPECT_FALSE(solver->writeRequested);
    // The request was cleared when it was carried out, so another image does not write it again.
    solver->notifyImage();
    EXPECT_EQ(solver->vsiDouble().recorded("write").size(), 1u);

    // A request after the last image is carried out by the end, before the end shows (a host
    // waiting for it may read the file at once); after it, at once.
    solver->requestImageWrite(beauty, "/out/c.png", 8, "sRGB");
    // Starts as true so that the test also fails if the write never happens and the hook is not
    // called.
    bool endedWhileWriting = true;
    solver->vsiDouble().whileWriting = [&] { endedWhileWriting = solver->ended; };
    solver->notifyEnd();
    EXPECT_FALSE(endedWhileWriting);
    // The hook refers to a local variable and has done its work, so it is removed before the next
    // write.
    solver->vsiDouble().whileWriting = nullptr;
    solver->requestImageWrite(beauty, "/out/d.png", 32, "sRGB");
    EXPECT_EQ(solver->vsiDouble().recorded("write"),
              (Calls{"write /out/b.png 16 ACEScg", "write /out/c.png 8 sRGB",
                     "write /out/d.png 32 sRGB"}));
}

// Before the end a refresh only raises a flag for the render loop and no image is sent. After the
// end the same call generates and publishes one itself.
TEST_F(SolverImages, RefreshIsAskedOfTheLoopUntilTheEnd) {
    solver->run(&context, 0);
    solver->refreshImage();
    EXPECT_TRUE(solver->refreshRequested);
    EXPECT_TRUE(observer.images.empty());
    solver->notifyEnd();
    // "atEnd" defers to the fallback, which a refresh after the end passes as true, hence
    // denoise=1 below.
    beauty.input("denoiseImage") = "atEnd";
    solver->refreshImage();
    EXPECT_EQ(observer.images.size(), 1u);
    const Calls generated = solver->vsiDouble().recorded("generate");
    ASSERT_EQ(generated.size(), 1u);
    EXPECT_NE(generated[0].find("final=1 denoise=1"), std::string::npos) << generated[0];
}

TEST_F(SolverImages, AllocatesTheBuffersTheSolverAccumulatesIn) {
    solver->run(&context, 0);
    // While the solver accumulates in the sample image the border argument is ignored, so this
    // gives the full 64x64 allocation.
    solver->allocateVsiBuffers(true);
    solver->accumulatesInVsi = false;
    solver->allocateVsiBuffers(true);
    solver->allocateVsiBuffers(false);
    EXPECT_EQ(solver->vsiDouble().recorded("allocate"),
              (Calls{"allocate 64x64", "allocate no border", "allocate border"}));
}

// With the real sample image, on both of its roads: the observer gets the generated image and
// the pass's file is one an image reader opens at the camera's size.
TEST_F(SolverImages, TheSampleImagePublishesAndWritesItsImage) {
    Reinhard tonemapper;
    cameraDouble.activeTonemapper = &tonemapper;
    // Width and height differ, so an image with the two swapped would be noticed.
    cameraDouble.setSize(12, 8);
    const qm::testing::TempFolder folder;
    for (const bool withCounts : {true, false}) {
        SCOPED_TRACE(withCounts);
        auto real = std::make_unique<TestSolver>(beauty, makeVsiOld(), true);
        real->observers.subscribe(&observer);
        real->accumulatesInVsi = withCounts;
        real->run(&context, 0);
        ASSERT_TRUE(real->allocateVsiBuffers(false));
        // A cast to a reference throws if the sample image is of another type, so the test cannot
        // go on with the wrong one.
        auto& image = dynamic_cast<VsiOldImage&>(*real->vsi);
        image.header.iterations = 1;
        for (uint32 y = 0; y < 8; ++y)
            for (uint32 x = 0; x < 12; ++x) {
                // Bright enough for the camera's default exposure (its ISO over its shutter).
                const math::Vec3f colour(50.0f * float(x % 4), 100.0f, 150.0f);
                // The two roads are filled differently: one adds samples with a count for each
                // pixel, the other writes the colours straight into the working image.
                if (withCounts) {
                    image.addSampleAtPixel(colour, {x, y}, {0.5f, 0.5f});
                    image.sums.counts.at(x, y) = 1;
                } else {
                    image.workingImage.at(x, y) = colour;
                }
            }
        // The observer is shared by both rounds of the loop, so the new image is counted from
        // here.
        const uint64 before = observer.images.size();
        real->updateImage(true, false);
        ASSERT_EQ(observer.images.size(), before + 1);
        const vessa_sdk::Image published = observer.images.back();
        ASSERT_TRUE(published.isValid());
        EXPECT_EQ(published.width(), 12u);
        // Green is 100 in every pixel, so a zero would mean that the colours did not reach the
        // published image.
        EXPECT_GT(published.rgba8()[5].g, 0);

        const std::string exr = folder.path() + (withCounts ? "/tiled.exr" : "/untiled.exr");
        ASSERT_TRUE(real->writeImage(beauty, exr.c_str(), 32, String("linear"), nullptr));
        // The shell appends the tool's exit code to its output and merges the error stream, so one
        // string shows both the result and the reason for a failure.
        const std::string info =
            vessa_sdk::testing::commandOutput("oiiotool --info -v '" + exr + "' 2>&1; echo rc=$?");
        EXPECT_NE(info.find(":   12 x    8, 3 channel, float openexr"), std::string::npos) << info;
        EXPECT_NE(info.find("rc=0"), std::string::npos) << info;
    }
}

// The error does not stop the call: the log must hold the message and the path must be complete,
// with the name as a folder and the suffix in the file name.
TEST_F(SolverImages, DeveloperPathsOutsideDeveloperModeAreAnError) {
    // The path is still made, with its folder, so it goes under a scratch user folder.
    qm::testing::TempFolder user;
    qm::testing::EnvScope userDir("VESSA_USER_DIR", user.path());
    String image, vsi;
    const std::string log =
        logOf([&] { solver->computeDevOutputPath(image, vsi, String("n"), String("_s"), true); });
    EXPECT_NE(log.find("SolverOld::computeDevOutputPath used in release mode."), std::string::npos)
        << log;
    EXPECT_TRUE(std::string(image.buf()).ends_with("/n/output_s.png")) << image.buf();
}

}  // namespace
}  // namespace qm::vessa::testing
