// Developer mode, which the switches turn on once per process: this program sets them before
// anything reads them, with the user folder in a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/solver/solver_old.h"
#include "core/testing/solver_test_support.h"
#include "corelib/dev_switches.h"
#include "corelib/testing/file_test_support.h"
#include "corelib/user_dirs.h"

namespace qm::vessa::testing {
namespace {

// A function-local static is built on first use, so the folder exists when the initializer below
// asks for its path, and it stays until the program exits.
qm::testing::TempFolder& userFolder() {
    static qm::testing::TempFolder folder;
    return folder;
}

// Runs before main, so before any switch is read.
const bool kDeveloperMode = [] {
    ::setenv("VESSA_DEV", "1", 1);
    ::setenv("VESSA_O", "1", 1);
    ::setenv("VESSA_USER_DIR", userFolder().path().c_str(), 1);
    // The value carries no information: the constant exists so that its initializer runs during
    // static initialization, and the first test asserts it.
    return true;
}();

struct DeveloperMode : SolverFixture {
    std::string outputDir() {
        String dir;
        // Asking for the folder through the library, instead of repeating its rule here, keeps the
        // expected paths below in step with the user folder set above.
        EXPECT_TRUE(fs::getVessaOutputDir(dir, true));
        return dir.buf();
    }
};

TEST_F(DeveloperMode, OutputPathsLieInTheUserOutputFolder) {
    ASSERT_TRUE(kDeveloperMode && isDevMode() && isDevModeO());
    const std::string base = outputDir();
    String image, vsi;
    solver->computeDevOutputPath(image, vsi, String("scene"), String("_x"), true);
    EXPECT_EQ(std::string(image.buf()), base + "/scene/output_x.png");
    EXPECT_EQ(std::string(vsi.buf()), base + "/scene/output.vsi");
    // An empty name adds no folder level, and with both the last argument and includeRenderInfo
    // false the suffix "_x" is dropped.
    solver->computeDevOutputPath(image, vsi, String(), String("_x"), false);
    EXPECT_EQ(std::string(image.buf()), base + "/output.png");
    // includeRenderInfo brings the suffix back although the last argument is still false.
    solver->settings.includeRenderInfo = true;
    solver->computeDevOutputPath(image, vsi, String(), String("_x"), false);
    EXPECT_EQ(std::string(image.buf()), base + "/output_x.png");

    // With switch O every save goes there.
    solver->settings.includeRenderInfo = false;
    // This path must not appear in the writes. saveImage hands its `final` on as the suffix flag,
    // so only the first save keeps "_nopost".
    solver->outputPath = "/out/img.png";
    EXPECT_TRUE(solver->saveImage(true, nullptr, String("scene"), String("_nopost")));
    EXPECT_TRUE(solver->saveImage(false, nullptr, String("scene"), String("_nopost")));
    EXPECT_EQ(solver->vsiDouble().recorded("write"),
              (std::vector<std::string>{"write " + base + "/scene/output_nopost.png 8 Auto",
                                        "write " + base + "/scene/output.png 8 Auto"}));
}

// Each run that is not interactive takes the next render id, so the second is exactly one above
// the first; an interactive run sets the id to 0.
TEST_F(DeveloperMode, RunsWithHostZeroAndARenderId) {
    const std::string log = logOf([&] { solver->run(&context, 0); });
    EXPECT_NE(log.find("Forcing SolverOld iHost to 0."), std::string::npos) << log;
    EXPECT_EQ(solver->hostId, 0u);
    const uint32 first = solver->settings.devRenderId;
    EXPECT_NE(first, 0u);
    solver->run(&context, 0);
    EXPECT_EQ(solver->settings.devRenderId, first + 1);
    solver->interactive = true;
    solver->run(&context, 0);
    EXPECT_EQ(solver->settings.devRenderId, 0u);
}

// The delay before image saves is 5 seconds: 4.5 seconds refuse even a final save and 5.5 allow
// it. A level of 0 would otherwise save the final image at once.
TEST_F(DeveloperMode, SavesWaitForTheRenderTimer) {
    beauty.input("saveImage") = 0;
    solver->renderTimer.restart();
    advanceSeconds(4.5);
    EXPECT_FALSE(solver->shouldSaveImage(true, false));
    advanceSeconds(1);
    EXPECT_TRUE(solver->shouldSaveImage(true, false));
    // Sample-image files: only final ones, and not after a stop within the first minute.
    EXPECT_TRUE(solver->shouldSaveVsi(true));
    // At 5.5 seconds a stopped render keeps no final sample-image file; 60 seconds later, at 65.5,
    // it does.
    solver->stopping = true;
    EXPECT_FALSE(solver->shouldSaveVsi(true));
    advanceSeconds(60);
    EXPECT_TRUE(solver->shouldSaveVsi(true));
    solver->stopping = false;
    solver->vsiSaveTimer.restart();
    // 2000 seconds exceed the 1800-second interval, so outside developer mode this would save.
    advanceSeconds(2000);
    EXPECT_FALSE(solver->shouldSaveVsi(false));
}

TEST_F(DeveloperMode, NeitherResumesNorTidiesSampleImageFiles) {
    qm::testing::TempFolder folder;
    settings.input("outputDir") = folder.path().c_str();
    const std::string temp = scene.vsiTempPath(beauty).buf();
    // The file lies where the scene puts this pass's temporary file before the run starts, so both
    // resuming and tidying would have something to act on.
    qm::testing::writeBytes(temp, "VSI");
    solver->run(&context, 77);
    EXPECT_EQ(solver->sceneHash, 0u);
    EXPECT_TRUE(solver->resumeVsiPath.isEmpty());
    solver->finalizeVsiFiles();
    EXPECT_TRUE(std::filesystem::exists(temp));
}

}  // namespace
}  // namespace qm::vessa::testing
