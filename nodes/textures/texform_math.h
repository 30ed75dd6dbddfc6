#pragma once

#include <cmath>

#include "corelib/math_types.h"
#include "nodes/framework/uv_records.h"

// The arithmetic that the texture-coordinate transforms share: tiles, turns and wrapping.
namespace qm::vessa_sdk::nodes {

constexpr double kRadiansPerDegree = 0.017453292519943295;
// Angles smaller than this, in degrees, turn nothing.
constexpr double kSmallestAngle = 1e-12;

// Whether `coordinate` lies in an odd tile: the floor is odd (negative odd floors too, so -0.25
// lies in tile -1). The floor is odd exactly when half the coordinate lies in the upper half of
// its unit, and both the halving and the fraction are exact: one floor and no integer, so that a
// coordinate of any size is a tile of its own and an infinite or NaN one lies in no odd tile. Only
// the smallest negative coordinate halves to 0; it lies in tile -1 like every negative one above
// -1.
inline bool inOddTile(double coordinate) {
    const double half = coordinate * 0.5;
    return half - std::floor(half) >= 0.5 || (half == 0.0 && coordinate < 0.0);
}

// `coordinate` wrapped into [0, 1); NaN stays NaN and infinity becomes NaN.
inline double wrapped(double coordinate) {
    return coordinate - std::floor(coordinate);
}

// The turn by `radians`, its cosine and sine worked out.
inline CachedTurn turnBy(double radians) {
    return CachedTurn{radians, std::cos(radians), std::sin(radians)};
}

// The turn by `radians`: `cached` when that is the angle, so that a constant angle costs no
// cosine or sine per sample.
inline CachedTurn turnBy(double radians, const CachedTurn& cached) {
    return radians == cached.radians ? cached : turnBy(radians);
}

// (a, b) turned: (a cos t - b sin t, a sin t + b cos t).
inline math::Vec2 rotated(const math::Vec2& point, const CachedTurn& turn) {
    return math::Vec2(point.x * turn.cos - point.y * turn.sin,
                      point.x * turn.sin + point.y * turn.cos);
}

// `point` turned about `pivot`.
inline math::Vec2 rotatedAbout(const math::Vec2& point, const math::Vec2& pivot,
                               const CachedTurn& turn) {
    const math::Vec2 turned = rotated(math::Vec2(point.x - pivot.x, point.y - pivot.y), turn);
    return math::Vec2(turned.x + pivot.x, turned.y + pivot.y);
}

// What a texture-coordinate transform gives for a standard texture output: its coordinate as a
// colour, the mean of both as alpha.
inline math::Rgba coordinateColour(const math::Vec2& uv) {
    return math::Rgba(uv.x, uv.y, 0.0, (uv.x + uv.y) * 0.5);
}

}  // namespace qm::vessa_sdk::nodes
