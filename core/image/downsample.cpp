#include "core/image/downsample.h"

#include <algorithm>
#include <utility>

#include <immintrin.h>

namespace qm::vessa::vsi {
namespace {

__m128 loadSample(const float3& c) {
    return _mm_set_ps(0.0f, c.z, c.y, c.x);
}

// Loads sub-pixel row `row` of the region's 2 * width columns from column `x0` into entries
// 1 .. 2 * width, with the edge samples repeated into entry 0 and the last entry; with `limit`
// each channel is first limited to 1.
void loadRow(float4* entries, const Vector2d<float3>& subPixels, uint32 x0, uint32 width,
             uint32 row, bool limit) {
    const float3* source = &subPixels.at(x0, row);
    const __m128 one = _mm_set1_ps(1.0f);
    for (uint32 i = 0; i < 2 * width; ++i) {
        const __m128 sample = loadSample(source[i]);
        // The minimum gives its second operand for a NaN, so a NaN stays one (as in std::min).
        _mm_storeu_ps(&entries[i + 1].x, limit ? _mm_min_ps(one, sample) : sample);
    }
    entries[0] = entries[1];
    entries[2 * width + 1] = entries[2 * width];
}

}  // namespace

bool DownsampleRows::create(uint32 width) {
    const uint64 entries = 2 * uint64(width) + 2;
    if (!m_block.create(4 * entries)) return false;
    for (uint32 n = 0; n < 4; ++n) m_rows[n] = m_block.data() + n * entries;
    return true;
}

void DownsampleRows::advance() {
    std::swap(m_rows[0], m_rows[2]);
    std::swap(m_rows[1], m_rows[3]);
}

void downsampleBand(DownsampleRows& rows, Vector2d<float3>& pixels,
                    const Vector2d<float3>& subPixels, const float* kernel, math::Vec2u begin,
                    math::Vec2u size, uint32 y0, uint32 y1, bool limit) {
    const uint32 x0 = 2 * begin.x, width = size.x;
    const int64 firstRow = 2 * int64(begin.y), lastRow = 2 * (int64(begin.y) + size.y) - 1;
    const auto subRow = [&](int64 row) { return uint32(std::clamp(row, firstRow, lastRow)); };
    for (uint32 y = y0; y < y1; ++y) {
        // The first output row loads all four rows; later ones keep the two they share.
        for (uint32 n = y == y0 ? 0 : 2; n < 4; ++n)
            loadRow(rows.row(n), subPixels, x0, width, subRow(2 * int64(y) - 1 + n), limit);
        float3* out = &pixels.at(begin.x, y);
        for (uint32 j = 0; j < width; ++j) {
            __m128 sum = _mm_setzero_ps();
            for (uint32 n = 0; n < 4; ++n) {
                const float* e = &rows.row(n)[2 * j].x;
                const float* k = kernel + 4 * n;
                for (uint32 m = 0; m < 4; ++m)
                    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(e + 4 * m), _mm_set1_ps(k[m])));
            }
            float lanes[4];
            _mm_storeu_ps(lanes, sum);
            out[j] = {lanes[0], lanes[1], lanes[2]};
        }
        rows.advance();
    }
}

}  // namespace qm::vessa::vsi
