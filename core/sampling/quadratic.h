#pragma once

#include <cmath>

namespace qm::math {

namespace impl {

// Roots of c0 + c1 t + c2 t^2. A leading coefficient below the threshold is taken as zero, so a
// nearly flat quadratic is solved as the line it almost is. The two roots are not sorted: with
// c2 > 0 the first is the larger.
template <class T>
inline int solveQuadraticWith(T roots[2], T c0, T c1, T c2, T threshold) {
    if (std::fabs(c2) >= threshold) {
        const T d = c1 * c1 - (c2 * 4) * c0;
        if (d < 0) return 0;
        const T root = std::sqrt(d);
        const T half = T(0.5) / c2;
        roots[0] = (root - c1) * half;
        roots[1] = (-c1 - root) * half;
        return 2;
    }
    if (std::fabs(c1) >= threshold) {
        roots[0] = -c0 / c1;
        return 1;
    }
    return 0;
}

}  // namespace impl

// The number of real roots written (0, 1 or 2); two equal roots when the discriminant is 0.
inline int solveQuadratic(float roots[2], float c0, float c1, float c2) {
    return impl::solveQuadraticWith(roots, c0, c1, c2, 1e-24f);
}
inline int solveQuadraticD(double roots[2], double c0, double c1, double c2) {
    return impl::solveQuadraticWith(roots, c0, c1, c2, 1e-75);
}

}  // namespace qm::math
