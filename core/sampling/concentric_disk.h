#pragma once

#include <cmath>

#include "corelib/math_vectors.h"

namespace qm::vessa {

namespace impl {

// Shirley and Chiu's concentric map of the unit square onto the unit disk: squares about the
// centre become rings, so strata stay compact and the map keeps areas.
template <class T>
math::VecT<2, T> concentricSampleDiskWith(const math::VecT<2, T>& sample) {
    const T a = 2 * sample.x - 1, b = 2 * sample.y - 1;
    if (a == 0 && b == 0) return {0, 0};
    const T quarter = T(0.78539816339744830962);
    T radius, angle;
    if (std::fabs(a) > std::fabs(b)) {
        radius = a;
        angle = quarter * (b / a);
    } else {
        radius = b;
        angle = 2 * quarter - quarter * (a / b);
    }
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

}  // namespace impl

// The unit square onto the unit disk, uniform by area.
inline math::Vec2d concentricSampleDisk(const math::Vec2d& sample) {
    return impl::concentricSampleDiskWith(sample);
}
inline math::Vec2f concentricSampleDiskFloat(const math::Vec2f& sample) {
    return impl::concentricSampleDiskWith(sample);
}

}  // namespace qm::vessa
