// The turn of directions about the normal into a lobe's anisotropy frame and back, in the
// precision of the caller's directions.
#pragma once

#include <cmath>

#include "corelib/math_vectors.h"

namespace qm::vessa {

template <typename T>
struct AnisotropyFrame {
    using Vec = math::VecT<3, T>;

    // The turn by `rotation` (radians) from the sine and cosine of its half, as the tables of
    // both precisions were made.
    explicit AnisotropyFrame(float rotation)
        : active(rotation != 0), s(std::sin(T(rotation) / 2)), c(std::cos(T(rotation) / 2)) {}
    Vec into(const Vec& v) const { return active ? turned(v, s) : v; }
    Vec back(const Vec& v) const { return active ? turned(v, -s) : v; }

    bool active;
    T s, c;

private:
    Vec turned(const Vec& v, T sine) const {
        const T sinA = 2 * sine * c, cosA = 1 - 2 * sine * sine;
        return Vec(v.x * cosA - v.y * sinA, v.y * cosA + v.x * sinA, v.z);
    }
};

}  // namespace qm::vessa
