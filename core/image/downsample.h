#pragma once

#include "core/geometry/ray_records.h"
#include "core/vector2d.h"
#include "corelib/math_vectors.h"
#include "corelib/types.h"
#include "corelib/vessa_vector.h"

// The reduction of a sub-pixel image (2x) to pixels with a 4 x 4 kernel, one band of rows at a
// time: pixel (x, y) = sum over n, m of K[n][m] * S(2x - 1 + m, 2y - 1 + n), S read with its
// coordinates clamped to the sub-pixel region of the pixel region.
namespace qm::vessa::vsi {

// The four sub-pixel rows under one output row, each with one clamped sample on either side,
// held as four floats a sample (the fourth 0) for four-lane sums.
class DownsampleRows {
public:
    // Rows for a region `width` pixels wide; false when the memory cannot be had.
    bool create(uint32 width);
    float4* row(uint32 n) { return m_rows[n]; }
    // Row 2 becomes row 0 and row 3 row 1 (the next output row starts two sub-pixel rows down).
    void advance();

private:
    Vector<float4> m_block;
    float4* m_rows[4] = {};
};

// Reduces output rows [y0, y1) (absolute pixel rows inside the region `begin`, `size`) of
// `subPixels` into `pixels`. With `limit`, every sub-pixel sample is first limited to 1 per
// channel (no lower limit). The caller checks that the region lies inside both images.
void downsampleBand(DownsampleRows& rows, Vector2d<float3>& pixels,
                    const Vector2d<float3>& subPixels, const float* kernel, math::Vec2u begin,
                    math::Vec2u size, uint32 y0, uint32 y1, bool limit);

}  // namespace qm::vessa::vsi
