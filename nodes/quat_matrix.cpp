/*
 * Multiplies quaternions and turns one into a rotation matrix, working from the arguments alone.
 */
#include "nodes/quat_matrix.h"

#include <cmath>

namespace qm::math {

Quatd hamiltonProduct(const Quatd& a, const Quatd& b) {
    return Quatd(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                 a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                 a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                 a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

Mat3d rotationMatrix(const Quatd& q) {
    const double length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // With nothing to divide by, the zero quaternion keeps the formula's answer: the identity.
    const double scale = length > 0.0 ? 1.0 / length : 0.0;
    // Scaling by the inverse length turns (0, 0, 2, 0) into (0, 0, 1, 0), a half turn about z with
    // the diagonal -1, -1, 1. Without it the factors of 2 below would not give a rotation.
    const double x = q.x * scale, y = q.y * scale, z = q.z * scale, w = q.w * scale;
    return Mat3d(1.0 - 2.0 * (y * y + z * z), 2.0 * (x * y + w * z), 2.0 * (x * z - w * y),  //
                 2.0 * (x * y - w * z), 1.0 - 2.0 * (x * x + z * z), 2.0 * (y * z + w * x),  //
                 2.0 * (x * z + w * y), 2.0 * (y * z - w * x), 1.0 - 2.0 * (x * x + y * y));
}

}  // namespace qm::math
