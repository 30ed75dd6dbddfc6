#pragma once

#include <cmath>

#include "corelib/math_equality.h"

namespace qm::math {

namespace detail {

// Component runs shared by types of the same layout (a vector and its point counterpart, a
// four-vector and a quaternion). Every component starts at zero.
template <class T>
struct Xy {
    using Component = T;
    T x = 0, y = 0;

    constexpr Xy() = default;
    constexpr Xy(T first, T second) : x(first), y(second) {}
};

template <class T>
struct Xyz {
    using Component = T;
    T x = 0, y = 0, z = 0;

    constexpr Xyz() = default;
    constexpr Xyz(T first, T second, T third) : x(first), y(second), z(third) {}
};

template <class T>
struct Xyzw {
    using Component = T;
    T x = 0, y = 0, z = 0, w = 0;

    constexpr Xyzw() = default;
    constexpr Xyzw(T first, T second, T third, T fourth)
        : x(first), y(second), z(third), w(fourth) {}
};

}  // namespace detail

// Direction vector of N components: x, y, then z and w as N allows.
template <int N, class T>
struct VecT;

template <class T>
struct VecT<2, T> : detail::Xy<T> {
    using detail::Xy<T>::Xy;
};

template <class T>
struct VecT<3, T> : detail::Xyz<T> {
    using detail::Xyz<T>::Xyz;

    static constexpr VecT fromFloat(float x, float y, float z) { return VecT(T(x), T(y), T(z)); }
    // Sign flips and clears on the sign bit, so 0 negates to -0.
    static VecT negate(const VecT& v) { return VecT(-v.x, -v.y, -v.z); }
    static VecT abs(const VecT& v) { return VecT(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }
    static bool nearlyEqual(const VecT& a, const VecT& b) {
        constexpr T kTolerance = T(1e-12);
        return std::fabs(a.x - b.x) < kTolerance && std::fabs(a.y - b.y) < kTolerance &&
               std::fabs(a.z - b.z) < kTolerance;
    }
    static constexpr T dot(const VecT& a, const VecT& b) {
        return a.x * b.x + a.y * b.y + a.z * b.z;
    }
    static constexpr VecT cross(const VecT& a, const VecT& b) {
        return VecT(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    static T length(const VecT& v) { return std::sqrt(dot(v, v)); }
    // No guard for the zero vector: callers pass directions.
    static VecT normalized(const VecT& v) { return v * (T(1) / length(v)); }

    friend constexpr VecT operator+(const VecT& a, const VecT& b) {
        return VecT(a.x + b.x, a.y + b.y, a.z + b.z);
    }
    friend constexpr VecT operator-(const VecT& a, const VecT& b) {
        return VecT(a.x - b.x, a.y - b.y, a.z - b.z);
    }
    friend constexpr VecT operator*(const VecT& v, T s) { return VecT(v.x * s, v.y * s, v.z * s); }
};

template <class T>
struct VecT<4, T> : detail::Xyzw<T> {
    using detail::Xyzw<T>::Xyzw;
};

// Point (position): the same layout as the vector of the same N.
template <int N, class T>
struct PosT;

template <class T>
struct PosT<2, T> : detail::Xy<T> {
    using detail::Xy<T>::Xy;
};

template <class T>
struct PosT<3, T> : detail::Xyz<T> {
    using detail::Xyz<T>::Xyz;
};

// Rotation quaternion, scalar part last: (x, y, z) is the vector part, w the scalar part.
// The zero value is (0, 0, 0, 0), not the identity rotation.
template <class T>
struct QuatT : detail::Xyzw<T> {
    using detail::Xyzw<T>::Xyzw;
};

using Vec2f = VecT<2, float>;
using Vec2d = VecT<2, double>;
using Vec2 = Vec2d;
using Vec2i = VecT<2, int>;
using Vec2u = VecT<2, unsigned>;
using Vec3f = VecT<3, float>;
using Vec3d = VecT<3, double>;
using Vec3 = Vec3d;
using Vec3i = VecT<3, int>;
using Vec3u = VecT<3, unsigned>;
using Vec4f = VecT<4, float>;
using Vec4d = VecT<4, double>;
using Vec4 = Vec4d;
using Vec4i = VecT<4, int>;
using Vec4u = VecT<4, unsigned>;
using Pos2f = PosT<2, float>;
using Pos2d = PosT<2, double>;
using Pos2 = Pos2d;
using Pos2i = PosT<2, int>;
using Pos3f = PosT<3, float>;
using Pos3d = PosT<3, double>;
using Pos3 = Pos3d;
using Pos3i = PosT<3, int>;
using Quatf = QuatT<float>;
using Quatd = QuatT<double>;
using Quat = Quatd;

// The layouts other code relies on: sizes are component count times component size, and
// alignment is that of one component.
static_assert(sizeof(Vec2f) == 8 && sizeof(Vec2d) == 16 && sizeof(Vec2i) == 8 &&
              sizeof(Vec2u) == 8);
static_assert(sizeof(Vec3f) == 12 && sizeof(Vec3d) == 24 && sizeof(Vec3i) == 12 &&
              sizeof(Vec3u) == 12);
static_assert(sizeof(Vec4f) == 16 && sizeof(Vec4d) == 32 && sizeof(Vec4i) == 16 &&
              sizeof(Vec4u) == 16);
static_assert(sizeof(Pos2f) == 8 && sizeof(Pos2d) == 16 && sizeof(Pos2i) == 8);
static_assert(sizeof(Pos3f) == 12 && sizeof(Pos3d) == 24 && sizeof(Pos3i) == 12);
static_assert(sizeof(Quatf) == 16 && sizeof(Quatd) == 32);
static_assert(alignof(Vec2f) == 4 && alignof(Vec2d) == 8 && alignof(Vec2i) == 4 &&
              alignof(Vec2u) == 4);
static_assert(alignof(Vec3f) == 4 && alignof(Vec3d) == 8 && alignof(Vec3i) == 4 &&
              alignof(Vec3u) == 4);
static_assert(alignof(Vec4f) == 4 && alignof(Vec4d) == 8 && alignof(Vec4i) == 4 &&
              alignof(Vec4u) == 4);
static_assert(alignof(Pos2f) == 4 && alignof(Pos2d) == 8 && alignof(Pos2i) == 4);
static_assert(alignof(Pos3f) == 4 && alignof(Pos3d) == 8 && alignof(Pos3i) == 4);
static_assert(alignof(Quatf) == 4 && alignof(Quatd) == 8);

}  // namespace qm::math
