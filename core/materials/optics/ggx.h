// The anisotropic GGX (Trowbridge-Reitz) distribution of microfacet normals with its separable
// Smith masking, and the exact sampling of the normals a direction sees (Heitz 2017). Directions
// are unit vectors of the shading frame (z the normal). A roughness pair (rx, ry) is perceptual:
// the distribution's widths are its squares.
#pragma once

#include "core/geometry/ray_records.h"

namespace qm::vessa::ggx {

// D(m) = 1 / (pi ax ay (mx^2 / ax^2 + my^2 / ay^2 + mz^2)^2); 0 for mz below 1e-6.
double distribution(const double3& m, float2 roughness);

// The share of the facets of normal m that the direction v sees: 0 when v lies on the far side
// of m or below the surface.
double smithG1(const double3& v, const double3& m, float2 roughness);
float smithG1(const float3& v, const float3& m, float2 roughness);

// G1(a) G1(b).
double masking(const double3& a, const double3& b, const double3& m, float2 roughness);

// A normal m drawn from the normals wo sees, D_wo(m) = G1(wo, m) max(0, wo.m) D(m) / wo.z, from
// the numbers u; returns 1. The float form works in single precision throughout.
double sampleVisibleNormal(double3& m, const double3& wo, float2 roughness, const math::Vec2d& u);
void sampleVisibleNormalFloat(float3& m, const float3& wo, float2 roughness, float2 u);

}  // namespace qm::vessa::ggx
