#include "core/image/vsi_old_tiles.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/image/band_workers.h"
#include "core/image/dither_rgba8.h"
#include "corelib/log.h"
#include "corelib/os/processors.h"

namespace qm::vessa::vsi_old {
namespace {

// The tiles along one side of `length` pixels: core start and size, and start and size with
// margins (margins only where the side has more than one tile).
struct Span {
    uint32 coreStart, coreSize, start, size;
};

std::vector<Span> spans(uint32 length, uint32 maxCore) {
    std::vector<Span> out;
    if (length == 0) return out;
    const uint32 count = length <= maxCore ? 1 : (length + maxCore - 1) / maxCore;
    const uint32 core = (length + count - 1) / count;
    for (uint32 t = 0; t < count; ++t) {
        const uint32 start = core * t;
        const bool last = t + 1 == count;
        const uint32 size = last ? length - start : core;
        const uint32 before = t > 0 ? kTileMargin : 0, after = last ? 0 : kTileMargin;
        out.push_back({start, size, start - before, size + before + after});
    }
    return out;
}

float meanOf(const float3& c) {
    return (c.x + c.y + c.z) / 3.0f;
}

float3 limitedToOne(const float3& c) {
    // A NaN (an infinite sum from a damaged file, met by the highlight filter) counts as black,
    // so that one bad sub-pixel never spreads through the reduction.
    const auto limit = [](float v) { return std::isnan(v) ? 0.0f : std::min(v, 1.0f); };
    return float3(limit(c.x), limit(c.y), limit(c.z));
}

}  // namespace

std::vector<Tile> tileGrid(math::Vec2u size) {
    const std::vector<Span> columns = spans(size.x, kTileCore.x), rows = spans(size.y, kTileCore.y);
    std::vector<Tile> tiles;
    tiles.reserve(columns.size() * rows.size());
    for (const Span& row : rows)
        for (const Span& column : columns)
            tiles.push_back({{column.start, row.start},
                             {column.size, row.size},
                             {column.coreStart, row.coreStart},
                             {column.coreSize, row.coreSize}});
    return tiles;
}

ToneMappedPair toneMappedPair(const float3& rgb) {
    const auto positive = [](float v) { return v >= 0.0f ? v : 0.0f; };
    const float3 unlimited(positive(rgb.x), positive(rgb.y), positive(rgb.z));
    return {unlimited, limitedToOne(unlimited)};
}

float3 liftAndLimit(const float3& rgb) {
    const float lowest = std::min({rgb.x, rgb.y, rgb.z});
    float3 c = rgb;
    if (!(lowest >= 0.0f)) c = float3(c.x - lowest, c.y - lowest, c.z - lowest);
    // A NaN (a lift by a NaN lowest makes all three NaN) shows as black, never as white.
    const auto limit = [](float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; };
    return float3(limit(c.x), limit(c.y), limit(c.z));
}

float fireflyFactor(const float3& centre, const float3 (&neighbours)[8]) {
    const float x = meanOf(centre);
    if (!(x >= 1e-6f)) return 1.0f;
    const float b = x * 0.25f;
    float f = 1.0f, sum = 0.0f;
    uint32 darker = 0;
    for (const float3& n : neighbours) {
        const float v = meanOf(n);
        if (x < v) {
            f -= 0.4f;
            continue;
        }
        ++darker;
        sum += v * v / (x * x);
        if (v > b) f -= 0.4f * (v - b) * (v - b) / ((x - b) * (x - b));
    }
    return f >= 0.25f ? f * std::sqrt(sum / float(darker)) + (1.0f - f) : 1.0f;
}

void reduceTileRows(Vector2d<float3>& out, const Vector2d<float3>& tileSubPixels,
                    const float (&kernel)[16], math::Vec2u imageSize, math::Vec2u tileOrigin,
                    math::Vec2u begin, math::Vec2u end) {
    const int64 lastColumn = 2 * int64(imageSize.x) - 1, lastRow = 2 * int64(imageSize.y) - 1;
    // Sub-pixel (column, row) of the image, clamped to it, read from the tile.
    const auto sample = [&](int64 column, int64 row) {
        const uint32 c = uint32(std::clamp<int64>(column, 0, lastColumn) - 2 * tileOrigin.x);
        const uint32 r = uint32(std::clamp<int64>(row, 0, lastRow) - 2 * tileOrigin.y);
        return limitedToOne(tileSubPixels.at(c, r));
    };
    for (uint32 y = begin.y; y < end.y; ++y)
        for (uint32 x = begin.x; x < end.x; ++x) {
            float3 block[4][4];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    block[r][c] = sample(2 * int64(x) - 1 + c, 2 * int64(y) - 1 + r);
            const float3 neighbours[8] = {block[0][0], block[0][1], block[0][2], block[1][0],
                                          block[1][2], block[2][0], block[2][1], block[2][2]};
            const float own = fireflyFactor(block[1][1], neighbours);
            float3 sum(0.0f, 0.0f, 0.0f);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                    const float k = kernel[4 * r + c] * (r == 1 && c == 1 ? own : 1.0f);
                    sum = float3(sum.x + k * block[r][c].x, sum.y + k * block[r][c].y,
                                 sum.z + k * block[r][c].z);
                }
            out.at(x, y) = sum;
        }
}

bool ditherInBands(Vector2d<math::Rgba8>& out, const Vector2d<float3>& in, uint32 bands) {
    if ((out.width != in.width || out.height != in.height) && !out.resize(in.size())) {
        logError("Pass image: no memory for an 8-bit image of %u x %u pixels.", in.width,
                 in.height);
        return false;
    }
    if (in.isEmpty()) return true;
    std::atomic<bool> refused{false};
    runBands(in.height, bands != 0 ? bands : os::numLogicalProcessors(),
             [&](uint32, uint32 y0, uint32 y1) {
                 vsi::DitherRows rows;
                 if (!rows.create(in.width)) {
                     refused.store(true, std::memory_order_relaxed);
                     return;
                 }
                 vsi::ditherBand(rows, out, in, y0, y1);
             });
    if (refused.load()) {
        logError("Pass image: no memory for the dithering rows of an image %u pixels wide.",
                 in.width);
        return false;
    }
    return true;
}

}  // namespace qm::vessa::vsi_old
