#include "nodes/xform_math.h"

#include <cmath>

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
    const Vec3d s = scale(matrix);
    const double axis[3] = {s.x, s.y, s.z};
    Quatd rotation(0.0, 0.0, 0.0, 1.0);
    // A negative scale divides like a positive one, so the rows rebuilt from the parts give the
    // matrix back.
    if (std::fabs(s.x) >= kSmallestScale && std::fabs(s.y) >= kSmallestScale &&
        std::fabs(s.z) >= kSmallestScale) {
        Mat3d rows;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) rows.m[i * 3 + j] = matrix.m[i * 4 + j] / axis[i];
        rotation = toQuat(rows);
    }
    return Xformd(Vec3d(matrix.m[12], matrix.m[13], matrix.m[14]), rotation, s);
}

Mat4d toMat4(const Xformd& xform) {
    const Quatd& q = xform.rotation;
    const Vec3d& s = xform.scale;
    const Vec3d& t = xform.translation;
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    return Mat4d(s.x * (1.0 - 2.0 * (y * y + z * z)), s.x * 2.0 * (x * y + w * z),
                 s.x * 2.0 * (x * z - w * y), 0.0,  //
                 s.y * 2.0 * (x * y - w * z), s.y * (1.0 - 2.0 * (x * x + z * z)),
                 s.y * 2.0 * (y * z + w * x), 0.0,  //
                 s.z * 2.0 * (x * z + w * y), s.z * 2.0 * (y * z - w * x),
                 s.z * (1.0 - 2.0 * (x * x + y * y)), 0.0,  //
                 t.x, t.y, t.z, 1.0);
}

}  // namespace qm::math
