// The lookups of the multiple-scattering tables that the microfacet lobes call per sample: each
// adds the lobe's multiple-scattering weight to its value and returns 1/E, by which the caller
// multiplies the lobe's sampling density. Directions are unit vectors of the shading frame (z the
// normal); roughness pairs are perceptual. The tables must have been built.
#pragma once

#include "core/geometry/ray_records.h"

namespace qm::vessa {

// One roughness for a pair: the smaller weighted toward the larger as they differ.
float effectiveRoughness(float2 roughness);

// A reflective lobe: value += M x msColour at the view's column, with the light's cosine factor
// for t = 1, without it for t = 0 and blended between; returns 1/E. A roughness component below
// 1/256 takes no table entry: 1, the value unchanged.
float msConductor(float (&value)[8], const float (&msColour)[8], const float3& light,
                  const float3& view, float2 roughness, float t);

// Forward and reverse values of a reflective lobe at once: the entries at the columns of Y and of
// X; returns (1/E at Y, 1/E at X).
float2 msConductorPair(float (&valueA)[8], float (&valueB)[8], const float (&msColour)[8],
                       const double3& dirX, const double3& dirY, float2 roughness, bool swap,
                       bool cosineTable);

// A transmissive lobe of the index ratio etaView / etaFar (storedIor > 0: a lobe of a stored
// scalar index, which only renormalises): value x= scale (the inverse lobe probability), plus the
// untinted M of the entry when multiScattering; returns 1/E.
float msDielectric(float (&value)[8], const float3& light, const float3& view, float2 roughness,
                   float etaView, float etaFar, float storedIor, float scale, bool multiScattering);

// Forward and reverse values of a transmissive lobe at once; X may lie on the far side.
float2 msDielectricPair(float (&valueA)[8], float (&valueB)[8], const double3& dirX,
                        const double3& dirY, float2 roughness, float etaView, float etaFar,
                        float storedIor, float scale, bool swap, bool multiScattering);

}  // namespace qm::vessa
