#pragma once

#include "corelib/math_types.h"

// Matrix helpers shared by the node model and the built-in node library. Matrices act on row
// vectors: a point p is carried to p x M, so a child's world matrix is child x parent.
namespace qm::math {

// The unit quaternion of a rotation matrix (trace method, normalised at the end).
Quatd toQuat(const Mat3d& rotation);

// Per axis: the length of row i's first three entries, negated when the product of the row's
// four entries is negative, times m[15].
Vec3d scale(const Mat4d& matrix);

// Translation (m[12] to m[14]), rotation of the rows divided by their scale (the identity when a
// scale is too small to divide by) and scale.
Xformd toXform(const Mat4d& matrix);

// The matrix whose rows are the rotation's axes times the scale, translated: the inverse of
// toXform for matrices without shear. The rotation is normalised first, as a transform applies it.
Mat4d toMat4(const Xformd& xform);

}  // namespace qm::math

namespace qm::math {

// translation + rotate(rotation / |rotation|, scale times point componentwise).
Vec3d apply(const Xformd& xform, const Vec3d& point);

// A vector turned by a unit quaternion: with t = 2 (q.xyz x v), v + w t + q.xyz x t.
Vec3d rotate(const Quatd& rotation, const Vec3d& vector);

// The inverse by cofactors. A determinant closer to zero than 1e-12 is taken for +1e-12, so the
// result is always finite, however singular the matrix.
Mat3d inverse(const Mat3d& matrix);

// The 4 x 4 inverse by cofactors, the determinant clamped as for the 3 x 3 one.
Mat4d inverse(const Mat4d& matrix);

// The transpose of inverse(): what carries normals when the matrix carries points.
Mat3d inverseTranspose(const Mat3d& matrix);

// Whether the determinant is not >= 0 (negative or not a number): the transform mirrors.
bool hasNegativeDeterminant(const Mat4d& matrix);

// The rotation part: row i's first three elements divided by scale(matrix)[i]; the identity when
// a scale is too small to divide by.
Mat3d rotation(const Mat4d& matrix);

}  // namespace qm::math
