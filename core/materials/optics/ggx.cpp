/*
 * Evaluates the GGX density of facet normals and its Smith masking, and draws normals in
 * proportion to what a direction sees of them. The work is in templates over the scalar type, so
 * the double and float entry points share one algorithm and differ in their constants. Each of
 * them squares the perceptual roughness itself, so callers must pass it unsquared.
 */
#include "core/materials/optics/ggx.h"

#include <algorithm>
#include <cmath>

namespace qm::vessa::ggx {

namespace {

template <class T>
T lambdaTerm(const math::VecT<3, T>& v, float2 roughness) {
    const T ax = T(roughness.x) * T(roughness.x), ay = T(roughness.y) * T(roughness.y);
    const T tan2 = (ax * ax * v.x * v.x + ay * ay * v.y * v.y) / (v.z * v.z);
    return (std::sqrt(1 + tan2) - 1) / 2;
}

template <class T>
T g1(const math::VecT<3, T>& v, const math::VecT<3, T>& m, float2 roughness, T smallest) {
    // The product reaches the positive threshold only if both factors are non-zero and of one
    // sign, which also keeps v.z = 0 out of the division in lambdaTerm. Written as a negation, the
    // test sends NaN to 0 too.
    if (!(math::VecT<3, T>::dot(v, m) * v.z >= smallest)) return 0;
    return 1 / (1 + lambdaTerm(v, roughness));
}

// Heitz 2017: stretch the view into the configuration of unit roughness, draw a point on the
// projected hemisphere (the half-disk the view sees of the lower half squashed by V.z), lift it
// onto the hemisphere and unstretch the normal.
template <class T>
math::VecT<3, T> visibleNormal(const math::VecT<3, T>& wo, float2 roughness, T u1, T u2, T pi) {
    using V3 = math::VecT<3, T>;
    const T ax = T(roughness.x) * T(roughness.x), ay = T(roughness.y) * T(roughness.y);
    const V3 v = V3::normalized(V3(ax * wo.x, ay * wo.y, wo.z));
    // Near the normal v.x and v.y vanish and the division would fail, so a fixed tangent is used.
    const V3 t1 =
        v.z >= T(0.9999) ? V3(1, 0, 0) : V3(v.y, -v.x, 0) * (1 / std::sqrt(v.x * v.x + v.y * v.y));
    const V3 t2 = V3::cross(t1, v);
    // The two half-disks have areas in the ratio 1 : v.z, and u2 is split likewise: at v.z = 0.25
    // the full half gets 0.8 of the range and the squashed half 0.2.
    const T a = 1 / (1 + v.z);
    const T r = std::sqrt(u1);
    T p1, p2;
    if (u2 < a) {
        const T phi = pi * u2 / a;
        p1 = r * std::cos(phi);
        p2 = r * std::sin(phi);
    } else {
        const T phi = pi + pi * (u2 - a) / (1 - a);
        p1 = r * std::cos(phi);
        p2 = r * std::sin(phi) * v.z;
    }
    // Rounding can push the point just outside the unit disk, hence the floor at 0.
    const T p3 = std::sqrt(std::max(T(0), 1 - p1 * p1 - p2 * p2));
    const V3 n = t1 * p1 + t2 * p2 + v * p3;
    return V3::normalized(V3(ax * n.x, ay * n.y, std::max(T(0), n.z)));
}

}  // namespace

double distribution(const double3& m, float2 roughness) {
    if (!(m.z >= 1e-6)) return 0;
    const double ax = double(roughness.x) * roughness.x, ay = double(roughness.y) * roughness.y;
    // At the normal e is 1, so a roughness of 0.5 gives 1 / (pi * 0.25 * 0.25), about 5.093.
    const double e = m.x * m.x / (ax * ax) + m.y * m.y / (ay * ay) + m.z * m.z;
    return 1 / (3.141592653589793 * ax * ay * e * e);
}

double smithG1(const double3& v, const double3& m, float2 roughness) {
    return g1(v, m, roughness, 1.1754943508222875e-38);
}

float smithG1(const float3& v, const float3& m, float2 roughness) {
    return g1(v, m, roughness, 1.1754944e-38f);
}

double masking(const double3& a, const double3& b, const double3& m, float2 roughness) {
    return smithG1(b, m, roughness) * smithG1(a, m, roughness);
}

double sampleVisibleNormal(double3& m, const double3& wo, float2 roughness, const math::Vec2d& u) {
    m = visibleNormal(wo, roughness, u.x, u.y, 3.141592653589793);
    return 1;
}

void sampleVisibleNormalFloat(float3& m, const float3& wo, float2 roughness, float2 u) {
    m = visibleNormal(wo, roughness, u.x, u.y, 3.1415927f);
}

}  // namespace qm::vessa::ggx
