/*
 * Checks triangleCornerAngles against closed-form angles, and triangleValues for area, normal and
 * angles, on regular and on degenerate triangles. The table feeds one loop that passes the corners
 * as indices 0, 1, 2, while the later tests use a reordered and a repeated index, so the lookup
 * into the point array is checked too.
 */
#include "nodes/geometry/triangle_values.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

namespace qm::vessa_sdk::nodes {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

TEST(TriangleCornerAngles, ClosedFormAngles) {
    const struct {
        const char* what;
        std::vector<math::Vec3f> points;
        float angles[3];
    } cases[] = {
        {"right angle at a", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {kPi / 2, kPi / 4, kPi / 4}},
        {"equilateral",
         {{0, 0, 0}, {2, 0, 0}, {1, std::sqrt(3.0f), 0}},
         {kPi / 3, kPi / 3, kPi / 3}},
        {"3-4-5 in space",
         {{1, 1, 1}, {1, 4, 1}, {1, 1, 5}},
         {kPi / 2, std::atan2(4.0f, 3.0f), std::atan2(3.0f, 4.0f)}},
        {"collinear, b between", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, kPi, 0}},
        // The edge a-b has no direction: the angles at a and b are 0, c sees a and b together.
        {"a and b coincide", {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}}, {0, 0, 0}},
        {"all three coincide", {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        // No interior angle can be -1, so an entry left unwritten fails even in the cases that
        // expect 0.
        float angles[3] = {-1, -1, -1};
        triangleCornerAngles(angles, 0, 1, 2, c.points.data());
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(angles[k], c.angles[k], 1e-6f) << c.what << k;
    }
}

TEST(TriangleValues, AreaNormalAndAnglesOfOneTriangle) {
    // Indices into a larger array, in an order other than the points'.
    const std::vector<math::Vec3f> points = {{9, 9, 9}, {1, 1, 5}, {1, 1, 1}, {1, 4, 1}};
    // Corner a is (1, 1, 1), b - a is (0, 3, 0) and c - a is (0, 0, 4). Their cross product is
    // (12, 0, 0), hence the area 6 and the normal along +x; swapping b and c would flip it.
    const TriangleValues values = triangleValues({2, 3, 1}, points.data());
    EXPECT_FLOAT_EQ(values.area, 6.0f);
    EXPECT_EQ(values.normal.x, 1.0f);
    EXPECT_EQ(values.normal.y, 0.0f);
    EXPECT_EQ(values.normal.z, 0.0f);
    EXPECT_NEAR(values.angles[0], kPi / 2, 1e-6f);
    EXPECT_NEAR(values.angles[1] + values.angles[2], kPi / 2, 1e-6f);
}

TEST(TriangleValues, DegenerateTrianglePointsUpWithoutAreaOrAngles) {
    const std::vector<math::Vec3f> same = {{2, 2, 2}};
    const TriangleValues values = triangleValues({0, 0, 0}, same.data());
    EXPECT_EQ(values.area, 0.0f);
    EXPECT_EQ(values.normal.x, 0.0f);
    EXPECT_EQ(values.normal.y, 0.0f);
    EXPECT_EQ(values.normal.z, 1.0f);
    for (const float angle : values.angles) EXPECT_EQ(angle, 0.0f);
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes
