// The module is looked for by absolute path only, beside the library and beside the program: one
// in the current folder is never taken. A program of its own, since the routine is chosen once
// per process.
#include <gtest/gtest.h>

#include "corelib/test_support.h"
#include "corelib/testing/file_test_support.h"
#include "corelib/testing/os_test_support.h"
#include "sdk/testing/sol_track_test_support.h"

namespace qm::vessa_sdk {
namespace {

using qm::testing::consoleOutputOf;

TEST(SolTrackCurrentDir, ModuleInTheCurrentFolderIsIgnored) {
    const qm::testing::TempFolder folder;
    const testing::PlacedModule module(folder / "libSolTrack.so");
    math::Vec2d angles;
    std::string log;
    {
        const qm::testing::CurrentDirScope inFolder(folder.path());
        log = consoleOutputOf([&] { angles = testing::requestSampleAngles(); });
    }
    testing::expectBuiltInAngles(angles);
    EXPECT_EQ(log, "");
}

}  // namespace
}  // namespace qm::vessa_sdk
