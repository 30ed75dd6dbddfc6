#include "core/sampling/spherical_triangle.h"

#include <algorithm>
#include <cmath>

namespace qm::vessa {

namespace {

using float3 = math::Vec3f;

// The unit part of v orthogonal to the unit u; zero when v is (nearly) along u.
float3 orthogonalUnit(const float3& v, const float3& u) {
    const float3 w = v - u * float3::dot(v, u);
    const float length = float3::length(w);
    return length > 0 ? w * (1 / length) : float3(0, 0, 0);
}

// The angle at corner p between the great circles toward q and r.
float cornerAngle(const float3& p, const float3& q, const float3& r) {
    const float cosine = float3::dot(orthogonalUnit(q, p), orthogonalUnit(r, p));
    return std::acos(std::clamp(cosine, -1.0f, 1.0f));
}

}  // namespace

SphericalTriangle SphericalTriangle::of(const float3& a, const float3& b, const float3& c) {
    SphericalTriangle t;
    t.a = a;
    t.b = b;
    t.c = c;
    t.alpha = cornerAngle(a, b, c);
    t.beta = cornerAngle(b, c, a);
    t.gamma = cornerAngle(c, a, b);
    t.solidAngle = t.alpha + t.beta + t.gamma - 3.1415927f;
    return t;
}

float3 SphericalTriangle::sample(float s, float t) const {
    // The sub-triangle (a, b, c') of area s times the whole shares the corner a and its angle.
    const float area = s * solidAngle;
    const float sinArea = std::sin(area - alpha), cosArea = std::cos(area - alpha);
    const float sinAlpha = std::sin(alpha), cosAlpha = std::cos(alpha);
    const float u = cosArea - cosAlpha;
    const float v = sinArea + sinAlpha * float3::dot(a, b);
    const float denominator = (v * sinArea + u * cosArea) * sinAlpha;
    const float q =
        denominator != 0
            ? std::clamp(((v * cosArea - u * sinArea) * cosAlpha - v) / denominator, -1.0f, 1.0f)
            : 1.0f;
    const float3 cPrime = a * q + orthogonalUnit(c, a) * std::sqrt(std::max(0.0f, 1 - q * q));
    // Then uniformly along the arc from b to c' by the cosine of the angle from b.
    const float z = 1 - t * (1 - float3::dot(cPrime, b));
    return b * z + orthogonalUnit(cPrime, b) * std::sqrt(std::max(0.0f, 1 - z * z));
}

}  // namespace qm::vessa
