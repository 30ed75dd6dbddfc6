// The directions a microfacet normal gives, in the precision of the caller's directions.
#pragma once

#include <algorithm>
#include <cmath>

#include "corelib/math_vectors.h"

namespace qm::vessa {

// v scaled to unit length; a zero vector stays as it is.
template <typename T>
math::VecT<3, T> unitOf(const math::VecT<3, T>& v) {
    const T length = std::sqrt(math::VecT<3, T>::dot(v, v));
    return length > 0 ? v * (1 / length) : v;
}

inline float meanOf(const float (&v)[8]) {
    float sum = 0;
    for (const float x : v) sum += x;
    return sum * 0.125f;
}

// What a path records of a lobe of this roughness pair.
inline float smoothnessOf(math::Vec2f roughness) {
    return 1 - 0.99f * std::max(roughness.x, roughness.y);
}

// The refraction t of wo at the normal m (wo.m = d) for the index ratio eta; false where the
// refraction carries nothing: under total internal reflection, or where t would not leave below
// the surface away from wo with its reverse mirror above it.
template <typename T>
bool refractedAt(math::VecT<3, T>& t, const math::VecT<3, T>& wo, const math::VecT<3, T>& m, T d,
                 T eta) {
    constexpr T kMin = T(1e-6);
    const T k = 1 - (1 - d * d) * eta * eta;
    if (k < 0) return false;
    t = m * (d * eta - std::sqrt(k)) - wo * eta;
    return t.z < -kMin && math::VecT<3, T>::dot(wo, t) <= 0 &&
           -2 * math::VecT<3, T>::dot(m, t) * m.z + t.z >= kMin;
}

// wo.m for a visible normal m whose mirror of wo leaves above the surface, else 0.
template <typename T>
T acceptedCosine(const math::VecT<3, T>& m, const math::VecT<3, T>& wo) {
    constexpr T kMin = T(1e-6);
    const T d = math::VecT<3, T>::dot(m, wo);
    return m.z >= kMin && d >= kMin && 2 * d * m.z - wo.z >= kMin ? d : 0;
}

}  // namespace qm::vessa
