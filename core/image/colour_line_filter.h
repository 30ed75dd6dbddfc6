// The colour-line filter: rebuilds the sub-pixels that clamping to 1 flattened along an edge from
// the colour line the unclamped neighbourhood follows.
#pragma once

#include "core/image/image_float3.h"

namespace qm::vessa {

// Filters the rows [firstRow, endRow) of the sub-pixel region (begin, size) into `out`, reading
// the unclamped sub-pixels `unclamped` and the same clamped to 1 `clamped` (all three images of
// one size, the region inside them). The region's border rows and columns keep the clamped
// value; every other sub-pixel moves from its clamped value towards the point of the colour line
// through its darkest and brightest neighbours (in its 3 x 3 neighbourhood) where it lies, as far
// as it lies on that line and the clamped image has lost gradient the unclamped one has. Each
// output depends only on the inputs, so the rows may be shared out in any way; `out` must be
// neither input.
void colourLineFilterRows(const ImageFloat3& unclamped, const ImageFloat3& clamped,
                          ImageFloat3& out, math::Vec2u begin, math::Vec2u size, uint32 firstRow,
                          uint32 endRow);

}  // namespace qm::vessa
