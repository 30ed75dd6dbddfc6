/*
 * Checks Mat3d::fromEuler and Mat3d::toQuat by building the same rotations in Imath and comparing
 * the numbers within small tolerances. The Euler test multiplies single-axis matrices in each
 * order and expects fromEuler to give the same product. The quaternion test compares with Imath's
 * own extraction, then turns the quaternion back into a matrix, which has to match the one it came
 * from.
 */
#include <Imath/ImathMatrix.h>
#include <Imath/ImathMatrixAlgo.h>
#include <Imath/ImathQuat.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "corelib/math_types.h"

// Rotation matrices from Euler angles and back to quaternions, against Imath, whose matrices
// act on row vectors as ours do.
namespace {

using qm::math::Mat3d;
using qm::math::Quatd;

// Keeps the upper-left 3 x 3 block, row by row: source[1][2] goes to m[5]. The translation row is
// dropped.
Mat3d fromImath(const Imath::M44d& source) {
    Mat3d matrix;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) matrix.m[i * 3 + j] = source[i][j];
    return matrix;
}

// The angle is in radians; an `axis` other than 'x' or 'y' means z.
Imath::M44d axisRotation(char axis, double angle) {
    Imath::M44d rotation;
    rotation.setAxisAngle(axis == 'x'   ? Imath::V3d(1, 0, 0)
                          : axis == 'y' ? Imath::V3d(0, 1, 0)
                                        : Imath::V3d(0, 0, 1),
                          angle);
    return rotation;
}

void expectNear(const Mat3d& actual, const Mat3d& expected, double tolerance) {
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "m[" << i << "]";
}

TEST(MatrixRotation, FromEulerMultipliesTheAxisRotationsInTheNamedOrder) {
    const double x = 0.3, y = -1.1, z = 2.4;
    const Imath::M44d rx = axisRotation('x', x), ry = axisRotation('y', y),
                      rz = axisRotation('z', z);
    // X(t) has the rows (1,0,0), (0,c,s), (0,-s,c).
    expectNear(Mat3d::fromEuler(x, 0, 0, "xyz"),
               Mat3d(1, 0, 0, 0, std::cos(x), std::sin(x), 0, -std::sin(x), std::cos(x)), 1e-15);
    struct Case {
        const char* order;
        Imath::M44d expected;
    };
    // With row vectors the leftmost factor acts first, so "xyz" turns about x, then y, then z. The
    // last three cases fix the fallback: an upper-case, empty or null order gives the xyz product.
    const Case cases[] = {
        {"xyz", rx * ry * rz}, {"xzy", rx * rz * ry}, {"yxz", ry * rx * rz},
        {"yzx", ry * rz * rx}, {"zxy", rz * rx * ry}, {"zyx", rz * ry * rx},
        {"YZX", rx * ry * rz}, {"", rx * ry * rz},    {nullptr, rx * ry * rz},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order ? c.order : "null");
        expectNear(Mat3d::fromEuler(x, y, z, c.order), fromImath(c.expected), 1e-14);
    }
}

TEST(MatrixRotation, ToQuatMatchesImathAndComposesBackForRandomRotations) {
    // The fixed seed draws the same rotations on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> angle(-M_PI, M_PI);
    // Random axes and angles, and turns near a half turn about each axis, where the trace is
    // negative and each diagonal branch is taken.
    std::vector<std::pair<Imath::V3d, double>> rotations;
    for (int i = 0; i < 200; ++i)
        rotations.push_back({Imath::V3d(unit(random), unit(random), unit(random)), angle(random)});
    // The trace is 1 + 2 cos(turn), about -1 here. The first three axes each make a different
    // diagonal element the largest; (1, 1, 1) makes all three equal, at about -1/3.
    for (const Imath::V3d& axis : {Imath::V3d(1, 0.01, 0), Imath::V3d(0, 1, 0.02),
                                   Imath::V3d(0.03, 0, 1), Imath::V3d(1, 1, 1)})
        rotations.push_back({axis, M_PI - 1e-3});
    for (const auto& [axis, turn] : rotations) {
        Imath::M44d imath;
        imath.setAxisAngle(axis.normalized(), turn);
        const Quatd q = Mat3d::toQuat(fromImath(imath));
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-12);
        const Imath::Quatd expected = Imath::extractQuat(imath);
        // q and -q are the same rotation.
        const double sign =
            q.w * expected.r + q.x * expected.v.x + q.y * expected.v.y + q.z * expected.v.z < 0
                ? -1.0
                : 1.0;
        // A negative four-component dot product means the two quaternions have opposite signs, and
        // `sign` turns q over before the comparison.
        EXPECT_NEAR(sign * q.w, expected.r, 1e-9);
        EXPECT_NEAR(sign * q.x, expected.v.x, 1e-9);
        EXPECT_NEAR(sign * q.y, expected.v.y, 1e-9);
        EXPECT_NEAR(sign * q.z, expected.v.z, 1e-9);
        // Imath's constructor takes the scalar part first, so q.w leads.
        const Imath::Quatd back(q.w, q.x, q.y, q.z);
        const Imath::M33d composed = back.toMatrix33();
        Imath::M44d recomposed;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) recomposed[i][j] = composed[i][j];
        expectNear(fromImath(recomposed), fromImath(imath), 1e-12);
    }
}

}  // namespace
