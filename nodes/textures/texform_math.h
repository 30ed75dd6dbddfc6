#pragma once

#include <cmath>

#include "corelib/math_types.h"

// The arithmetic that the texture-coordinate transforms share: tiles, turns and wrapping.
namespace qm::vessa_sdk::nodes {

constexpr double kRadiansPerDegree = 0.017453292519943295;
// Angles smaller than this, in degrees, turn nothing.
constexpr double kSmallestAngle = 1e-12;

// Whether `coordinate` lies in an odd tile: the floor is odd (negative odd floors too, so -0.25
// lies in tile -1). Computed in floating point, so that a coordinate of any size is a tile of its
// own and an infinite or NaN one lies in no odd tile.
inline bool inOddTile(double coordinate) {
    const double tile = std::floor(coordinate);
    return std::isfinite(tile) && std::fmod(tile, 2.0) != 0.0;
}

// `coordinate` wrapped into [0, 1); NaN stays NaN and infinity becomes NaN.
inline double wrapped(double coordinate) {
    return coordinate - std::floor(coordinate);
}

// (a, b) turned by `radians`: (a cos t - b sin t, a sin t + b cos t).
inline math::Vec2 rotated(const math::Vec2& point, double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return math::Vec2(point.x * c - point.y * s, point.x * s + point.y * c);
}

// `point` turned by `radians` about `pivot`.
inline math::Vec2 rotatedAbout(const math::Vec2& point, const math::Vec2& pivot, double radians) {
    const math::Vec2 turned = rotated(math::Vec2(point.x - pivot.x, point.y - pivot.y), radians);
    return math::Vec2(turned.x + pivot.x, turned.y + pivot.y);
}

// What a texture-coordinate transform gives for a standard texture output: its coordinate as a
// colour, the mean of both as alpha.
inline math::Rgba coordinateColour(const math::Vec2& uv) {
    return math::Rgba(uv.x, uv.y, 0.0, (uv.x + uv.y) * 0.5);
}

}  // namespace qm::vessa_sdk::nodes
