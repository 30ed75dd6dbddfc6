#include <gtest/gtest.h>

#include "core/testing/debug_marker_test_support.h"

namespace qm::vessa {
namespace {

// Only "1" switches drawing on: "true" does not, nor an unset variable.
struct MarkersOff : testing::DebugMarkerFixture {
    static void SetUpTestSuite() { testing::setDrawSwitches("true", nullptr); }
};

TEST_F(MarkersOff, NothingIsDrawnAndNoDebugMaterialIsMade) {
    twoTriangles();
    placeMesh();
    scene->drawDebugMarkers();
    EXPECT_TRUE(markers().empty());
    EXPECT_FALSE(anyDebugNode());
}

}  // namespace
}  // namespace qm::vessa
