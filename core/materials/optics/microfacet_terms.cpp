/*
 * Computes the densities and per-wavelength weights of reflecting or refracting at one microfacet
 * normal, and turns a mean reflectance into the chance of taking the reflection lobe. The four
 * term functions work alike: they take the masking of both directions and the distribution of the
 * normal, then put the masking of the drawing direction in the density and that of the other one
 * in the weight. On an early exit the density is 0 and the weights are not written, so callers
 * must test the density before reading them.
 */
#include "core/materials/optics/microfacet_terms.h"

#include <algorithm>
#include <cmath>

#include "core/materials/optics/ggx.h"

namespace qm::vessa::ggx {

namespace {

// The share of the masking kept at an interface of index ratio etaWo / etaWi: all of it above a
// ratio of 1.01 (either way), fading linearly to none at 1.
template <class T>
T maskingShare(float etaWo, float etaWi) {
    T q = T(etaWo) / T(etaWi);
    // Inverting makes the share the same in both directions through the interface: 1 / 1.5 and 1.5
    // / 1 both give 1.5.
    if (q < 1) q = 1 / q;
    return q > T(1.01) ? T(1) : (q - 1) * T(0.990099);
}

float distributionFloat(const float3& m, float2 roughness) {
    // The negated test also sends a NaN normal to 0.
    if (!(m.z >= 1e-6f)) return 0;
    const float ax = roughness.x * roughness.x;
    if (roughness.x == roughness.y) {
        // With equal axes both tangent terms share one divisor. At m = (0, 0, 1) e is 1, so
        // roughness 0.5 gives ax = 0.25 and a density of 0.3183 / 0.0625 = 5.09.
        const float e = (m.x * m.x + m.y * m.y) / (ax * ax) + m.z * m.z;
        return 0.31830987f / (ax * ax * e * e);
    }
    return float(distribution(wide(m), roughness));
}

}  // namespace

void reflectionTermsPair(double (&pdf)[2], float (&weightFwd)[8], float (&weightRev)[8],
                         const float (&F)[8], const double3& wi, const double3& wo,
                         const double3& m, float2 roughness) {
    const double gi = smithG1(wi, m, roughness), go = smithG1(wo, m, roughness);
    if (gi * go == 0) {
        pdf[0] = pdf[1] = 0;
        return;
    }
    const double d = distribution(m, roughness);
    for (int j = 0; j < 8; ++j) {
        weightFwd[j] = float(F[j] * gi);
        weightRev[j] = float(F[j] * go);
    }
    // The visible normal's density G1(wo) D wo.m / wo.z times the reflection Jacobian 1 / (4
    // wo.m): the wo.m cancels.
    pdf[0] = go * d / (4 * wo.z);
    pdf[1] = gi * d / (4 * wi.z);
}

float reflectionTerms(float (&weight)[8], const float (&F)[8], const float3& wi, const float3& wo,
                      const float3& m, float2 roughness) {
    const float gi = smithG1(wi, m, roughness), go = smithG1(wo, m, roughness);
    if (!(gi * go >= 1e-6f)) return 0;
    for (int j = 0; j < 8; ++j) weight[j] = F[j] * gi;
    return go * distributionFloat(m, roughness) / (4 * wo.z);
}

void transmissionTermsPair(double (&pdf)[2], float (&weightFwd)[8], float (&weightRev)[8],
                           const float (&F)[8], const double3& wi, const double3& wo,
                           const double3& m, float2 roughness, float etaWo, float etaWi) {
    pdf[0] = pdf[1] = 0;
    const double l = double3::dot(m, wi);
    if (!(l < -1e-6)) return;
    const double o = double3::dot(m, wo);
    const double sum = double(etaWi) * l + double(etaWo) * o;
    const double s = 1 / (sum * sum);
    // l is negative here, so t is too, which is why pdf[0] is negated below; in pdf[1] the signs
    // of l and wi.z cancel. Head-on from index 1 into 1.5, sum is -0.5, s is 4, t is -9 and v is
    // 4.
    const double t = double(etaWi) * etaWi * l * s, v = double(etaWo) * etaWo * o * s;
    const double go = smithG1(wo, m, roughness), gi = smithG1(wi, m, roughness);
    if (gi * go == 0) return;
    const double b = maskingShare<double>(etaWo, etaWi);
    for (int j = 0; j < 8; ++j) {
        weightFwd[j] = float((1 - F[j]) * (gi * b + 1 - b));
        weightRev[j] = float((1 - F[j]) * (1 - b + go * b));
    }
    const double d = distribution(m, roughness);
    pdf[1] = d * gi * l / wi.z * v;
    pdf[0] = -(d * go * o / wo.z * t);
}

float transmissionTerms(float (&weight)[8], const float (&T)[8], const float3& wi, const float3& wo,
                        const float3& m, float2 roughness, float etaWo, float etaWi) {
    const float u = float3::dot(wi, m);
    if (!(u < -1e-6f)) return 0;
    const float b = float3::dot(wo, m);
    // The two terms have opposite signs and partly cancel, so they are summed in double. Here b is
    // the cosine of wo with m, not the masking share as in the pair form.
    const double c = double(etaWo) * b + double(etaWi) * u;
    const double jacobian = -double(etaWi) * etaWi * u / (c * c);
    const float go = smithG1(wo, m, roughness), gi = smithG1(wi, m, roughness);
    if (!(gi * go >= 1.1754944e-38f)) return 0;
    const float share = maskingShare<float>(etaWo, etaWi);
    for (int j = 0; j < 8; ++j) weight[j] = T[j] * (share * gi + 1 - share);
    return float(distribution(wide(m), roughness) * go * b / wo.z * jacobian);
}

}  // namespace qm::vessa::ggx

namespace qm::vessa {

float lobeProbability(float p) {
    // A reflectance that is not a number chooses nothing rather than a clamped guess.
    if (!(p >= 1e-6f)) return 0;
    if (p > 0.999999f) return 1;
    if (p >= 0.125f && p <= 0.875f) return p;
    // Mirrors the low end by scaling the distance from 1: 0.95 gives 1 - 5 = -4, which is raised
    // to 0.875.
    if (p > 0.875f) return std::clamp(1 - 100 * (1 - p), 0.875f, 0.96875f);
    const float scaled = 100 * p;
    return scaled > 0.03125f ? std::min(scaled, 0.125f) : 0.03125f;
}

}  // namespace qm::vessa
