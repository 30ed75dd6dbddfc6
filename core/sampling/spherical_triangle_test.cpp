// Solid angles against the closed form of Van Oosterom and Strackee, and the uniformity of
// Arvo's sampling over the triangle.
#include "core/sampling/spherical_triangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace qm::vessa {
namespace {

using float3 = math::Vec3f;

// tan(omega / 2) = |a . (b x c)| / (1 + a.b + b.c + c.a) for unit a, b, c, in double.
double vanOosteromStrackee(const float3& fa, const float3& fb, const float3& fc) {
    const math::Vec3d a(fa.x, fa.y, fa.z), b(fb.x, fb.y, fb.z), c(fc.x, fc.y, fc.z);
    const double triple = std::fabs(math::Vec3d::dot(a, math::Vec3d::cross(b, c)));
    const double denominator =
        1 + math::Vec3d::dot(a, b) + math::Vec3d::dot(b, c) + math::Vec3d::dot(c, a);
    return 2 * std::atan2(triple, denominator);
}

SphericalTriangle seen(const float3& x, const float3& p0, const float3& p1, const float3& p2) {
    return SphericalTriangle::of(float3::normalized(p0 - x), float3::normalized(p1 - x),
                                 float3::normalized(p2 - x));
}

// Whether the direction lies inside the cone of the triangle (a, b, c).
bool inside(const SphericalTriangle& t, const float3& d, float slack) {
    const float orientation = float3::dot(t.a, float3::cross(t.b, t.c)) > 0 ? 1.0f : -1.0f;
    return orientation * float3::dot(d, float3::cross(t.a, t.b)) >= -slack &&
           orientation * float3::dot(d, float3::cross(t.b, t.c)) >= -slack &&
           orientation * float3::dot(d, float3::cross(t.c, t.a)) >= -slack;
}

TEST(SphericalTriangle, SolidAngleMatchesTheClosedForm) {
    const float3 p0(0, 0, 0), p1(3, 0, 0), p2(0, 3, 0);
    for (const float3 x : {float3(0.5f, 0.7f, 1), float3(1, 1, 0.05f), float3(-2, 4, 3),
                           float3(1, 1, 40), float3(0.2f, 0.1f, -0.3f)}) {
        const SphericalTriangle t = seen(x, p0, p1, p2);
        EXPECT_NEAR(t.solidAngle, vanOosteromStrackee(t.a, t.b, t.c), 1e-5) << x.x << " " << x.z;
    }
}

TEST(SphericalTriangle, SamplesAreUniformOverTheSolidAngle) {
    const SphericalTriangle whole =
        seen(float3(0.5f, 0.7f, 1), float3(0, 0, 0), float3(3, 0, 0), float3(0, 3, 0));
    // A part of the triangle: the corners a and b and the middle of the arc from a to c.
    const SphericalTriangle part =
        SphericalTriangle::of(whole.a, whole.b, float3::normalized(whole.a + whole.c));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(0, 1);
    constexpr int kSamples = 1000000;
    int inPart = 0, outside = 0;
    for (int i = 0; i < kSamples; ++i) {
        const float3 d = whole.sample(uniform(random), uniform(random));
        ASSERT_NEAR(float3::length(d), 1, 1e-4);
        outside += !inside(whole, d, 1e-5f);
        inPart += inside(part, d, 0);
    }
    EXPECT_EQ(outside, 0);
    EXPECT_NEAR(double(inPart) / kSamples, part.solidAngle / whole.solidAngle, 0.01);
}

}  // namespace
}  // namespace qm::vessa
