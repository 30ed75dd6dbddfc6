#pragma once

#include "core/geometry/ray_records.h"
#include "core/image/vsi_old_image.h"
#include "core/image/vsi_old_planes.h"
#include "core/image/vsi_old_tiles.h"

// The per-pass sample image's tone mapping of one tile at sub-pixel resolution, and the effect
// planes its post effects work on, each over a band of pixel rows.
namespace qm::vessa {
class Tonemapping;
}

namespace qm::vessa::vsi_old {

// What the tile's tone mapping writes: the limited colour only (`limitedOnly`, into `c`), or the
// unlimited colour into `a` and the limited one into `b` for the highlight filter.
struct TileTargets {
    Vector2d<float3>* a = nullptr;
    Vector2d<float3>* b = nullptr;
    Vector2d<float3>* c = nullptr;
    bool limitedOnly = true;
};

// Tone-maps pixel rows [y0, y1) of `tile` (its area with margins) from `sums`, scaled by
// `exposure`, into the tile's sub-pixels of `targets`. A pixel without samples or without colour
// gives black; with effect planes their glare replaces or adds to the sub-pixel colour.
void tonemapTileRows(const VsiOldSums& sums, const qm::vessa::Tonemapping& tonemapper,
                     float exposure, const Tile& tile, const EffectPlanes& planes,
                     const TileTargets& targets, uint32 y0, uint32 y1);

// The denoiser's guides of `tile` at sub-pixel resolution from the sums: the mean albedo,
// limited to [0, 1], and the mean normal. A pixel without samples, and a value that is not
// finite (a damaged file), give 0, never a NaN the denoiser would spread.
void tileGuides(const VsiOldSums& sums, const Tile& tile, Vector2d<float3>& albedo,
                Vector2d<float3>& normal);

// Fills rows [y0, y1) (pixel rows, all `width` columns) of the effect planes with the exposed
// colour of `sums`; pixels without samples or colour give 0.
void fillEffectPlanes(const VsiOldSums& sums, float exposure, const EffectPlanes& planes,
                      uint32 width, uint32 y0, uint32 y1);

}  // namespace qm::vessa::vsi_old
