#pragma once

#include <algorithm>
#include <vector>

#include "core/geometry/ray_records.h"
#include "core/vector2d.h"
#include "corelib/math_colors.h"
#include "corelib/math_vectors.h"
#include "corelib/types.h"

// The steps of the per-pass sample image's tiled image generation that need no sample image:
// the tile grid, the tone-mapped value pair of a sub-pixel, the reduction of a tile's sub-pixels
// to pixels with the firefly damping, and the banded dithering of the finished image.
namespace qm::vessa::vsi_old {

// Tiles are cut to at most this many pixels, with this overlap on every inner side, so that a
// tile's sub-pixel image fits the 2048 x 1208 tile scratch.
constexpr math::Vec2u kTileCore{960, 540};
constexpr uint32 kTileMargin = 32;

// One tile of an output image, in pixels: the core it writes and the area with margins it
// tone-maps (the core plus up to 32 pixels on each side that has a neighbour).
struct Tile {
    math::Vec2u origin, size;          // with margins
    math::Vec2u coreOrigin, coreSize;  // the pixels it owns
};

// The tiles of an output of `size` pixels, row of tiles by row of tiles; empty for an empty size.
std::vector<Tile> tileGrid(math::Vec2u size);

// The sub-pixel colour after tone mapping: `unlimited` has every component that is not >= 0
// (negative or NaN) set to 0, `limited` is the same with each component at most 1.
struct ToneMappedPair {
    float3 unlimited, limited;
};
// Inline: tile tone mapping calls it for every sub-pixel.
inline ToneMappedPair toneMappedPair(const float3& rgb) {
    const auto positive = [](float v) { return v >= 0.0f ? v : 0.0f; };
    const float3 unlimited(positive(rgb.x), positive(rgb.y), positive(rgb.z));
    // Without NaN left, the limit is a minimum.
    const auto limit = [](float v) { return std::min(v, 1.0f); };
    return {unlimited, float3(limit(unlimited.x), limit(unlimited.y), limit(unlimited.z))};
}

// The untiled road's pixel: a colour with a component that is not >= 0 is lifted by it, then
// each component is limited to at most 1 (a NaN component gives 0).
float3 liftAndLimit(const float3& rgb);

// The damping of the sub-pixel `centre` against its eight `neighbours`: 1 (no change) for a dark
// or smooth neighbourhood or one with brighter neighbours, towards 0 for an isolated spike.
float fireflyFactor(const float3& centre, const float3 (&neighbours)[8]);

// Reduces pixels [x0, x1) x [y0, y1) of an output `imageSize` pixels large from the sub-pixel
// image `tileSubPixels` of a tile whose margin area starts at pixel `tileOrigin` (sub-pixel
// (0, 0) of the tile is sub-pixel 2 * tileOrigin of the image). Sub-pixels are limited to 1 and
// read with their coordinates clamped to the image; the kernel's weight of the pixel's top-left
// sub-pixel is scaled by its firefly factor. The rows read must lie inside the tile.
void reduceTileRows(Vector2d<float3>& out, const Vector2d<float3>& tileSubPixels,
                    const float (&kernel)[16], math::Vec2u imageSize, math::Vec2u tileOrigin,
                    math::Vec2u begin, math::Vec2u end);

// Dithers `in` into `out` (resized to it) in `bands` bands of rows (0: one per hardware thread),
// each on its own thread; false, with one error, when memory or a thread cannot be had.
bool ditherInBands(Vector2d<math::Rgba8>& out, const Vector2d<float3>& in, uint32 bands);

}  // namespace qm::vessa::vsi_old
