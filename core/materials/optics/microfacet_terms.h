// What one microfacet normal m gives a pair of directions: the value and density of reflecting,
// or refracting, at facets of normal m, for the eight wavelengths of a path. wo is the direction
// whose visible normals were drawn (toward the viewer), wi the other one; F is the reflectance at
// wo.m and T the transmittance 1 - F the caller computed. The weights are value x cosine / pdf;
// the double forms give the forward density (of wi, drawn from wo) and the reverse one (of wo,
// drawn from wi) with a weight each.
#pragma once

#include "core/geometry/ray_records.h"

namespace qm::vessa::ggx {

// Reflection: pdf = G1(wo) D / (4 wo.z), weight = F G1(wi) (the reverse: G1(wi) D / (4 wi.z)
// and F G1(wo)). Where either direction does not see m both densities are 0 and the weights are
// left as they were.
void reflectionTermsPair(double (&pdf)[2], float (&weightFwd)[8], float (&weightRev)[8],
                         const float (&F)[8], const double3& wi, const double3& wo,
                         const double3& m, float2 roughness);
// The single-precision forward term (an isotropic pair takes the shorter form of D); returns
// the density, 0 (weight untouched) when G1(wi) G1(wo) is below 1e-6.
float reflectionTerms(float (&weight)[8], const float (&F)[8], const float3& wi, const float3& wo,
                      const float3& m, float2 roughness);

// Refraction into wi on the far side of m, from the medium of index etaWo into that of etaWi:
// the densities carry the Jacobian of the refracted direction. The masking fades out toward an
// index-matched interface (ratio below 1.01), where the weight is the transmittance alone.
void transmissionTermsPair(double (&pdf)[2], float (&weightFwd)[8], float (&weightRev)[8],
                           const float (&F)[8], const double3& wi, const double3& wo,
                           const double3& m, float2 roughness, float etaWo, float etaWi);
float transmissionTerms(float (&weight)[8], const float (&T)[8], const float3& wi, const float3& wo,
                        const float3& m, float2 roughness, float etaWo, float etaWi);

}  // namespace qm::vessa::ggx

namespace qm::vessa {

// The probability of choosing the reflection lobe for a mean reflectance p: p itself between
// 0.125 and 0.875, pushed toward those bounds outside them but never nearer 0 or 1 than 0.03125,
// except 0 below 1e-6 (and for NaN) and 1 above 0.999999. The layer stack's choices take it too.
float lobeProbability(float p);

}  // namespace qm::vessa
