#pragma once

#include <cmath>

#include "corelib/math_vectors.h"

// Double-precision vector arithmetic for the box searches.
namespace qm::vessa_sdk::impl::obb {

using Vec3 = math::Vec3d;

// The three unit axes of a box, right-handed.
struct Axes {
    Vec3 axis[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
};

inline double dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline double length(const Vec3& a) {
    return std::sqrt(dot(a, a));
}
// The zero vector stays zero.
inline Vec3 normalized(const Vec3& a) {
    const double l = length(a);
    return l > 0 ? a * (1 / l) : Vec3();
}

// Two unit vectors that make a right-handed frame with the unit vector `n`.
inline void perpendiculars(const Vec3& n, Vec3& u, Vec3& v) {
    const Vec3 helper = std::fabs(n.x) < 0.6   ? Vec3(1, 0, 0)
                        : std::fabs(n.y) < 0.6 ? Vec3(0, 1, 0)
                                               : Vec3(0, 0, 1);
    u = normalized(cross(helper, n));
    v = cross(n, u);
}

// Axes with `first` as the first one (unit) and `second` (unit, perpendicular) as the second.
inline Axes axesFrom(const Vec3& first, const Vec3& second) {
    Axes axes;
    axes.axis[0] = first;
    axes.axis[1] = second;
    axes.axis[2] = cross(first, second);
    return axes;
}

}  // namespace qm::vessa_sdk::impl::obb
