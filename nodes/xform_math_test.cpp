/*
 * Checks the product, decomposition and rebuilding of 4x4 transforms against Imath, which serves
 * as the reference. One table of scale, axis, angle and translation cases feeds three tests:
 * matrix to parts, quaternion to matrix, and the round trip through both. Results that depend on
 * zero rows, signs or the last matrix element are checked against literal values instead.
 */
#include "nodes/xform_math.h"

#include <Imath/ImathMatrixAlgo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "nodes/testing/imath_test_support.h"

namespace {

using namespace qm::math;
using qm::testing::expectNear;
using qm::testing::fromImath;
using qm::testing::imathSrt;
using qm::testing::toImath;

constexpr double kPi = std::numbers::pi;

// The angle is in radians and the axis need not have unit length.
struct SrtCase {
    const char* name;
    Imath::V3d scale;
    Imath::V3d axis;
    double angle;
    Imath::V3d translation;
};

// Positive scales, no shear; the half turns take the three non-trace branches of toQuat.
const SrtCase kSrtCases[] = {
    {"identity", {1, 1, 1}, {0, 0, 1}, 0.0, {0, 0, 0}},
    {"uniform scale, small turn", {2, 2, 2}, {1, 2, 3}, 0.3, {1, -2, 3}},
    {"anisotropic, large turn", {0.5, 3, 1.25}, {-1, 0.5, 2}, 2.5, {-7, 0.25, 10}},
    {"half turn about x", {1, 2, 3}, {1, 0, 0}, kPi, {4, 5, 6}},
    {"half turn about y", {3, 1, 2}, {0, 1, 0}, kPi, {0, 0, 1}},
    {"half turn about z", {2, 3, 1}, {0, 0, 1}, kPi, {-1, 0, 0}},
    {"near half turn, skew axis", {1, 1, 4}, {1, 1, 0.2}, 3.0, {0, 9, 0}},
};

// Multiplication is not commutative, so both orders are checked; the sixteen distinct entries of
// `a` make a transposed or swapped element show up.
TEST(XformMath, ProductIsTheRowMajorProduct) {
    const Imath::M44d a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const Imath::M44d b = imathSrt({2, 1, 3}, {1, 1, 0}, 0.7, {5, -1, 2});
    expectNear(fromImath(a) * fromImath(b), a * b, 1e-12);
    expectNear(fromImath(b) * fromImath(a), b * a, 1e-12);
}

TEST(XformMath, ToXformAgreesWithImathOnScaleRotationTranslation) {
    for (const SrtCase& c : kSrtCases) {
        SCOPED_TRACE(c.name);
        const Imath::M44d m = imathSrt(c.scale, c.axis, c.angle, c.translation);
        Imath::V3d s, h, r, t;
        // Extraction fails on a degenerate scale, and the assertion then ends the whole test, so
        // the remaining cases do not run.
        ASSERT_TRUE(Imath::extractSHRT(m, s, h, r, t));
        const Xformd x = toXform(fromImath(m));
        EXPECT_NEAR(x.scale.x, s.x, 1e-12);
        EXPECT_NEAR(x.scale.y, s.y, 1e-12);
        EXPECT_NEAR(x.scale.z, s.z, 1e-12);
        EXPECT_NEAR(x.translation.x, t.x, 1e-12);
        EXPECT_NEAR(x.translation.y, t.y, 1e-12);
        EXPECT_NEAR(x.translation.z, t.z, 1e-12);

        const Imath::Quatd q = Imath::extractQuat(Imath::sansScalingAndShear(m));
        // q and -q are the same rotation, so the reference is flipped when the dot product is
        // negative: (0, 0, 1, 0) against (0, 0, -1, 0) gives -1, and the flipped parts agree.
        const double sign = (x.rotation.w * q.r + x.rotation.x * q.v.x + x.rotation.y * q.v.y +
                             x.rotation.z * q.v.z) < 0
                                ? -1.0
                                : 1.0;
        EXPECT_NEAR(x.rotation.x, sign * q.v.x, 1e-9);
        EXPECT_NEAR(x.rotation.y, sign * q.v.y, 1e-9);
        EXPECT_NEAR(x.rotation.z, sign * q.v.z, 1e-9);
        EXPECT_NEAR(x.rotation.w, sign * q.r, 1e-9);
    }
}

TEST(XformMath, RowsRebuiltFromAQuaternionAreImathsMatrix) {
    for (const SrtCase& c : kSrtCases) {
        SCOPED_TRACE(c.name);
        Imath::Quatd q;
        // Without normalizing, an axis such as (1, 2, 3) would give a quaternion that is not of
        // unit length.
        q.setAxisAngle(c.axis.normalized(), c.angle);
        // Imath keeps the real part apart as `r`, while Quatd takes it last. Zero translation and
        // unit scale leave the rotation alone to compare.
        const Mat4d rebuilt =
            toMat4(Xformd(Vec3d(0, 0, 0), Quatd(q.v.x, q.v.y, q.v.z, q.r), Vec3d(1, 1, 1)));
        expectNear(rebuilt, q.toMatrix44(), 1e-12);
    }
}

TEST(XformMath, ToXformThenToMat4GivesTheMatrixBack) {
    for (const SrtCase& c : kSrtCases) {
        SCOPED_TRACE(c.name);
        const Imath::M44d m = imathSrt(c.scale, c.axis, c.angle, c.translation);
        // No sign alignment is needed here, as both signs of a quaternion give the same matrix.
        expectNear(toMat4(toXform(fromImath(m))), m, 1e-9);
    }
}

struct ScaleCase {
    const char* name;
    Mat4d matrix;
    Vec3d scale;
};

// The length covers a row's first three entries: (1, 1, 1, -1) gives -sqrt(3), not -2, the fourth
// entry affecting only the sign. For (-2, 0, 0, 0) the product is zero, so the scale stays 2.
TEST(XformMath, ScaleIsSignedRowLengthTimesTheLastElement) {
    const ScaleCase cases[] = {
        {"lengths of the rows", Mat4d(3, 4, 0, 0, 0, 2, 0, 0, 0, 0, 5, 0, 7, 8, 9, 1), {5, 2, 5}},
        {"times the last element",
         Mat4d(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2),
         {2, 2, 2}},
        {"negative product of a row's four entries",
         Mat4d(1, 1, 1, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
         {-std::sqrt(3.0), 1, 1}},
        {"a negative entry alone leaves the sign",
         Mat4d(-2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1),
         {2, 1, 1}},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3d s = scale(c.matrix);
        EXPECT_DOUBLE_EQ(s.x, c.scale.x);
        EXPECT_DOUBLE_EQ(s.y, c.scale.y);
        EXPECT_DOUBLE_EQ(s.z, c.scale.z);
    }
}

// The zero middle row has no direction to normalize, yet the rotation must be exactly the identity
// while the zero scale and the translation survive.
TEST(XformMath, AFlatMatrixHasTheIdentityRotation) {
    const Xformd x = toXform(Mat4d(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1));
    EXPECT_EQ(x.rotation.x, 0.0);
    EXPECT_EQ(x.rotation.y, 0.0);
    EXPECT_EQ(x.rotation.z, 0.0);
    EXPECT_EQ(x.rotation.w, 1.0);
    EXPECT_EQ(x.scale.y, 0.0);
    EXPECT_EQ(x.translation.z, 3.0);
}

}  // namespace
