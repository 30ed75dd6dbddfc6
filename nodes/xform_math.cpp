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
    const Mat3d r = rotationMatrix(xform.rotation);
    const Vec3d& s = xform.scale;
    const Vec3d& t = xform.translation;
    return Mat4d(s.x * r.m[0], s.x * r.m[1], s.x * r.m[2], 0.0,  //
                 s.y * r.m[3], s.y * r.m[4], s.y * r.m[5], 0.0,  //
                 s.z * r.m[6], s.z * r.m[7], s.z * r.m[8], 0.0,  //
                 t.x, t.y, t.z, 1.0);
}

}  // namespace qm::math
