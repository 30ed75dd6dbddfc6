// A host's module beside the library replaces the built-in routine. In this program the
// library's objects are linked in, so "beside the library" is beside the program: the build
// copies the fixed-angle module there. A program of its own, since the routine is chosen once.
#include <gtest/gtest.h>

#include "corelib/test_support.h"
#include "corelib/testing/os_test_support.h"
#include "sdk/testing/sol_track_test_support.h"

namespace qm::vessa_sdk {
namespace {

using qm::testing::consoleOutputOf;
using qm::testing::printedLine;

TEST(SolTrackBesideLibrary, HostModuleAnswersAndItsFullPathIsLoggedOnce) {
    math::Vec2d first, second;
    const std::string log = consoleOutputOf([&] {
        first = testing::requestSampleAngles();
        second = testing::requestSampleAngles();
    });
    EXPECT_EQ(first.x, testing::kFixedAltitude);
    EXPECT_EQ(first.y, testing::kFixedAzimuth);
    EXPECT_EQ(second.x, testing::kFixedAltitude);
    EXPECT_EQ(second.y, testing::kFixedAzimuth);
    EXPECT_EQ(log, printedLine(LogType::Info,
                               "Loaded user SolTrack library: " + testing::besideThisProgram()) +
                       printedLine(LogType::Info, "Found user SolTrack function."));
}

}  // namespace
}  // namespace qm::vessa_sdk
