#pragma once

#include <cmath>

#include "corelib/math_matrices.h"
#include "corelib/math_vectors.h"

namespace qm::math {

// Axis-aligned box from its lower corner `min` to its upper corner `max`.
template <class T>
struct AabbT {
    using Component = T;
    VecT<3, T> min;
    VecT<3, T> max;

    constexpr AabbT() = default;
    constexpr AabbT(VecT<3, T> lower, VecT<3, T> upper) : min(lower), max(upper) {}

    // Widens every axis narrower than 1e-16 symmetrically in doubling steps from 1e-16 until
    // the subtraction shows the span. A box holding NaN or an infinity is left as it is (its
    // users treat it as empty), and the doubling stops after 64 steps in any case.
    void ensureExtent() {
        T* const lower[3] = {&min.x, &min.y, &min.z};
        T* const upper[3] = {&max.x, &max.y, &max.z};
        for (int axis = 0; axis < 3; ++axis)
            if (!std::isfinite(*lower[axis]) || !std::isfinite(*upper[axis])) return;
        constexpr T kSpan = T(1e-16);
        T step = kSpan;
        for (int round = 0; round < 64; ++round) {
            bool widened = false;
            for (int axis = 0; axis < 3; ++axis)
                if (!(*upper[axis] - *lower[axis] >= kSpan)) {
                    *lower[axis] -= step;
                    *upper[axis] += step;
                    widened = true;
                }
            if (!widened) return;
            step += step;
        }
    }
};

// Oriented box: rows 0 to 2 of `frame` are its unit axes (fourth component 0), row 3 its centre
// (fourth component 1); `extent` holds the half-lengths along the three axes.
template <class T>
struct ObbT {
    using Component = T;
    MatT<4, T> frame;
    VecT<3, T> extent;

    constexpr ObbT() = default;
    constexpr ObbT(const MatT<4, T>& axesAndCentre, VecT<3, T> halfLengths)
        : frame(axesAndCentre), extent(halfLengths) {}
};

// Rectangle of an image: its width and height, then the offset of its first pixel.
template <class T>
struct RegionT {
    using Component = T;
    VecT<2, T> size;
    VecT<2, T> offset;

    constexpr RegionT() = default;
    constexpr RegionT(VecT<2, T> extent, VecT<2, T> firstPixel)
        : size(extent), offset(firstPixel) {}
};

using Aabbf = AabbT<float>;
using Aabbd = AabbT<double>;
using Aabb = Aabbd;
using Aabbi = AabbT<int>;
using Obbf = ObbT<float>;
using Obbd = ObbT<double>;
using Obb = Obbd;
using Obbi = ObbT<int>;

static_assert(sizeof(Aabbf) == 24 && sizeof(Aabbd) == 48 && sizeof(Aabbi) == 24);
static_assert(sizeof(Obbf) == 76 && sizeof(Obbd) == 152 && sizeof(Obbi) == 76);
static_assert(sizeof(RegionT<int>) == 16);
static_assert(alignof(Aabbf) == 4 && alignof(Aabbd) == 8 && alignof(Aabbi) == 4);
static_assert(alignof(Obbf) == 4 && alignof(Obbd) == 8 && alignof(Obbi) == 4);
static_assert(alignof(RegionT<int>) == 4);

}  // namespace qm::math
