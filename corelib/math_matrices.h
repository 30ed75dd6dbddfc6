#pragma once

#include <type_traits>

#include "corelib/math_vectors.h"

namespace qm::math {

// N x N matrix, row by row in `m`. Used as a transform, a 4 x 4 matrix keeps the three axis
// vectors in rows 0 to 2 and the translation in row 3 (m[12], m[13], m[14]). The zero value is
// the zero matrix.
template <int N, class T>
struct MatT {
    using Component = T;
    T m[N * N] = {};

    constexpr MatT() = default;
    template <class... Values>
    requires(sizeof...(Values) == N * N &&
             (std::is_convertible_v<Values, T> && ...)) constexpr MatT(Values... values)
        : m{static_cast<T>(values)...} {}
};

// Decomposed transform: a point is scaled component-wise by `scale`, rotated by the normalised
// `rotation` and moved by `translation`.
template <class T>
struct XformT {
    using Component = T;
    VecT<3, T> translation;
    QuatT<T> rotation;
    VecT<3, T> scale;

    constexpr XformT() = default;
    constexpr XformT(VecT<3, T> translation, QuatT<T> rotation, VecT<3, T> scale)
        : translation(translation), rotation(rotation), scale(scale) {}
};

using Mat3f = MatT<3, float>;
using Mat3d = MatT<3, double>;
using Mat3 = Mat3d;
using Mat3i = MatT<3, int>;
using Mat4f = MatT<4, float>;
using Mat4d = MatT<4, double>;
using Mat4 = Mat4d;
using Mat4i = MatT<4, int>;
using Xformf = XformT<float>;
using Xformd = XformT<double>;
using Xform = Xformd;
using Xformi = XformT<int>;

static_assert(sizeof(Mat3f) == 36 && sizeof(Mat3d) == 72 && sizeof(Mat3i) == 36);
static_assert(sizeof(Mat4f) == 64 && sizeof(Mat4d) == 128 && sizeof(Mat4i) == 64);
static_assert(sizeof(Xformf) == 40 && sizeof(Xformd) == 80 && sizeof(Xformi) == 40);
static_assert(alignof(Mat3f) == 4 && alignof(Mat3d) == 8 && alignof(Mat3i) == 4);
static_assert(alignof(Mat4f) == 4 && alignof(Mat4d) == 8 && alignof(Mat4i) == 4);
static_assert(alignof(Xformf) == 4 && alignof(Xformd) == 8 && alignof(Xformi) == 4);

}  // namespace qm::math
