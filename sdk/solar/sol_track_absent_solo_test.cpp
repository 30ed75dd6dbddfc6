// Without a host's module the built-in routine answers, and looking for the module once says
// nothing. A program of its own, since the routine is chosen once per process.
#include <gtest/gtest.h>

#include "corelib/test_support.h"
#include "sdk/testing/sol_track_test_support.h"

namespace qm::vessa_sdk {
namespace {

using qm::testing::consoleOutputOf;

TEST(SolTrackAbsent, TwoRequestsUseTheBuiltInRoutineAndLogNothing) {
    math::Vec2d first, second;
    const std::string log = consoleOutputOf([&] {
        first = testing::requestSampleAngles();
        second = testing::requestSampleAngles();
    });
    testing::expectBuiltInAngles(first);
    testing::expectBuiltInAngles(second);
    EXPECT_EQ(log, "");
}

}  // namespace
}  // namespace qm::vessa_sdk
