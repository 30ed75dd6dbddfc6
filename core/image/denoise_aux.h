#pragma once

#include "core/geometry/ray_records.h"
#include "core/image/half_float.h"
#include "core/vector2d.h"
#include "corelib/types.h"

// The denoiser's guide images made from a sample image's per-sub-pixel albedo and normal sums:
// the mean albedo (each channel in [0, 1], one that is not a number taken as 1) and the mean
// normal (as it is) of the samples. A pixel without samples gets albedo 0 and normal 0.
namespace qm::vessa::vsi {

// At pixel resolution: w x h from the counts, each pixel the mean over its four sub-pixels,
// written with row stride w into the first w * h elements of `albedo` and `normal` (their
// blocks are the 2w x 2h ones the sample image allocates). False, with nothing written, without
// sample counts, when the sums are not 2w x 2h or a guide holds fewer than w * h elements.
bool makeDenoiseAux(Vector2d<float3>& albedo, Vector2d<float3>& normal,
                    const Vector2d<half3>& albedoSums, const Vector2d<half3>& normalSums,
                    const Vector2d<uint32>& counts);

// At sub-pixel resolution: every sub-pixel's own sums over its pixel's count. False, with
// nothing written, without sample counts or when the sums or the guides are not 2w x 2h.
bool makeDenoiseAux2x(Vector2d<float3>& albedo, Vector2d<float3>& normal,
                      const Vector2d<half3>& albedoSums, const Vector2d<half3>& normalSums,
                      const Vector2d<uint32>& counts);

}  // namespace qm::vessa::vsi
