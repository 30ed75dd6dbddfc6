#include <Imath/ImathMatrixAlgo.h>
#include <gtest/gtest.h>

#include "corelib/math_types.h"
#include "nodes/testing/imath_test_support.h"

// The per-axis scale of a 4 x 4 transform, against Imath's scale extraction for transforms
// without shear, and by hand for the sign and homogeneous rules Imath does not share.
namespace {

using qm::math::Mat4d;
using qm::math::Vec3d;
using qm::testing::fromImath;
using qm::testing::imathSrt;

TEST(MatrixScale, MatchesImathOnScaleRotateTranslate) {
    struct Case {
        Imath::V3d scale;
        Imath::V3d axis;
        double angle;
    };
    const Case cases[] = {
        {{1, 1, 1}, {0, 0, 1}, 0.0},
        {{2, 2, 2}, {1, 2, 3}, 0.3},
        {{0.5, 3, 1.25}, {-1, 0.5, 2}, 2.5},
        {{1e-4, 7, 1e4}, {0, 1, 0}, 3.1},
    };
    for (const Case& c : cases) {
        const Imath::M44d matrix = imathSrt(c.scale, c.axis, c.angle, {4, -5, 6});
        Imath::V3d expected;
        ASSERT_TRUE(Imath::extractScaling(matrix, expected, false));
        const Vec3d actual = Mat4d::scale(fromImath(matrix));
        EXPECT_NEAR(actual.x, expected.x, 1e-9 * expected.x);
        EXPECT_NEAR(actual.y, expected.y, 1e-9 * expected.y);
        EXPECT_NEAR(actual.z, expected.z, 1e-9 * expected.z);
    }
}

TEST(MatrixScale, SignComesFromTheWholeRowAndEverythingScalesWithTheCorner) {
    struct Case {
        const char* name;
        Mat4d matrix;
        Vec3d expected;
    };
    const Case cases[] = {
        // An affine row ends in 0, so a mirrored axis keeps a positive length.
        {"mirrored affine", Mat4d(-2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1), {2, 3, 4}},
        {"negative row product",
         Mat4d(-1, 2, 2, 1, 0, 3, 0, 0, 1, 1, 1, 1, 0, 0, 0, 1),
         {-3, 3, 1.7320508075688772}},
        {"corner weight", Mat4d(1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 5, 5, 5, 0.5), {0.5, 1, 1.5}},
        {"zero matrix", Mat4d(), {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3d actual = Mat4d::scale(c.matrix);
        EXPECT_DOUBLE_EQ(actual.x, c.expected.x);
        EXPECT_DOUBLE_EQ(actual.y, c.expected.y);
        EXPECT_DOUBLE_EQ(actual.z, c.expected.z);
    }
}

}  // namespace
