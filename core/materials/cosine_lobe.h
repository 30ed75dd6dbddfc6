// The ideal diffuse lobe about a hit's shading normal, shared by the materials that reflect like
// one: cosine-weighted directions with pdf cos / pi, and the entry of a light direction.
#pragma once

#include "core/materials/shading_records.h"

namespace qm::vessa {

inline constexpr float kInversePi = 0.31830987f;
inline constexpr float kTwoPi = 6.2831855f;
// The developer solver's lobes work in double precision.
inline constexpr double kInversePiOld = 0.3183098861837907;
inline constexpr double kTwoPiOld = 6.283185307179586;

// A cosine-weighted direction from the sampler's next pair, carrying `weights`; pdf 0 when it
// would lie within 1e-6 of the horizon.
void sampleCosine(BsdfSample& out, RandomManager& sampler, ShadingState& state,
                  const float (&weights)[8]);

// Appends the entry {cos / pi, `weights`} for the world direction wi when the view and wi lie in
// front of the frame (wi also on the geometric normal's side of it) and the front scatters.
void evaluateCosine(MaterialEvaluate& list, ShadingState& state, const float3& wi,
                    const float3& geometricNormal, uint8 sides, const float (&weights)[8]);

}  // namespace qm::vessa
