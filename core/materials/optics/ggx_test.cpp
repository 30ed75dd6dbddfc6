#include "core/materials/optics/ggx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "core/testing/bsdf_test_support.h"

namespace qm::vessa {
namespace {

// The integral of f(m) over the hemisphere of normals, in the slopes of m scaled by the widths:
// with m = normalise(-ax p, -ay q, 1) the solid angle is mz^3 ax ay dp dq, and polar (p, q) with
// radius tan(psi) take the plane to a finite square, where the midpoint rule is exact enough for
// any roughness.
double overNormals(float2 roughness, const std::function<double(const double3&)>& f) {
    const double ax = double(roughness.x) * roughness.x, ay = double(roughness.y) * roughness.y;
    constexpr int kPsi = 2000, kPhi = 512;
    double sum = 0;
    for (int i = 0; i < kPsi; ++i) {
        const double psi = (i + 0.5) * (M_PI / 2) / kPsi;
        const double rho = std::tan(psi),
                     dRho = (M_PI / 2) / kPsi / (std::cos(psi) * std::cos(psi));
        for (int j = 0; j < kPhi; ++j) {
            const double phi = (j + 0.5) * 2 * M_PI / kPhi;
            const double3 m = double3::normalized(
                double3(-ax * rho * std::cos(phi), -ay * rho * std::sin(phi), 1));
            sum += f(m) * m.z * m.z * m.z * ax * ay * rho * dRho * (2 * M_PI / kPhi);
        }
    }
    return sum;
}

const float2 kRoughnesses[] = {{0.5f, 0.5f}, {0.05f, 0.05f}, {0.05f, 0.6f}, {0.9f, 0.3f}, {1, 1}};

TEST(Ggx, DistributionAtTheNormal) {
    EXPECT_NEAR(ggx::distribution(double3(0, 0, 1), float2(0.5f, 0.5f)), 5.0929582, 1e-6);
    EXPECT_EQ(ggx::distribution(double3(1, 0, 0), float2(0.5f, 0.5f)), 0);
    EXPECT_EQ(ggx::distribution(double3(0, 0.6, -0.8), float2(0.5f, 0.5f)), 0);
}

// The projected area of the facets is the surface's: the integral of D mz is 1.
TEST(Ggx, ProjectedAreaIsOne) {
    for (float2 roughness : kRoughnesses)
        EXPECT_NEAR(
            overNormals(roughness,
                        [&](const double3& m) { return ggx::distribution(m, roughness) * m.z; }),
            1, 1e-4)
            << roughness.x << " " << roughness.y;
}

// What any direction sees of the facets is its projected area: the integral of
// G1(wo, m) D(m) max(0, wo.m) / wo.z over m is 1, at grazing views too.
TEST(Ggx, VisibleNormalsAreNormalised) {
    const double3 views[] = {double3(0, 0, 1), double3::normalized(double3(0.5, 0.2, 0.8)),
                             double3::normalized(double3(-0.7, 0.6, 0.2)),
                             double3::normalized(double3(0.99, 0, 0.05))};
    for (float2 roughness : kRoughnesses)
        for (const double3& wo : views) {
            const double integral = overNormals(roughness, [&](const double3& m) {
                return ggx::smithG1(wo, m, roughness) * ggx::distribution(m, roughness) *
                       std::max(0.0, double3::dot(wo, m)) / wo.z;
            });
            EXPECT_NEAR(integral, 1, 2e-4) << roughness.x << " " << roughness.y << " " << wo.z;
        }
}

TEST(Ggx, SmithG1Rows) {
    const float2 roughness(0.4f, 0.4f);
    const double3 m(0, 0, 1);
    EXPECT_EQ(ggx::smithG1(double3(0, 0, 1), m, roughness), 1);
    // Beyond the facet's horizon, or below the surface.
    const double3 tilted = double3::normalized(double3(0.8, 0, 0.6));
    EXPECT_EQ(ggx::smithG1(double3::normalized(double3(-0.9, 0, 0.1)), tilted, roughness), 0);
    EXPECT_EQ(ggx::smithG1(float3(-0.994f, 0, 0.11f), narrow(tilted), roughness), 0);
    // Lambda = (sqrt(1 + a^2 tan^2) - 1) / 2.
    const double3 v = double3::normalized(double3(0.6, 0, 0.8));
    const double a = double(0.4f) * double(0.4f), tan2 = 0.36 / 0.64;
    const double expected = 1 / (1 + (std::sqrt(1 + a * a * tan2) - 1) / 2);
    EXPECT_NEAR(ggx::smithG1(v, m, roughness), expected, 1e-9);
    EXPECT_NEAR(ggx::smithG1(narrow(v), narrow(m), roughness), expected, 1e-6);
    EXPECT_NEAR(ggx::masking(v, double3(0, 0, 1), m, roughness), expected, 1e-9);
}

TEST(Ggx, StraightViewAtTheOriginGivesTheNormal) {
    double3 m;
    EXPECT_EQ(ggx::sampleVisibleNormal(m, double3(0, 0, 1), float2(0.3f, 0.7f), math::Vec2d(0, 0)),
              1);
    EXPECT_NEAR(m.x, 0, 1e-12);
    EXPECT_NEAR(m.y, 0, 1e-12);
    EXPECT_NEAR(m.z, 1, 1e-12);
    float3 mf;
    ggx::sampleVisibleNormalFloat(mf, float3(0, 0, 1), float2(0.3f, 0.7f), float2(0, 0));
    EXPECT_NEAR(mf.z, 1, 1e-6);
}

// Both precisions draw the visible normals: binned against G1 D max(0, wo.m) / wo.z.
TEST(Ggx, VisibleNormalSamplesFollowTheirDensity) {
    const float2 roughnesses[] = {{0.6f, 0.6f}, {0.9f, 0.4f}};
    const float3 views[] = {float3(0, 0, 1), float3::normalized(float3(0.6f, 0.3f, 0.7f)),
                            float3::normalized(float3(-0.2f, 0.97f, 0.08f))};
    for (float2 roughness : roughnesses)
        for (const float3& wo : views) {
            SCOPED_TRACE(::testing::Message() << roughness.x << " " << wo.z);
            const double3 view = wide(wo);
            auto density = [&](const float3& m) {
                const double3 n = wide(m);
                return ggx::smithG1(view, n, roughness) * ggx::distribution(n, roughness) *
                       std::max(0.0, double3::dot(view, n)) / view.z;
            };
            std::mt19937 random(9);
            std::uniform_real_distribution<double> unit(0, 1);
            testing::expectDirectionsFollow(
                [&](float3& m) {
                    double3 drawn;
                    ggx::sampleVisibleNormal(drawn, view, roughness,
                                             math::Vec2d(unit(random), unit(random)));
                    m = narrow(drawn);
                    return true;
                },
                density, 16, 16, 200000, VESSA_MATERIALS_TESTDATA);
            testing::expectDirectionsFollow(
                [&](float3& m) {
                    ggx::sampleVisibleNormalFloat(m, wo, roughness,
                                                  float2(float(unit(random)), float(unit(random))));
                    return true;
                },
                density, 16, 16, 200000, VESSA_MATERIALS_TESTDATA);
        }
}

}  // namespace
}  // namespace qm::vessa
