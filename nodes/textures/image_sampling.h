#pragma once

#include "corelib/math_colors.h"
#include "corelib/types.h"
#include "sdk/colour/image_io.h"
#include "sdk/colour/image_texture.h"

// Texel lookups of the file texture, in texel space (x across, y down, the texel (i, j) covering
// [i, i + 1) by [j, j + 1)). Colours come back as (r, g, b, a); a texel without alpha has
// alpha 1 and a one-channel texel is grey. Per shading sample: no allocation, lock or log.
namespace qm::vessa_sdk::nodes {

using Texel = math::RgbaT<float>;

// The pixels of an image as the samplers read them: packed float channels, row-major from the
// top row. Only the first four channels of a texel are read.
struct TexelGrid {
    const float* floats = nullptr;
    int64 width = 0;
    int64 height = 0;
    int64 channels = 0;

    // Texel (x, y), inside the grid: one channel is grey, two give (c0, c1, c1), three are
    // (r, g, b) and four or more (r, g, b, a); alpha 1 unless a fourth channel holds it.
    Texel at(int64 x, int64 y) const;
    bool empty() const { return !floats || width <= 0 || height <= 0 || channels <= 0; }
};

// The grid of a loaded image of float layouts; empty for the 8-bit layouts or no image.
TexelGrid gridOf(const vessa::ImageTexture* image);
// The grid of float pixels read by the image module; empty for 8-bit ones or too few bytes.
TexelGrid gridOf(const impl::ImagePixels& pixels);

// The texel that contains (x, y); (x, y) must lie inside the grid.
Texel closestTexel(const TexelGrid& grid, float x, float y);
// The texel that contains (x, y), black (0, 0, 0, 1) outside the grid.
Texel closestTexelOrBlack(const TexelGrid& grid, float x, float y);

// The two nearest texel centres in each direction weighted by their distance: rows clamped to
// the first and last, columns wrapped around. (x, y) must lie inside the grid.
Texel bilinearClampedRows(const TexelGrid& grid, float x, float y);

// The same blend with both directions wrapped around (periodic), at any (x, y), in the image
// library's convention: texel centres at half-integers. Black for NaN and positions too far out to
// index.
Texel bilinearWrapped(const TexelGrid& grid, float x, float y);

// The uniform cubic B-spline over the 4 by 4 texels around (x, y), both directions wrapped
// around; the weights of each direction sum to 1. Black as above.
Texel bSplineWrapped(const TexelGrid& grid, float x, float y);

}  // namespace qm::vessa_sdk::nodes
