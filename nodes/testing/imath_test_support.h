// Conversions between our matrices and Imath's, the oracle of the transform tests.
#pragma once

#include <Imath/ImathMatrix.h>
#include <Imath/ImathQuat.h>
#include <gtest/gtest.h>

#include "corelib/math_types.h"

namespace qm::testing {

inline math::Mat4d fromImath(const Imath::M44d& source) {
    math::Mat4d matrix;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) matrix.m[i * 4 + j] = source[i][j];
    return matrix;
}

inline Imath::M44d toImath(const math::Mat4d& source) {
    Imath::M44d matrix;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) matrix[i][j] = source.m[i * 4 + j];
    return matrix;
}

// A matrix that scales, then rotates by `angle` about `axis`, then translates.
inline Imath::M44d imathSrt(const Imath::V3d& scale, const Imath::V3d& axis, double angle,
                            const Imath::V3d& translation) {
    Imath::M44d s, r, t;
    s.setScale(scale);
    r.setAxisAngle(axis.normalized(), angle);
    t.setTranslation(translation);
    return s * r * t;
}

inline void expectNear(const math::Mat4d& actual, const Imath::M44d& expected, double tolerance) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(actual.m[i * 4 + j], expected[i][j], tolerance)
                << "element [" << i << "][" << j << "]";
}

}  // namespace qm::testing
