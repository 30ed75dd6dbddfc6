// The routine is chosen on the first request and never again: a module placed beside the
// library afterwards is not picked up. A program of its own, in a folder of its own, since it
// places the module beside itself.
#include <gtest/gtest.h>

#include "corelib/test_support.h"
#include "sdk/testing/sol_track_test_support.h"

namespace qm::vessa_sdk {
namespace {

using qm::testing::consoleOutputOf;

TEST(SolTrackLate, ModulePlacedAfterTheFirstRequestIsNotPickedUp) {
    testing::expectBuiltInAngles(testing::requestSampleAngles());
    const testing::PlacedModule module(testing::besideThisProgram());
    math::Vec2d angles;
    const std::string log = consoleOutputOf([&] { angles = testing::requestSampleAngles(); });
    testing::expectBuiltInAngles(angles);
    EXPECT_EQ(log, "");
}

}  // namespace
}  // namespace qm::vessa_sdk
