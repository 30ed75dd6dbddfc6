#include "core/image/dither_rgba8.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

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
void lanesOf(const float3& p, float (&v)[4]) {
    v[0] = p.x;
    v[1] = p.y;
    v[2] = p.z;
    v[3] = 1.0f;
}
void lanesOf(const float4& p, float (&v)[4]) {
    v[0] = p.x;
    v[1] = p.y;
    v[2] = p.z;
    v[3] = p.w;
}
constexpr bool hasAlpha(const float3*) {
    return false;
}
constexpr bool hasAlpha(const float4*) {
    return true;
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
            lanesOf(in.at(x, seedRow), v);
            for (int c = 0; c < 4; ++c) error[c] = seedError(v[c]);
            rows.spread(x, error);
        }
        rows.advanceRow();
    }
    for (uint32 y = y0; y < y1; ++y) {
        for (uint32 x = 0; x < width; ++x) {
            lanesOf(in.at(x, y), v);
            const float* carried = rows.current(x);
            uint8 bytes[4];
            for (int c = 0; c < 4; ++c) {
                float q = v[c] * kByteScale + carried[c];
                // A NaN fails the first test and becomes 0.
                q = q >= 0.0f ? std::min(q, kByteScale) : 0.0f;
                bytes[c] = uint8(q);
                error[c] = q - float(bytes[c]);
            }
            rows.spread(x, error);
            out.at(x, y) = {bytes[0], bytes[1], bytes[2],
                            hasAlpha(in.data) ? bytes[3] : uint8(255)};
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
    for (int c = 0; c < 4; ++c) {
        const float e = error[c];
        entry(0, x + 1)[c] += e * kRight[0];
        entry(0, x + 2)[c] += e * kRight[1];
        for (int d = -2; d <= 2; ++d) {
            entry(1, int64(x) + d)[c] += e * kNextRow[d + 2];
            entry(2, int64(x) + d)[c] += e * kRowAfter[d + 2];
        }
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
