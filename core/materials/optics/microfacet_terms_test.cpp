/*
 * Checks the microfacet terms by sampling: normals visible from wo are drawn, turned into
 * reflected or refracted directions, and the directions are compared with the density the terms
 * report. That density is worked out from the direction alone, by recovering the normal that links
 * it to wo, so drawing and evaluating stay separate. The single-precision terms are compared with
 * the double ones each time the density is evaluated. Fixed rows then cover the weights, the cases
 * of zero density and the lobe probability.
 */
#include "core/materials/optics/microfacet_terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/geometry/frame.h"
#include "core/materials/optics/ggx.h"
#include "core/testing/bsdf_test_support.h"

namespace qm::vessa {
namespace {

// The rows reach each branch: 0.0002 scales to 0.02 and is raised to 0.03125, 0.01 scales to 1 and
// is held at 0.125, 0.999 gives 1 - 0.1 = 0.9, and 0.9999 gives 0.99, held at 0.96875.
TEST(LobeProbability, Rows) {
    const float rows[][2] = {
        {0, 0},          {5e-7f, 0},       {0.0005f, 0.05f},    {0.0002f, 0.03125f},
        {0.01f, 0.125f}, {0.125f, 0.125f}, {0.5f, 0.5f},        {0.875f, 0.875f},
        {0.95f, 0.875f}, {0.999f, 0.9f},   {0.9999f, 0.96875f}, {1, 1}};
    for (const auto& row : rows) EXPECT_NEAR(lobeProbability(row[0]), row[1], 1e-5) << row[0];
}

const float kReflectance[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
// One minus kReflectance in each lane, so the pair form, which takes F, and the single form, which
// takes T, describe the same interface.
const float kTransmittance[8] = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f};

// Both wo and the result point away from the surface; m must have unit length.
double3 reflect(const double3& wo, const double3& m) {
    return m * (2 * double3::dot(wo, m)) - wo;
}

// The reflected directions of visible normals drawn from wo have the forward density of the
// reflection terms, in both precisions (binned where they leave above the surface; below it the
// terms' density is 0).
TEST(MicrofacetTerms, ReflectedDirectionsFollowTheForwardDensity) {
    // Unequal axes send the single-precision terms through the general distribution rather than
    // the isotropic form.
    const float2 roughness(0.7f, 0.45f);
    for (const double3& wo : {double3(0, 0, 1), double3::normalized(double3(0.5, -0.4, 0.6))}) {
        SCOPED_TRACE(wo.z);
        auto density = [&](const float3& d) {
            const double3 wi = wide(d);
            // Mirror directions sum to a multiple of the facet normal, so normalising the sum
            // recovers m.
            const double3 m = double3::normalized(wi + wo);
            double pdf[2];
            float fwd[8], rev[8];
            ggx::reflectionTermsPair(pdf, fwd, rev, kReflectance, wi, wo, m, roughness);
            float weight[8];
            const float single =
                ggx::reflectionTerms(weight, kReflectance, d, narrow(wo), narrow(m), roughness);
            EXPECT_NEAR(single, pdf[0], 1e-4 * pdf[0] + 1e-6);
            return pdf[0];
        };
        std::mt19937 random(13);
        std::uniform_real_distribution<double> unit(0, 1);
        testing::expectDirectionsFollow(
            [&](float3& d) {
                double3 m;
                ggx::sampleVisibleNormal(m, wo, roughness, math::Vec2d(unit(random), unit(random)));
                const double3 wi = reflect(wo, m);
                d = narrow(wi);
                return wi.z > 0;
            },
            density, 16, 16, 200000, VESSA_MATERIALS_TESTDATA);
    }
}

// The same for refraction into glass and out of it: the terms' density carries the Jacobian of
// the refracted direction.
TEST(MicrofacetTerms, RefractedDirectionsFollowTheForwardDensity) {
    const float2 roughness(0.6f, 0.6f);
    const double3 wo = double3::normalized(double3(0.4, 0.1, 0.8));
    const float etas[][2] = {{1, 1.5f}, {1.5f, 1}};
    for (const auto& eta : etas) {
        SCOPED_TRACE(eta[1]);
        const float etaWo = eta[0], etaWi = eta[1];
        auto density = [&](const float3& d) {
            const double3 wi = wide(d);
            // By Snell's law etaWo wo + etaWi wi is parallel to m, but its sign depends on which
            // index is larger. Head-on, 1 into 1.5 gives z = -1 + 1.5 = 0.5, while 1.5 into 1
            // gives -0.5 and has to be flipped.
            double3 m = double3::normalized(wo * -double(etaWo) - wi * double(etaWi));
            if (m.z < 0) m = m * -1.0;
            double pdf[2];
            float fwd[8], rev[8];
            ggx::transmissionTermsPair(pdf, fwd, rev, kReflectance, wi, wo, m, roughness, etaWo,
                                       etaWi);
            float weight[8];
            const float single = ggx::transmissionTerms(weight, kTransmittance, d, narrow(wo),
                                                        narrow(m), roughness, etaWo, etaWi);
            // The density divides by the square of a difference between two index terms, which
            // magnifies the rounding of the narrowed vectors; the bound is ten times that of
            // reflection.
            EXPECT_NEAR(single, pdf[0], 1e-3 * pdf[0] + 1e-6);
            return pdf[0];
        };
        std::mt19937 random(17);
        std::uniform_real_distribution<double> unit(0, 1);
        testing::expectDirectionsFollow(
            [&](float3& d) {
                double3 m, wi;
                ggx::sampleVisibleNormal(m, wo, roughness, math::Vec2d(unit(random), unit(random)));
                // From 1.5 into 1, Snell's law has no solution once the sine about the facet
                // normal passes 1 / 1.5, so such draws give no direction.
                if (!refract(wi, wo, m, double(etaWo / etaWi))) return false;
                d = narrow(wi);
                return wi.z < 0;
            },
            density, 16, 16, 200000, VESSA_MATERIALS_TESTDATA, true);
    }
}

TEST(MicrofacetTerms, WeightsRows) {
    const float2 roughness(0.5f, 0.5f);
    const double3 wo = double3::normalized(double3(0.3, 0, 0.9));
    const double3 wiUp = double3::normalized(double3(-0.4, 0.1, 0.8));
    const double3 m = double3::normalized(wo + wiUp);
    double pdf[2];
    float fwd[8], rev[8];
    ggx::reflectionTermsPair(pdf, fwd, rev, kReflectance, wiUp, wo, m, roughness);
    const double gi = ggx::smithG1(wiUp, m, roughness), go = ggx::smithG1(wo, m, roughness);
    const double d = ggx::distribution(m, roughness);
    // Entry 1 is the reverse density, so it carries the masking and cosine of wi, while the
    // reverse weight below carries the masking of wo.
    EXPECT_NEAR(pdf[1], gi * d / (4 * wiUp.z), 1e-12);
    for (int j = 0; j < 8; ++j) {
        EXPECT_NEAR(fwd[j], kReflectance[j] * gi, 1e-6);
        EXPECT_NEAR(rev[j], kReflectance[j] * go, 1e-6);
    }

    // Where wi, above the surface, lies beyond the facet's horizon nothing is weighed.
    float untouched[8];
    // No weight can be negative, so a lane that was written would show.
    for (float& v : untouched) v = -7;
    // wi has z above 0, but its dot product with this normal has the sign of -0.72 + 0.06, so it
    // lies behind the facet.
    const float3 tilted = float3::normalized(float3(0.8f, 0, 0.6f));
    EXPECT_EQ(
        ggx::reflectionTerms(untouched, kReflectance, float3::normalized(float3(-0.9f, 0, 0.1f)),
                             narrow(wo), tilted, roughness),
        0);
    for (float v : untouched) EXPECT_EQ(v, -7);

    // Between equal indices the masking plays no part: the weight is the transmittance.
    const double3 wiDown = wo * -1.0;
    const double3 n(0, 0, 1);
    float weight[8];
    EXPECT_GT(ggx::transmissionTerms(weight, kTransmittance, narrow(wiDown), narrow(wo), narrow(n),
                                     roughness, 1.33f, 1.33f),
              0);
    // An index ratio of 1 gives a masking share of 0, which leaves T x (0 + 1 - 0).
    for (int j = 0; j < 8; ++j) EXPECT_FLOAT_EQ(weight[j], kTransmittance[j]);
    ggx::transmissionTermsPair(pdf, fwd, rev, kReflectance, wiDown, wo, n, roughness, 1.33f, 1.33f);
    for (int j = 0; j < 8; ++j) {
        EXPECT_FLOAT_EQ(fwd[j], 1 - kReflectance[j]);
        EXPECT_FLOAT_EQ(rev[j], 1 - kReflectance[j]);
    }
    // wi on the near side of m refracts nothing.
    ggx::transmissionTermsPair(pdf, fwd, rev, kReflectance, wiUp, wo, m, roughness, 1, 1.5f);
    // pdf still held the previous call's densities, so the zeros show that both entries are
    // cleared before the early return.
    EXPECT_EQ(pdf[0], 0);
    EXPECT_EQ(pdf[1], 0);
}

}  // namespace
}  // namespace qm::vessa
