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
