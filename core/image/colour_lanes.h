#pragma once

#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/geometry/ray_records.h"
#include "corelib/math_matrices.h"
#include "corelib/types.h"

// The arithmetic of the per-pixel colour kernels, written once for one colour (components of
// type float) and for four colours side by side (FloatLanes: lane l of every component belongs
// to colour l). Both perform the same operations in the same order, with no branch on a value,
// so a colour gets the same bits whichever way it is mapped; nothing divides by zero or
// overflows on the way (a lane's unused result is computed from a safe operand), so no
// floating-point exception flag is raised that the engine's error tracking would see.
namespace qm::vessa {

typedef float FloatLanes __attribute__((vector_size(16)));
typedef int32 IntLanes __attribute__((vector_size(16)));
constexpr uint32 kColourLanes = 4;

template <class T>
struct Colour3 {
    T x, y, z;
};

// The integer and mask type beside a component type: comparisons of floats give a bool, of
// lanes a mask of all bits set where true.
template <class T>
struct LaneTraits {
    using Int = int32;
};
template <>
struct LaneTraits<FloatLanes> {
    using Int = IntLanes;
};

template <class T>
inline T splat(float value) {
    if constexpr (std::is_same_v<T, float>)
        return value;
    else
        return T{value, value, value, value};
}

template <class Int>
inline Int splatInt(int32 value) {
    if constexpr (std::is_same_v<Int, int32>)
        return value;
    else
        return Int{value, value, value, value};
}

inline float select(bool condition, float a, float b) {
    return condition ? a : b;
}
inline FloatLanes select(IntLanes mask, FloatLanes a, FloatLanes b) {
    return (FloatLanes)(((IntLanes)a & mask) | ((IntLanes)b & ~mask));
}
inline int32 select(bool condition, int32 a, int32 b) {
    return condition ? a : b;
}
inline IntLanes select(IntLanes mask, IntLanes a, IntLanes b) {
    return (a & mask) | (b & ~mask);
}

// b where a is not greater (or not smaller): a NaN gives b.
template <class T>
inline T maxOf(T a, T b) {
    return select(a > b, a, b);
}
template <class T>
inline T minOf(T a, T b) {
    return select(a < b, a, b);
}
// Into [0, 1]; NaN gives 0.
template <class T>
inline T clampedToUnit(T v) {
    return select(v > splat<T>(0), minOf(v, splat<T>(1)), splat<T>(0));
}
template <class T>
inline T absOf(T v) {
    return select(v < splat<T>(0), -v, v);
}

template <class T>
inline typename LaneTraits<T>::Int bitsOf(T v) {
    if constexpr (std::is_same_v<T, float>) {
        int32 bits;
        std::memcpy(&bits, &v, sizeof bits);
        return bits;
    } else {
        return (IntLanes)v;
    }
}
template <class T>
inline T fromBits(typename LaneTraits<T>::Int bits) {
    if constexpr (std::is_same_v<T, float>) {
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    } else {
        return (FloatLanes)bits;
    }
}
// Toward zero, for values within 32 bits.
template <class T>
inline typename LaneTraits<T>::Int truncated(T v) {
    if constexpr (std::is_same_v<T, float>)
        return int32(v);
    else
        return __builtin_convertvector(v, IntLanes);
}
template <class T>
inline T toFloat(typename LaneTraits<T>::Int v) {
    if constexpr (std::is_same_v<T, float>)
        return float(v);
    else
        return __builtin_convertvector(v, FloatLanes);
}
// The whole number nearest below, for values within 32 bits.
template <class T>
inline T floorOf(T v) {
    const T t = toFloat<T>(truncated(v));
    return select(t > v, t - splat<T>(1), t);
}

// table[index] per lane.
inline float gather(const float* table, int32 index) {
    return table[index];
}
inline FloatLanes gather(const float* table, IntLanes index) {
    return FloatLanes{table[index[0]], table[index[1]], table[index[2]], table[index[3]]};
}

template <class T>
inline Colour3<T> operator*(const Colour3<T>& c, float s) {
    return {c.x * s, c.y * s, c.z * s};
}
template <class T>
inline Colour3<T> mul3x3(const math::Mat3f& m, const Colour3<T>& v) {
    return {m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[3] * v.x + m.m[4] * v.y + m.m[5] * v.z,
            m.m[6] * v.x + m.m[7] * v.y + m.m[8] * v.z};
}

// 2^p, to about 1e-7 relative: 2^round(p), in two halves so that each is a normal float, times
// a degree-7 polynomial of e^(f ln 2) for the rest f in [-0.5, 0.5]. Below 2^-126 (the smallest
// normal float) it is 0, at 2^128 and above infinity; the arithmetic never leaves the range.
template <class T>
inline T exp2Of(T p) {
    // The largest float below 128: the rest stays below 0 where the whole part is 128.
    const T clampedP = minOf(maxOf(p, splat<T>(-126)), splat<T>(127.99999f));
    const T whole = floorOf(clampedP + splat<T>(0.5f));
    const T u = (clampedP - whole) * 0.6931472f;
    // The terms in pairs (Estrin's scheme): a short chain of dependent steps.
    const T u2 = u * u, u4 = u2 * u2;
    const T fraction = (splat<T>(1) + u) + u2 * (splat<T>(0.5f) + u * (1.0f / 6)) +
                       u4 * ((splat<T>(1.0f / 24) + u * (1.0f / 120)) +
                             u2 * (splat<T>(1.0f / 720) + u * (1.0f / 5040)));
    const auto power = truncated(whole);
    const auto half = power >> 1;
    const T scaled =
        fraction * fromBits<T>((half + 127) << 23) * fromBits<T>((power - half + 127) << 23);
    const T zeroOr = select(p < splat<T>(-126), splat<T>(0), scaled);
    return select(p >= splat<T>(128), splat<T>(INFINITY), zeroOr);
}

// log2 x for normal x > 0, to about 1e-7 absolute: the exponent bits plus ln m / ln 2 for the
// mantissa m in [sqrt(1/2), sqrt(2)), from the series 2 atanh((m - 1) / (m + 1)).
template <class T>
inline T log2Of(T x) {
    const auto bits = bitsOf(x);
    const auto biased = (bits >> 23) - 127;
    T m = fromBits<T>((bits & 0x7fffff) | 0x3f800000);
    const auto high = m > splat<T>(1.4142135f);
    m = select(high, m * 0.5f, m);
    const auto exponent = select(high, biased + 1, biased);
    const T s = (m - splat<T>(1)) / (m + splat<T>(1));
    const T s2 = s * s;
    // |s| <= 0.1716: the first term left out, s^8 / 9, is below 1e-7.
    const T series =
        splat<T>(1) + s2 * (splat<T>(1.0f / 3) + s2 * (splat<T>(1.0f / 5) + s2 * (1.0f / 7)));
    return toFloat<T>(exponent) + s * series * 2.8853901f;  // 2 / ln 2
}

// x^y for x >= 0 (anything not above the smallest normal float, NaN too, counts as 0) and a
// finite y: 1 when y is 0, whatever x; 0 or infinity for x = 0 as y is positive or negative;
// exactly x when y is 1 (the operators' default exponents give 1). Otherwise the relative error
// is about 1e-7 (1 + |y log2 x|).
template <class T>
inline T powOf(T x, float y) {
    if (y == 0) return splat<T>(1);
    if (y == 1) return select(x >= splat<T>(FLT_MIN), x, splat<T>(0));
    const auto normal = x >= splat<T>(FLT_MIN);
    const T power = exp2Of(log2Of(select(normal, x, splat<T>(1))) * y);
    return select(normal, power, splat<T>(y > 0 ? 0.0f : INFINITY));
}

// hsvToRgb(hue, 1, 1) for a hue in [0, 360] degrees, in closed form: each component a clamped
// ramp of hue / 60.
template <class T>
inline Colour3<T> saturatedHue(T hue) {
    const T k = hue * (1.0f / 60);
    return {clampedToUnit(absOf(k - splat<T>(3)) - splat<T>(1)),
            clampedToUnit(splat<T>(2) - absOf(k - splat<T>(2))),
            clampedToUnit(splat<T>(2) - absOf(k - splat<T>(4)))};
}

// Four colours of an array into the lanes, and back: three 16-byte blocks and their shuffles.
inline Colour3<FloatLanes> loadLanes(const float3* colours) {
    FloatLanes a, b, c;  // x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3
    std::memcpy(&a, colours, sizeof a);
    std::memcpy(&b, reinterpret_cast<const char*>(colours) + sizeof a, sizeof b);
    std::memcpy(&c, reinterpret_cast<const char*>(colours) + 2 * sizeof a, sizeof c);
    return {__builtin_shufflevector(__builtin_shufflevector(a, b, 0, 3, 6, 7), c, 0, 1, 2, 5),
            __builtin_shufflevector(__builtin_shufflevector(a, b, 1, 4, 7, 7), c, 0, 1, 2, 6),
            __builtin_shufflevector(__builtin_shufflevector(a, b, 2, 5, 5, 5), c, 0, 1, 4, 7)};
}
inline void storeLanes(float3* colours, const Colour3<FloatLanes>& l) {
    const FloatLanes a =
        __builtin_shufflevector(__builtin_shufflevector(l.x, l.y, 0, 4, 1, 5), l.z, 0, 1, 4, 2);
    const FloatLanes b =
        __builtin_shufflevector(__builtin_shufflevector(l.y, l.z, 1, 5, 2, 6), l.x, 0, 1, 6, 2);
    const FloatLanes c =
        __builtin_shufflevector(l.z, __builtin_shufflevector(l.x, l.y, 3, 7, 3, 7), 2, 4, 5, 3);
    std::memcpy(static_cast<void*>(colours), &a, sizeof a);
    std::memcpy(reinterpret_cast<char*>(colours) + sizeof a, &b, sizeof b);
    std::memcpy(reinterpret_cast<char*>(colours) + 2 * sizeof a, &c, sizeof c);
}

// The first `count` (1 to 3) colours of an array into the lanes, the unused lanes repeating the
// first colour; and back.
inline Colour3<FloatLanes> loadLanes(const float3* colours, uint32 count) {
    float3 four[kColourLanes];
    for (uint32 i = 0; i < kColourLanes; ++i) four[i] = colours[i < count ? i : 0];
    return loadLanes(four);
}
inline void storeLanes(float3* colours, uint32 count, const Colour3<FloatLanes>& lanes) {
    float3 four[kColourLanes];
    storeLanes(four, lanes);
    for (uint32 i = 0; i < count; ++i) colours[i] = four[i];
}

}  // namespace qm::vessa
