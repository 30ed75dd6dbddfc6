#pragma once

#include <cfloat>

#include "core/geometry/ray_records.h"
#include "core/image/colour_lanes.h"
#include "corelib/math_matrices.h"
#include "corelib/string.h"

namespace qm::vessa {

// Matrices of colour spaces, row-major: a matrix maps a column vector.
using ColourMatrix = math::Mat3f;

// An RGB colour space: its primaries and white as CIE xy chromaticities, and its matrices.
struct RgbColorSpace {
    float2 red, green, blue, white;
    ColourMatrix xyzToRgb;
    ColourMatrix rgbToXyz;
};

// The colour-space functions fail on degenerate input: false, with the reason in `error`.

// The space of the given primaries and white: RGB (1, 1, 1) maps to the white at Y = 1.
bool makeRgbColorSpace(RgbColorSpace& space, float2 red, float2 green, float2 blue, float2 white,
                       String& error);
// `cone` (rows: the cone signals of XYZ) with each row divided by that cone's response to the
// white at Y = 1, so that the white gives (1, 1, 1).
bool adaptToWhite(ColourMatrix& adapted, const ColourMatrix& cone, float2 white, String& error);
bool inverse3x3(ColourMatrix& inverse, const ColourMatrix& matrix, String& error);

inline float3 mul3x3(const ColourMatrix& m, const float3& v) {
    const Colour3<float> c = mul3x3(m, Colour3<float>{v.x, v.y, v.z});
    return float3(c.x, c.y, c.z);
}
// The product a b: b applied first. In double precision, so that a product of constants rounds
// once.
constexpr ColourMatrix mul3x3(const ColourMatrix& a, const ColourMatrix& b) {
    ColourMatrix product;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += double(a.m[3 * i + k]) * b.m[3 * k + j];
            product.m[3 * i + j] = float(sum);
        }
    return product;
}

// The point where the segment from `grey` (first clamped into the cube, NaN taken as 0) towards
// `rgb` leaves the unit cube, or `rgb` itself when it lies inside: the hue is kept and the
// colour desaturated towards the grey.
template <class T>
Colour3<T> clipToUnitCube(const Colour3<T>& grey, const Colour3<T>& rgb) {
    const T g[3] = {clampedToUnit(grey.x), clampedToUnit(grey.y), clampedToUnit(grey.z)};
    const T direction[3] = {rgb.x - g[0], rgb.y - g[1], rgb.z - g[2]};
    const T none = splat<T>(2);
    T limit = splat<T>(1);
    for (int axis = 0; axis < 3; ++axis) {
        // Only the face the segment moves towards can end it: a grey lying on the opposite face
        // crosses that one at t = 0 while moving into the cube. The distances divide by a
        // divisor that is never 0 in any lane: an optimiser may divide every lane before the
        // select, and a still lane must not raise a floating-point exception.
        const T d = direction[axis];
        const auto rising = d > splat<T>(0), still = d == splat<T>(0);
        const T toFace = select(rising, splat<T>(1) - g[axis], g[axis]);
        const T t = select(still, none, toFace / maxOf(splat<T>(FLT_MIN), absOf(d)));
        limit = select(t >= splat<T>(0), minOf(t, limit), limit);
    }
    return {g[0] + limit * direction[0], g[1] + limit * direction[1], g[2] + limit * direction[2]};
}
inline float3 clipToUnitCube(const float3& grey, const float3& rgb) {
    const Colour3<float> c =
        clipToUnitCube(Colour3<float>{grey.x, grey.y, grey.z}, Colour3<float>{rgb.x, rgb.y, rgb.z});
    return float3(c.x, c.y, c.z);
}

}  // namespace qm::vessa
