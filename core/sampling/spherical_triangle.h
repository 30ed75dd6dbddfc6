#pragma once

#include "corelib/math_vectors.h"

namespace qm::vessa {

// A triangle on the unit sphere: its corners (unit directions), the interior angles at them and
// its area, the solid angle it subtends.
struct SphericalTriangle {
    math::Vec3f a, b, c;
    float alpha = 0, beta = 0, gamma = 0;
    float solidAngle = 0;

    // The triangle of three unit directions; angles from the tangents of the great circles
    // through each corner, each cosine clamped before acos.
    static SphericalTriangle of(const math::Vec3f& a, const math::Vec3f& b, const math::Vec3f& c);

    // A direction uniform over the triangle's solid angle for a uniform (s, t) in [0, 1)^2, by
    // Arvo's stratified sampling: s picks the sub-triangle of area s times the whole, t the
    // point along the arc from b to its far corner.
    math::Vec3f sample(float s, float t) const;
};

}  // namespace qm::vessa
