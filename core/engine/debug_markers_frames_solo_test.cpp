#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/testing/debug_marker_test_support.h"

namespace qm::vessa {
namespace {

using Strings = std::vector<std::string>;

struct FrameMarkers : testing::DebugMarkerFixture {
    static void SetUpTestSuite() { testing::setDrawSwitches(nullptr, "1"); }

    static void expectNear(const double3& got, const double3& want) {
        EXPECT_NEAR(got.x, want.x, 1e-6);
        EXPECT_NEAR(got.y, want.y, 1e-6);
        EXPECT_NEAR(got.z, want.z, 1e-6);
    }
};

// One triangle in the z = 0 plane, moved by (1, 2, 3), with tangents along x: the frame at the
// triangle's sample (0.5, 0.5) is tangent +x, bitangent -y, normal +z, whatever "flipNormals"
// says; the markers are a quarter of the longest edge (the hypotenuse, 4 sqrt 2) long.
TEST_F(FrameMarkers, ATriangleGetsItsShadingFrameAtItsMiddle) {
    placement = math::Mat4d(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1);
    points = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    polygons = {{0, 1, 2, 2}};
    tangents = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
    placeMesh();
    // The sample's square-root warp puts the point at weights (1 - sqrt 2 / 2, sqrt 2 / 4,
    // sqrt 2 / 4) of the corners.
    const double w = std::sqrt(2.0) / 4;
    const double3 middle(1 + 4 * w, 2 + 4 * w, 3);
    const double size = 0.25 * 4 * std::sqrt(2.0);
    const double3 axes[] = {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}};

    for (bool flip : {false, true}) {
        meshNode["flipNormals"].setBool(flip);
        const uint64 first = markers().size();
        scene->drawDebugMarkers();
        const std::vector<Instance*> made = markers();
        ASSERT_EQ(made.size(), first + 3);
        for (int i = 0; i < 3; ++i) {
            const Instance& marker = *made[first + i];
            EXPECT_EQ(marker.key, kMeshKey + 1 + i);
            expectNear(place(marker, {0, 0, -0.5}), middle);
            expectNear(place(marker, {0, 0, 0.5}), middle + axes[i] * size);
        }
    }
    EXPECT_EQ(markerColours(), (Strings{"__r__mat__", "__g__mat__", "__b__mat__", "__r__mat__",
                                        "__g__mat__", "__b__mat__"}));
}

// Each quad gets one frame too, sized by the triangle of its first, second and last corners.
TEST_F(FrameMarkers, AQuadGetsOneFrameSizedByItsCornerTriangle) {
    points = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
    polygons = {{0, 1, 2, 3}};
    placeMesh();
    scene->drawDebugMarkers();
    const std::vector<Instance*> made = markers();
    ASSERT_EQ(made.size(), 3u);
    const double size = 0.25 * std::sqrt(5.0);
    for (const Instance* marker : made) {
        const double3 base = place(*marker, {0, 0, -0.5});
        const double3 tip = place(*marker, {0, 0, 0.5});
        EXPECT_NEAR(double3::length(tip - base), size, 1e-6);
    }
    // The normal marker stands on the quad's sample (0.5, 0.5), up its normal.
    expectNear(place(*made[2], {0, 0, -0.5}), {1, 0.5, 0});
    expectNear(place(*made[2], {0, 0, 0.5}) - place(*made[2], {0, 0, -0.5}), {0, 0, size});
}

}  // namespace
}  // namespace qm::vessa
