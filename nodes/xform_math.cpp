/*
 * Splits 4 x 4 row-vector matrices into translation, rotation and scale, puts such parts together
 * again, applies them to points, and inverts 3 x 3 and 4 x 4 matrices. Decomposing needs the scale
 * first, since the rows are divided by it before a quaternion is formed; composing and applying go
 * the other way, scale, then rotation, then translation. Both inverses put a floor under the
 * determinant, while the mirror test reads it unclamped from the same minors. The functions share
 * no mutable state and return their results by value.
 */
#include "nodes/xform_math.h"

#include <cmath>

#include "nodes/quat_matrix.h"

namespace qm::math {

namespace {

// Below this a row's scale is taken for zero: dividing by it would blow the rotation up.
constexpr double kSmallestScale = 1e-12;

}  // namespace

// The scale has to be out of the rows beforehand: toXform passes what rotation() returned, not the
// upper 3 x 3 block of its matrix.
Quatd toQuat(const Mat3d& rotation) {
    return Mat3d::toQuat(rotation);
}

Vec3d scale(const Mat4d& matrix) {
    return Mat4d::scale(matrix);
}

// The scale is computed here and again inside rotation(); both must come from the same function,
// so that a sign divided out of a row is kept in the scale.
Xformd toXform(const Mat4d& matrix) {
    // A negative scale divides like a positive one, so the rows rebuilt from the parts give the
    // matrix back; the identity rotation turns into the identity quaternion.
    return Xformd(Vec3d(matrix.m[12], matrix.m[13], matrix.m[14]), toQuat(rotation(matrix)),
                  scale(matrix));
}

// Row i of the rotation is multiplied by scale component i, which applies the scale before the
// rotation for row vectors. For the same reason the translation fills the last row, and the last
// column stays 0, 0, 0, 1.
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

// The order of the arguments sets the sign: x cross y is +z, y cross x is -z. rotate() relies on
// the axis coming first.
Vec3d cross(const Vec3d& a, const Vec3d& b) {
    return Vec3d(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Below this magnitude a determinant is taken for +1e-12.
constexpr double kSmallestDeterminant = 1e-12;

}  // namespace

// The quaternion needs a nonzero length, because its components are divided by it. Any positive
// common factor drops out, so 2q moves a point exactly as q does. Scaling must precede the turn,
// since the scale belongs to the axes before rotation.
Vec3d apply(const Xformd& xform, const Vec3d& point) {
    const Quatd& q = xform.rotation;
    const double length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    const Quatd unit(q.x / length, q.y / length, q.z / length, q.w / length);
    const Vec3d scaled(point.x * xform.scale.x, point.y * xform.scale.y, point.z * xform.scale.z);
    const Vec3d turned = rotate(unit, scaled);
    return Vec3d(turned.x + xform.translation.x, turned.y + xform.translation.y,
                 turned.z + xform.translation.z);
}

// Does not normalise, so a caller must pass a unit quaternion, as apply() does. A quarter turn
// about z, (0, 0, h, h) with h = sqrt(0.5), takes (1, 0, 0) to t = (0, 2h, 0) and u = (-1, 0, 0),
// which add up to (0, 1, 0).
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
    // The cofactor's minus sign is folded into the order of the two products.
    const double c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
    const double c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
    double determinant = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
    // Written as a negated >= so that a NaN determinant is replaced too. For the rows (1, 2, 3),
    // (2, 4, 6), (0, 1, 1) the sum is -2 - 4 + 6 = 0, so f becomes 1e12 and the first element
    // -2e12 rather than an infinity.
    if (!(std::fabs(determinant) >= kSmallestDeterminant)) determinant = kSmallestDeterminant;
    const double f = 1.0 / determinant;
    return Mat3d(c00 * f, (a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2)) * f,
                 (a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1)) * f,  //
                 c01 * f, (a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0)) * f,
                 (a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2)) * f,  //
                 c02 * f, (a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1)) * f,
                 (a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0)) * f);
}

// Reads the inverse column by column. A stretch by 2 along x gives 0.5 there, and a pure rotation
// gives itself back.
Mat3d inverseTranspose(const Mat3d& matrix) {
    const Mat3d i = inverse(matrix);
    return Mat3d(i.m[0], i.m[3], i.m[6], i.m[1], i.m[4], i.m[7], i.m[2], i.m[5], i.m[8]);
}

namespace {

// The 2 x 2 minors of the upper two rows (s) and of the lower two rows (c) of a 4 x 4 matrix, in
// which its determinant and cofactors are written.
struct Minors4 {
    // Both arrays number the column pairs 01, 02, 03, 12, 13, 23, so s[i] and c[5 - i] cover
    // complementary columns. The determinant and the inverse depend on this numbering.
    explicit Minors4(const Mat4d& matrix) {
        const double* a = matrix.m;
        s[0] = a[0] * a[5] - a[4] * a[1];
        s[1] = a[0] * a[6] - a[4] * a[2];
        s[2] = a[0] * a[7] - a[4] * a[3];
        s[3] = a[1] * a[6] - a[5] * a[2];
        s[4] = a[1] * a[7] - a[5] * a[3];
        s[5] = a[2] * a[7] - a[6] * a[3];
        c[5] = a[10] * a[15] - a[14] * a[11];
        c[4] = a[9] * a[15] - a[13] * a[11];
        c[3] = a[9] * a[14] - a[13] * a[10];
        c[2] = a[8] * a[15] - a[12] * a[11];
        c[1] = a[8] * a[14] - a[12] * a[10];
        c[0] = a[8] * a[13] - a[12] * a[9];
    }
    // Laplace expansion over the upper two rows. With a last column of 0, 0, 0, 1 the terms of
    // s[2], s[4] and s[5] vanish and the 3 x 3 determinant remains.
    double determinant() const {
        return s[0] * c[5] - s[1] * c[4] + s[2] * c[3] + s[3] * c[2] - s[4] * c[1] + s[5] * c[0];
    }
    double s[6], c[6];
};

}  // namespace

// The first two columns of the result use the lower minors c and the last two the upper minors s,
// because a cofactor leaves out its own row and the result is transposed.
Mat4d inverse(const Mat4d& matrix) {
    const Minors4 minors(matrix);
    const double* s = minors.s;
    const double* c = minors.c;
    const double* a = matrix.m;
    double determinant = minors.determinant();
    if (!(std::fabs(determinant) >= kSmallestDeterminant)) determinant = kSmallestDeterminant;
    const double f = 1.0 / determinant;
    return Mat4d((a[5] * c[5] - a[6] * c[4] + a[7] * c[3]) * f,
                 (-a[1] * c[5] + a[2] * c[4] - a[3] * c[3]) * f,
                 (a[13] * s[5] - a[14] * s[4] + a[15] * s[3]) * f,
                 (-a[9] * s[5] + a[10] * s[4] - a[11] * s[3]) * f,  //
                 (-a[4] * c[5] + a[6] * c[2] - a[7] * c[1]) * f,
                 (a[0] * c[5] - a[2] * c[2] + a[3] * c[1]) * f,
                 (-a[12] * s[5] + a[14] * s[2] - a[15] * s[1]) * f,
                 (a[8] * s[5] - a[10] * s[2] + a[11] * s[1]) * f,  //
                 (a[4] * c[4] - a[5] * c[2] + a[7] * c[0]) * f,
                 (-a[0] * c[4] + a[1] * c[2] - a[3] * c[0]) * f,
                 (a[12] * s[4] - a[13] * s[2] + a[15] * s[0]) * f,
                 (-a[8] * s[4] + a[9] * s[2] - a[11] * s[0]) * f,  //
                 (-a[4] * c[3] + a[5] * c[1] - a[6] * c[0]) * f,
                 (a[0] * c[3] - a[1] * c[1] + a[2] * c[0]) * f,
                 (-a[12] * s[3] + a[13] * s[1] - a[14] * s[0]) * f,
                 (a[8] * s[3] - a[9] * s[1] + a[10] * s[0]) * f);
}

// Uses the raw determinant: the clamp in inverse() would turn a tiny negative one positive and
// lose the mirroring. Zero counts as not mirrored.
bool hasNegativeDeterminant(const Mat4d& matrix) {
    return !(Minors4(matrix).determinant() >= 0.0);
}

// One scale that is too small, or NaN, makes the whole result the identity, not just its own row.
// Otherwise each row is only divided, not made orthogonal to the others, so shear stays in the
// result.
Mat3d rotation(const Mat4d& matrix) {
    const Vec3d s = scale(matrix);
    const double axis[3] = {s.x, s.y, s.z};
    Mat3d rows(1, 0, 0, 0, 1, 0, 0, 0, 1);
    if (!(std::fabs(s.x) >= kSmallestScale && std::fabs(s.y) >= kSmallestScale &&
          std::fabs(s.z) >= kSmallestScale))
        return rows;
    // The source has four entries per row and the result three, hence the two strides.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rows.m[i * 3 + j] = matrix.m[i * 4 + j] / axis[i];
    return rows;
}

}  // namespace qm::math
