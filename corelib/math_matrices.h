#pragma once

#include <cmath>
#include <cstring>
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

    // The per-axis scale of a transform: the length of each axis row, negative when the
    // product of that row's four elements is (a mirrored axis), all times m[15].
    static VecT<3, T> scale(const MatT& matrix) requires(N == 4) {
        T factors[3];
        for (int row = 0; row < 3; ++row) {
            const T* axis = matrix.m + 4 * row;
            const T length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
            factors[row] = axis[0] * axis[1] * axis[2] * axis[3] < 0 ? -length : length;
        }
        return VecT<3, T>(factors[0] * matrix.m[15], factors[1] * matrix.m[15],
                          factors[2] * matrix.m[15]);
    }

    // The unit quaternion of a rotation (trace method, branching on the largest diagonal
    // element where the trace is not positive, so that nothing divides by a tiny number).
    static QuatT<T> toQuat(const MatT& rotation) requires(N == 3) {
        const auto r = [&](int row, int column) { return rotation.m[row * 3 + column]; };
        const T trace = r(0, 0) + r(1, 1) + r(2, 2);
        QuatT<T> q;
        if (trace > 0) {
            const T s = T(0.5) / std::sqrt(trace + 1);
            q = QuatT<T>((r(1, 2) - r(2, 1)) * s, (r(2, 0) - r(0, 2)) * s, (r(0, 1) - r(1, 0)) * s,
                         T(0.25) / s);
        } else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2)) {
            const T s = 2 * std::sqrt(1 + r(0, 0) - r(1, 1) - r(2, 2));
            q = QuatT<T>(T(0.25) * s, (r(0, 1) + r(1, 0)) / s, (r(0, 2) + r(2, 0)) / s,
                         (r(1, 2) - r(2, 1)) / s);
        } else if (r(1, 1) > r(2, 2)) {
            const T s = 2 * std::sqrt(1 + r(1, 1) - r(0, 0) - r(2, 2));
            q = QuatT<T>((r(0, 1) + r(1, 0)) / s, T(0.25) * s, (r(1, 2) + r(2, 1)) / s,
                         (r(2, 0) - r(0, 2)) / s);
        } else {
            const T s = 2 * std::sqrt(1 + r(2, 2) - r(0, 0) - r(1, 1));
            q = QuatT<T>((r(0, 2) + r(2, 0)) / s, (r(1, 2) + r(2, 1)) / s, T(0.25) * s,
                         (r(0, 1) - r(1, 0)) / s);
        }
        const T length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        return QuatT<T>(q.x / length, q.y / length, q.z / length, q.w / length);
    }

    // The rotations about x, y and z (row vectors: X(t) has rows (1,0,0), (0,c,s), (0,-s,c))
    // multiplied in the order the three letters name, "yzx" giving Y(y) Z(z) X(x); any other
    // text, null included, gives "xyz".
    static MatT fromEuler(T x, T y, T z, const char* order) requires(N == 3) {
        const T cx = std::cos(x), sx = std::sin(x);
        const T cy = std::cos(y), sy = std::sin(y);
        const T cz = std::cos(z), sz = std::sin(z);
        const MatT rx(1, 0, 0, 0, cx, sx, 0, -sx, cx);
        const MatT ry(cy, 0, -sy, 0, 1, 0, sy, 0, cy);
        const MatT rz(cz, sz, 0, -sz, cz, 0, 0, 0, 1);
        const auto axis = [&](char letter) -> const MatT& {
            return letter == 'x' ? rx : letter == 'y' ? ry : rz;
        };
        static constexpr const char* kOrders[] = {"xyz", "xzy", "yxz", "yzx", "zxy", "zyx"};
        const char* chosen = "xyz";
        if (order)
            for (const char* known : kOrders)
                if (std::strcmp(order, known) == 0) chosen = known;
        return axis(chosen[0]) * axis(chosen[1]) * axis(chosen[2]);
    }
};

// Decomposed transform: a point is scaled component-wise by `scale`, rotated by the normalised
// `rotation` and moved by `translation`.
// The row-major product a · b (with row vectors, a applied first).
template <int N, class T>
MatT<N, T> operator*(const MatT<N, T>& a, const MatT<N, T>& b) {
    MatT<N, T> result;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            for (int k = 0; k < N; ++k) result.m[i * N + j] += a.m[i * N + k] * b.m[k * N + j];
    return result;
}

template <class T>
struct XformT {
    using Component = T;
    VecT<3, T> translation;
    QuatT<T> rotation;
    VecT<3, T> scale;

    constexpr XformT() = default;
    constexpr XformT(VecT<3, T> offset, QuatT<T> turn, VecT<3, T> factors)
        : translation(offset), rotation(turn), scale(factors) {}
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
