#include "nodes/xform_math.h"

#include <cmath>

#include "nodes/quat_matrix.h"

namespace qm::math {

namespace {

// Below this a row's scale is taken for zero: dividing by it would blow the rotation up.
constexpr double kSmallestScale = 1e-12;

}  // namespace

Quatd toQuat(const Mat3d& rotation) {
    return Mat3d::toQuat(rotation);
}

Vec3d scale(const Mat4d& matrix) {
    return Mat4d::scale(matrix);
}

Xformd toXform(const Mat4d& matrix) {
    // A negative scale divides like a positive one, so the rows rebuilt from the parts give the
    // matrix back; the identity rotation turns into the identity quaternion.
    return Xformd(Vec3d(matrix.m[12], matrix.m[13], matrix.m[14]), toQuat(rotation(matrix)),
                  scale(matrix));
}

Mat4d toMat4(const Xformd& xform) {
    const Mat3d r = rotationMatrix(xform.rotation);
    const Vec3d& s = xform.scale;
    const Vec3d& t = xform.translation;
    return Mat4d(s.x * r.m[0], s.x * r.m[1], s.x * r.m[2], 0.0,  //
                 s.y * r.m[3], s.y * r.m[4], s.y * r.m[5], 0.0,  //
                 s.z * r.m[6], s.z * r.m[7], s.z * r.m[8], 0.0,  //
                 t.x, t.y, t.z, 1.0);
}

}  // namespace qm::math

namespace qm::math {

namespace {

Vec3d cross(const Vec3d& a, const Vec3d& b) {
    return Vec3d(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Below this magnitude a determinant is taken for +1e-12.
constexpr double kSmallestDeterminant = 1e-12;

}  // namespace

Vec3d apply(const Xformd& xform, const Vec3d& point) {
    const Quatd& q = xform.rotation;
    const double length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    const Quatd unit(q.x / length, q.y / length, q.z / length, q.w / length);
    const Vec3d scaled(point.x * xform.scale.x, point.y * xform.scale.y, point.z * xform.scale.z);
    const Vec3d turned = rotate(unit, scaled);
    return Vec3d(turned.x + xform.translation.x, turned.y + xform.translation.y,
                 turned.z + xform.translation.z);
}

Vec3d rotate(const Quatd& rotation, const Vec3d& vector) {
    const Vec3d axis(rotation.x, rotation.y, rotation.z);
    const Vec3d t0 = cross(axis, vector);
    const Vec3d t(2 * t0.x, 2 * t0.y, 2 * t0.z);
    const Vec3d u = cross(axis, t);
    return Vec3d(vector.x + rotation.w * t.x + u.x, vector.y + rotation.w * t.y + u.y,
                 vector.z + rotation.w * t.z + u.z);
}

Mat3d inverse(const Mat3d& matrix) {
    const auto a = [&](int row, int column) { return matrix.m[row * 3 + column]; };
    // The cofactors of the first row, then the adjugate (the transposed cofactor matrix).
    const double c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
    const double c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
    const double c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
    double determinant = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
    if (!(std::fabs(determinant) >= kSmallestDeterminant)) determinant = kSmallestDeterminant;
    const double f = 1.0 / determinant;
    return Mat3d(c00 * f, (a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2)) * f,
                 (a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)) * f,  //
                 c01 * f, (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) * f,
                 (a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)) * f,  //
                 c02 * f, (a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)) * f,
                 (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) * f);
}

Mat3d inverseTranspose(const Mat3d& matrix) {
    const Mat3d i = inverse(matrix);
    return Mat3d(i.m[0], i.m[3], i.m[6], i.m[1], i.m[4], i.m[7], i.m[2], i.m[5], i.m[8]);
}

bool hasNegativeDeterminant(const Mat4d& matrix) {
    // Laplace expansion along the first row, with the 2 x 2 minors of the lower two rows.
    const double* m = matrix.m;
    const double s0 = m[8] * m[13] - m[9] * m[12], s1 = m[8] * m[14] - m[10] * m[12];
    const double s2 = m[8] * m[15] - m[11] * m[12], s3 = m[9] * m[14] - m[10] * m[13];
    const double s4 = m[9] * m[15] - m[11] * m[13], s5 = m[10] * m[15] - m[11] * m[14];
    const double determinant =
        m[0] * (m[5] * s5 - m[6] * s4 + m[7] * s3) - m[1] * (m[4] * s5 - m[6] * s2 + m[7] * s1) +
        m[2] * (m[4] * s4 - m[5] * s2 + m[7] * s0) - m[3] * (m[4] * s3 - m[5] * s1 + m[6] * s0);
    return !(determinant >= 0.0);
}

Mat3d rotation(const Mat4d& matrix) {
    const Vec3d s = scale(matrix);
    const double axis[3] = {s.x, s.y, s.z};
    Mat3d rows(1, 0, 0, 0, 1, 0, 0, 0, 1);
    if (!(std::fabs(s.x) >= kSmallestScale && std::fabs(s.y) >= kSmallestScale &&
          std::fabs(s.z) >= kSmallestScale))
        return rows;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rows.m[i * 3 + j] = matrix.m[i * 4 + j] / axis[i];
    return rows;
}

}  // namespace qm::math
