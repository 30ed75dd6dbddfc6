#pragma once

#include <type_traits>

#include "corelib/math_equality.h"
#include "corelib/types.h"

namespace qm::math {

// Colour channels: with float or double components 1 is full intensity, with 8-bit channels 255.
template <class T>
struct RgbT {
    using Component = T;
    T r = 0, g = 0, b = 0;

    constexpr RgbT() = default;
    constexpr RgbT(T red, T green, T blue) : r(red), g(green), b(blue) {}
};

template <class T>
struct RgbaT {
    using Component = T;
    T r = 0, g = 0, b = 0, a = 0;

    constexpr RgbaT() = default;
    constexpr RgbaT(T red, T green, T blue, T alpha) : r(red), g(green), b(blue), a(alpha) {}
    // An opaque colour from whole channel values, such as opaque black (0, 0, 0).
    constexpr RgbaT(int red, int green, int blue) requires(!std::is_integral_v<T>)
        : r(T(red)), g(T(green)), b(T(blue)), a(T(1)) {}

    static constexpr RgbaT fromRgb(T red, T green, T blue) { return RgbaT(red, green, blue, T(1)); }
};

// Hue in degrees (0 to below 360), saturation and value.
template <class T>
struct HsvT {
    using Component = T;
    T h = 0, s = 0, v = 0;

    constexpr HsvT() = default;
    constexpr HsvT(T hue, T saturation, T value) : h(hue), s(saturation), v(value) {}
};

// Hue, saturation and lightness.
template <class T>
struct HslT {
    using Component = T;
    T h = 0, s = 0, l = 0;

    constexpr HslT() = default;
    constexpr HslT(T hue, T saturation, T lightness) : h(hue), s(saturation), l(lightness) {}
};

// Packed colours of four 8-bit channels. They are stored, compared, formatted and parsed as one
// 32-bit value; nothing takes their channels apart. The constructors are explicit so that a
// plain integer never turns into a colour by accident.
struct Argb8 {
    using Component = uint32;
    uint32 value = 0;

    constexpr Argb8() = default;
    constexpr explicit Argb8(uint32 bits) : value(bits) {}
};

struct ColorRef {
    using Component = uint32;
    uint32 value = 0;

    constexpr ColorRef() = default;
    constexpr explicit ColorRef(uint32 bits) : value(bits) {}
};

using Rgbf = RgbT<float>;
using Rgbd = RgbT<double>;
using Rgb = Rgbd;
using Rgb8 = RgbT<unsigned char>;
using Rgbaf = RgbaT<float>;
using Rgbad = RgbaT<double>;
using Rgba = Rgbad;
using Rgba8 = RgbaT<unsigned char>;
using Hsvf = HsvT<float>;
using Hsvd = HsvT<double>;
using Hslf = HslT<float>;
using Hsld = HslT<double>;

static_assert(sizeof(Rgbf) == 12 && sizeof(Rgbd) == 24 && sizeof(Rgb8) == 3);
static_assert(sizeof(Rgbaf) == 16 && sizeof(Rgbad) == 32 && sizeof(Rgba8) == 4);
static_assert(sizeof(Hsvf) == 12 && sizeof(Hsvd) == 24 && sizeof(Hslf) == 12 && sizeof(Hsld) == 24);
static_assert(sizeof(Argb8) == 4 && sizeof(ColorRef) == 4);
static_assert(alignof(Rgbf) == 4 && alignof(Rgbd) == 8 && alignof(Rgb8) == 1);
static_assert(alignof(Rgbaf) == 4 && alignof(Rgbad) == 8 && alignof(Rgba8) == 1);
static_assert(alignof(Hsvf) == 4 && alignof(Hsvd) == 8 && alignof(Hslf) == 4 && alignof(Hsld) == 8);
static_assert(alignof(Argb8) == 4 && alignof(ColorRef) == 4);

}  // namespace qm::math
