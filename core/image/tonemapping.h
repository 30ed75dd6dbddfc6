#pragma once

#include "core/geometry/ray_records.h"
#include "core/image/colour_lanes.h"
#include "corelib/types.h"

namespace qm::vessa {

// A tone mapper: turns one scene-referred CIE XYZ colour, already scaled by the camera's
// exposure, into a display-referred XYZ colour. Mapping reads only the operator's own fields,
// so every image worker may use one operator at once; it allocates nothing. Reconfiguring an
// operator must not overlap image generation.
class Tonemapping {
public:
    virtual ~Tonemapping() = default;
    virtual float3 apply(const float3& xyz) const = 0;
    // apply for each of `count` colours of a row, four at a time: the same bits as one by one.
    virtual void applyRow(float3* out, const float3* in, uint32 count) const = 0;
};

// An operator whose mapping is written once as `map` over components of one colour (float) or
// of four (FloatLanes), from which both kinds of mapping come.
template <class Operator>
class LaneTonemapping : public Tonemapping {
public:
    // Everything a mapping calls is inlined into it: the lane helpers, kept small and separate
    // for reading, would otherwise build their constants again on every call.
    __attribute__((flatten)) float3 apply(const float3& xyz) const final;
    __attribute__((flatten)) void applyRow(float3* out, const float3* in, uint32 count) const final;
};

// Reinhard's global operator on the luminance, chromaticity kept: L = exposureBias Y is
// compressed by (1 + burn L) / (1 + L). Burn 1 only scales by exposureBias (the linear mapper),
// burn 0 is the classic L / (1 + L).
class Reinhard final : public LaneTonemapping<Reinhard> {
public:
    template <class T>
    Colour3<T> map(const Colour3<T>& xyz) const;

    float exposureBias = 1;
    float burn = 0.75f;
};

// A false-colour display of the luminance: blue fading to black below 0.1, blue through cyan
// and green to yellow up to 1, yellow to red up to 2 and beyond.
class FalseColor final : public LaneTonemapping<FalseColor> {
public:
    template <class T>
    Colour3<T> map(const Colour3<T>& xyz) const;
    void set(float exposureBias, float gamma);

    float exposureBias = 1;
    float gamma = 1;
};

// The ACES filmic fit on linear Rec.709: input and output matrices around a rational curve per
// channel; the result is not clamped.
class Aces2 final : public LaneTonemapping<Aces2> {
public:
    template <class T>
    Colour3<T> map(const Colour3<T>& xyz) const;

    float exposureBias = 1;
};

// Hable's filmic curve per Rec.709 channel, scaled so that the white point W maps to 1.
class FilmicHable final : public LaneTonemapping<FilmicHable> {
public:
    template <class T>
    Colour3<T> map(const Colour3<T>& xyz) const;
    // Takes the six coefficients, the white point and exposureBias. Refused (false, the operator
    // unchanged) when the curve would not be finite for every non-negative channel or maps W to
    // 0 or to a value that is not finite: the white scale would be infinite.
    bool set(float A, float B, float C, float D, float E, float F, float W, float exposureBias);
    // Whether a curve was ever taken (a new operator has none and maps nothing).
    bool configured() const { return whiteScale != 0; }
    template <class T>
    T curve(T x) const;

    float A = 0, B = 0, C = 0, D = 0, E = 0, F = 0;
    float exposureBias = 1;
    float whiteScale = 0;
};

extern template class LaneTonemapping<Reinhard>;
extern template class LaneTonemapping<FalseColor>;
extern template class LaneTonemapping<Aces2>;
extern template class LaneTonemapping<FilmicHable>;

}  // namespace qm::vessa
