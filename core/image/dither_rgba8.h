#pragma once

#include "core/geometry/ray_records.h"
#include "core/vector2d.h"
#include "corelib/math_colors.h"
#include "corelib/types.h"
#include "corelib/vessa_vector.h"

// Error diffusion of float images to 8 bits with the weights of Jarvis, Judice and Ninke
// (1976), one band of rows at a time. Each band starts from the error its two rows above would
// leave, so bands can be dithered independently and the result depends only on the band split.
namespace qm::vessa::vsi {

// The error rows of one band: three rows of (R, G, B, A) errors for the row being dithered and
// the two below it, with two spare entries on each side that take what falls off the edges.
class DitherRows {
public:
    // Zeroed rows for images `width` pixels wide; false when the memory cannot be had.
    bool create(uint32 width);

    // Adds `error` of column x to the columns right of it and to the two rows below.
    void spread(uint32 x, const float (&error)[4]);
    // The accumulated error of column x in the row being dithered.
    const float* current(uint32 x) const { return m_errors.data() + (x + 2) * 4; }
    // The next row becomes the current one; the last starts empty.
    void advanceRow();

private:
    float* entry(uint32 row, int64 x) { return m_errors.data() + (row * m_stride + x + 2) * 4; }

    Vector<float> m_errors;
    uint64 m_stride = 0;  // entries of a row: width + 4
};

// Dithers rows [y0, y1) of `in` into the same rows of `out` (of the same size), seeding the
// error from rows y0 - 2 and y0 - 1 (row 0 in their place at the top). Channels map [0, 1] to
// bytes with the factor 255.99985, so 1 gives 255 and never 256; values below 0 or not a number
// give 0. An RGB input gets alpha 255. `rows` is the band's state, made for the image's width.
void ditherBand(DitherRows& rows, Vector2d<math::Rgba8>& out, const Vector2d<float3>& in, uint32 y0,
                uint32 y1);
void ditherBand(DitherRows& rows, Vector2d<math::Rgba8>& out, const Vector2d<float4>& in, uint32 y0,
                uint32 y1);

}  // namespace qm::vessa::vsi
