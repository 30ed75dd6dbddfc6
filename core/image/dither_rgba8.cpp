#include "core/image/dither_rgba8.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <immintrin.h>

namespace qm::vessa::vsi {
namespace {

// Just below 256, so that 1.0 becomes 255.99985 and its byte 255.
constexpr float kByteScale = 255.99985f;
static_assert(std::bit_cast<uint32>(kByteScale) == 0x437FFFF6u);

// The weights over 48: 7 and 5 to the right; 3 5 7 5 3 on the next row; 1 3 5 3 1 on the one
// after.
constexpr float kRight[2] = {0.14583333f, 0.104166664f};
constexpr float kNextRow[5] = {0.0625f, 0.104166664f, 0.14583333f, 0.104166664f, 0.0625f};
constexpr float kRowAfter[5] = {0.020833334f, 0.0625f, 0.104166664f, 0.0625f, 0.020833334f};

// The four lanes a pixel is dithered in: an RGB pixel carries 1 as its alpha.
__m128 lanesOf(const float3& p) {
    return _mm_set_ps(1.0f, p.z, p.y, p.x);
}
__m128 lanesOf(const float4& p) {
    return _mm_loadu_ps(&p.x);
}
constexpr bool hasAlpha(const float3*) {
    return false;
}
constexpr bool hasAlpha(const float4*) {
    return true;
}

// target += error * weight, four lanes at once (the same single-precision steps as one by one).
void addWeighted(float* target, __m128 error, float weight) {
    _mm_storeu_ps(target, _mm_add_ps(_mm_loadu_ps(target), _mm_mul_ps(error, _mm_set1_ps(weight))));
}

// The error a row above the band would leave in a value: its part below one byte step. Taken
// of the value limited to [0, 1], so that a value outside (whose byte would wrap) or one that
// is not a number leaves a bounded error instead of spreading into its neighbours.
float seedError(float v) {
    const float u = v >= 0.0f ? std::min(v, 1.0f) : 0.0f;
    return u - std::floor(u * 255.0f) * 0.003921569f;
}

template <class Pixel>
void ditherRows(DitherRows& rows, Vector2d<math::Rgba8>& out, const Vector2d<Pixel>& in, uint32 y0,
                uint32 y1) {
    const uint32 width = in.width;
    float v[4], error[4];
    for (const uint32 seedRow : {y0 >= 2 ? y0 - 2 : 0u, y0 >= 1 ? y0 - 1 : 0u}) {
        for (uint32 x = 0; x < width; ++x) {
            _mm_storeu_ps(v, lanesOf(in.at(x, seedRow)));
            for (int c = 0; c < 4; ++c) error[c] = seedError(v[c]);
            rows.spread(x, error);
        }
        rows.advanceRow();
    }
    const __m128 scale = _mm_set1_ps(kByteScale), zero = _mm_setzero_ps();
    for (uint32 y = y0; y < y1; ++y) {
        for (uint32 x = 0; x < width; ++x) {
            __m128 q =
                _mm_add_ps(_mm_mul_ps(lanesOf(in.at(x, y)), scale), _mm_loadu_ps(rows.current(x)));
            // The maximum gives its second operand for a NaN, which so becomes 0.
            q = _mm_min_ps(_mm_max_ps(q, zero), scale);
            const __m128i whole = _mm_cvttps_epi32(q);
            _mm_storeu_ps(error, _mm_sub_ps(q, _mm_cvtepi32_ps(whole)));
            rows.spread(x, error);
            const __m128i words = _mm_packs_epi32(whole, whole);
            uint32 packed = uint32(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
            // An RGB input's alpha byte is 255 (the fourth byte in memory).
            if (!hasAlpha(in.data)) packed |= 0xFF000000u;
            out.at(x, y) = std::bit_cast<math::Rgba8>(packed);
        }
        rows.advanceRow();
    }
}

}  // namespace

bool DitherRows::create(uint32 width) {
    m_stride = uint64(width) + 4;
    if (!m_errors.create(3 * m_stride * 4)) return false;
    std::memset(m_errors.data(), 0, m_errors.size() * sizeof(float));
    return true;
}

void DitherRows::spread(uint32 x, const float (&error)[4]) {
    const __m128 e = _mm_loadu_ps(error);
    float* here = entry(0, x);
    float* next = entry(1, x);
    float* after = entry(2, x);
    addWeighted(here + 4, e, kRight[0]);
    addWeighted(here + 8, e, kRight[1]);
    for (int d = -2; d <= 2; ++d) {
        addWeighted(next + 4 * d, e, kNextRow[d + 2]);
        addWeighted(after + 4 * d, e, kRowAfter[d + 2]);
    }
}

void DitherRows::advanceRow() {
    const uint64 rowFloats = m_stride * 4;
    float* data = m_errors.data();
    std::memmove(data, data + rowFloats, 2 * rowFloats * sizeof(float));
    std::memset(data + 2 * rowFloats, 0, rowFloats * sizeof(float));
}

void ditherBand(DitherRows& rows, Vector2d<math::Rgba8>& out, const Vector2d<float3>& in, uint32 y0,
                uint32 y1) {
    ditherRows(rows, out, in, y0, y1);
}

void ditherBand(DitherRows& rows, Vector2d<math::Rgba8>& out, const Vector2d<float4>& in, uint32 y0,
                uint32 y1) {
    ditherRows(rows, out, in, y0, y1);
}

}  // namespace qm::vessa::vsi
