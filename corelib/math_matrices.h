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

    // ---- 4 x 4 transforms (row by row, translation in row 3) ----
    static constexpr MatT scale(T x, T y, T z) requires(N == 4) {
        return MatT(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1);
    }
    static constexpr MatT translation(T x, T y, T z) requires(N == 4) {
        return MatT(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
    }
    // Rows (r0, 0), (r1, 0), (r2, 0), (r3, 1).
    static constexpr MatT fromAxes(const VecT<3, T>& r0, const VecT<3, T>& r1, const VecT<3, T>& r2,
                                   const VecT<3, T>& r3) requires(N == 4) {
        return MatT(r0.x, r0.y, r0.z, 0, r1.x, r1.y, r1.z, 0, r2.x, r2.y, r2.z, 0, r3.x, r3.y, r3.z,
                    1);
    }
    static constexpr MatT copy(const MatT& matrix) { return matrix; }
    static constexpr MatT copyOrZero(const MatT* matrix) { return matrix ? *matrix : MatT(); }
    static constexpr MatT transpose(const MatT& matrix) {
        MatT result;
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) result.m[i * N + j] = matrix.m[j * N + i];
        return result;
    }
    // R times rows 0 to 2 of M (all four columns); row 3 of M unchanged.
    static constexpr MatT mul3(const MatT& matrix, const MatT<3, T>& rotation) requires(N == 4) {
        MatT result = matrix;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j) {
                T sum = 0;
                for (int k = 0; k < 3; ++k) sum += rotation.m[i * 3 + k] * matrix.m[k * 4 + j];
                result.m[i * 4 + j] = sum;
            }
        return result;
    }
    // The adjugate over the cofactor determinant. A singular (zero) or non-finite determinant is
    // taken as +1e-12, so the result is large but finite; any other determinant keeps its value
    // and sign, so tiny and mirrored transforms invert exactly.
    static MatT inverse(const MatT& matrix) requires(N == 4) {
        const T* a = matrix.m;
        // 2 x 2 minors of rows 0-1 (s) and rows 2-3 (c).
        const T s0 = a[0] * a[5] - a[4] * a[1], s1 = a[0] * a[6] - a[4] * a[2];
        const T s2 = a[0] * a[7] - a[4] * a[3], s3 = a[1] * a[6] - a[5] * a[2];
        const T s4 = a[1] * a[7] - a[5] * a[3], s5 = a[2] * a[7] - a[6] * a[3];
        const T c5 = a[10] * a[15] - a[14] * a[11], c4 = a[9] * a[15] - a[13] * a[11];
        const T c3 = a[9] * a[14] - a[13] * a[10], c2 = a[8] * a[15] - a[12] * a[11];
        const T c1 = a[8] * a[14] - a[12] * a[10], c0 = a[8] * a[13] - a[12] * a[9];
        T det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
        if (det == 0 || !std::isfinite(det)) det = T(1e-12);
        const T f = 1 / det;
        return MatT(
            (a[5] * c5 - a[6] * c4 + a[7] * c3) * f, (-a[1] * c5 + a[2] * c4 - a[3] * c3) * f,
            (a[13] * s5 - a[14] * s4 + a[15] * s3) * f, (-a[9] * s5 + a[10] * s4 - a[11] * s3) * f,
            (-a[4] * c5 + a[6] * c2 - a[7] * c1) * f, (a[0] * c5 - a[2] * c2 + a[3] * c1) * f,
            (-a[12] * s5 + a[14] * s2 - a[15] * s1) * f, (a[8] * s5 - a[10] * s2 + a[11] * s1) * f,
            (a[4] * c4 - a[5] * c2 + a[7] * c0) * f, (-a[0] * c4 + a[1] * c2 - a[3] * c0) * f,
            (a[12] * s4 - a[13] * s2 + a[15] * s0) * f, (-a[8] * s4 + a[9] * s2 - a[11] * s0) * f,
            (-a[4] * c3 + a[5] * c1 - a[6] * c0) * f, (a[0] * c3 - a[1] * c1 + a[2] * c0) * f,
            (-a[12] * s3 + a[13] * s1 - a[14] * s0) * f, (a[8] * s3 - a[9] * s1 + a[10] * s0) * f);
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
