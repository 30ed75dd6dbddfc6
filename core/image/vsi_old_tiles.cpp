#include "core/image/vsi_old_tiles.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "core/image/band_workers.h"
#include "core/image/colour_lanes.h"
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

// At most 1. A NaN (an infinite sum from a damaged file, met by the highlight filter) counts as
// black, so that one bad sub-pixel never spreads through the reduction.
template <class T>
T limitedToOne(T v) {
    // NaN goes first, by the one comparison that raises no flag for it.
    const T number = select(v == v, v, splat<T>(0.0f));
    return select(splat<T>(1.0f) < number, splat<T>(1.0f), number);
}

template <class T>
T sqrtOf(T v) {
    if constexpr (std::is_same_v<T, float>) {
        return std::sqrt(v);
    } else {
        for (uint32 l = 0; l < kColourLanes; ++l) v[l] = std::sqrt(v[l]);
        return v;
    }
}

// The damping of a sub-pixel of mean `x` against the means of its eight neighbours, for one
// sub-pixel (float) or four side by side (FloatLanes) with the same operations in the same
// order. Without branches, a lane's unused terms come from safe operands and give exactly 0,
// so nothing divides by zero or overflows that the branching form would not.
template <class T>
T fireflyFactorOfMeans(T x, const T (&neighbours)[8]) {
    const auto lit = x >= splat<T>(1e-6f);
    const T s = select(lit, x, splat<T>(1.0f));
    const T b = s * 0.25f, ss = s * s, spread = (s - b) * (s - b);
    T f = splat<T>(1.0f), sum = splat<T>(0.0f), darker = splat<T>(0.0f);
    for (const T& v : neighbours) {
        const auto brighter = s < v;
        // A darker neighbour above a quarter of the centre lowers f by its share.
        const T above = select(v > b, v, b), dark = select(brighter, splat<T>(0.0f), v);
        f = f -
            select(brighter, splat<T>(0.4f), splat<T>(0.4f) * (above - b) * (above - b) / spread);
        sum = sum + dark * dark / ss;
        darker = darker + select(brighter, splat<T>(0.0f), splat<T>(1.0f));
    }
    const T counted = select(darker > splat<T>(0.0f), darker, splat<T>(1.0f));
    const T damped = f * sqrtOf(sum / counted) + (splat<T>(1.0f) - f);
    return select(lit, select(f >= splat<T>(0.25f), damped, splat<T>(1.0f)), splat<T>(1.0f));
}

// The reduction reads sub-pixels a run of this many pixels at a time, kept on the stack so
// that a band of any width reduces without allocating; a multiple of the lane count.
constexpr uint32 kRunPixels = 128;
constexpr uint32 kRunLength = kRunPixels + kColourLanes;

// One sub-pixel row of a run of n pixels from column x0: sub-pixels 2 x0 - 1 + e for e from 0
// to 2n + 1, limited to 1, split by the parity of e (even[q] is e = 2q, odd[q] is e = 2q + 1)
// and by channel, so that tap c of four neighbouring pixels is four neighbouring floats; and
// the mean of each, which the firefly factor reads up to three times.
struct SubPixelRun {
    float even[3][kRunLength], odd[3][kRunLength];
    float evenMean[kRunLength], oddMean[kRunLength];
};

FloatLanes lanesAt(const float* p) {
    FloatLanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void storeLanes(float* p, FloatLanes v) {
    std::memcpy(p, &v, sizeof v);
}

// meanOf for the four sub-pixels from q of one parity.
FloatLanes meanOf(const float (&channels)[3][kRunLength], uint32 q) {
    return (lanesAt(&channels[0][q]) + lanesAt(&channels[1][q]) + lanesAt(&channels[2][q])) /
           splat<FloatLanes>(3.0f);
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

float3 liftAndLimit(const float3& rgb) {
    const float lowest = std::min({rgb.x, rgb.y, rgb.z});
    float3 c = rgb;
    if (!(lowest >= 0.0f)) c = float3(c.x - lowest, c.y - lowest, c.z - lowest);
    // A NaN (a lift by a NaN lowest makes all three NaN) shows as black, never as white.
    const auto limit = [](float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; };
    return float3(limit(c.x), limit(c.y), limit(c.z));
}

float fireflyFactor(const float3& centre, const float3 (&neighbours)[8]) {
    float means[8];
    for (uint32 k = 0; k < 8; ++k) means[k] = meanOf(neighbours[k]);
    return fireflyFactorOfMeans(meanOf(centre), means);
}

void reduceTileRows(Vector2d<float3>& out, const Vector2d<float3>& tileSubPixels,
                    const float (&kernel)[16], math::Vec2u imageSize, math::Vec2u tileOrigin,
                    math::Vec2u begin, math::Vec2u end) {
    const int64 lastColumn = 2 * int64(imageSize.x) - 1, lastRow = 2 * int64(imageSize.y) - 1;
    // Fills `row` from sub-pixel row `r` of the image for the run of n pixels from `x0`, rows
    // and columns clamped to the image, read from the tile. The lanes past the run hold 0, so
    // that no lane computes on undefined values.
    const auto fill = [&](SubPixelRun& row, int64 r, uint32 x0, uint32 n) {
        const uint32 tileRow = uint32(std::clamp<int64>(r, 0, lastRow) - 2 * tileOrigin.y);
        const float3* source = &tileSubPixels.at(0, tileRow);
        const auto at = [&](int64 e) {
            const int64 column = std::clamp<int64>(2 * int64(x0) - 1 + e, 0, lastColumn);
            return source[column - 2 * tileOrigin.x];
        };
        // Only the two end sub-pixels may lie outside the image.
        const float3 first = at(0), last = at(2 * n + 1);
        const float3* inner = source + (2 * int64(x0) - 2 * tileOrigin.x);
        for (uint32 q = 0; q <= n; ++q) {
            const float3& even = q == 0 ? first : inner[2 * q - 1];
            const float3& odd = q == n ? last : inner[2 * q];
            row.even[0][q] = even.x, row.even[1][q] = even.y, row.even[2][q] = even.z;
            row.odd[0][q] = odd.x, row.odd[1][q] = odd.y, row.odd[2][q] = odd.z;
        }
        for (uint32 q = n + 1; q < kRunLength; ++q)
            for (uint32 c = 0; c < 3; ++c) row.even[c][q] = row.odd[c][q] = 0.0f;
        for (uint32 q = 0; q < kRunLength; q += kColourLanes) {
            for (uint32 c = 0; c < 3; ++c) {
                storeLanes(&row.even[c][q], limitedToOne(lanesAt(&row.even[c][q])));
                storeLanes(&row.odd[c][q], limitedToOne(lanesAt(&row.odd[c][q])));
            }
            storeLanes(&row.evenMean[q], meanOf(row.even, q));
            storeLanes(&row.oddMean[q], meanOf(row.odd, q));
        }
    };
    FloatLanes weights[16];
    for (uint32 k = 0; k < 16; ++k) weights[k] = splat<FloatLanes>(kernel[k]);
    for (uint32 x0 = begin.x; x0 < end.x; x0 += kRunPixels) {
        const uint32 n = std::min(kRunPixels, end.x - x0);
        // Sub-pixel row r sits in slot r mod 4: output row y reads rows 2y - 1 to 2y + 2, so
        // after the first row each row brings only two new ones.
        SubPixelRun slots[4];
        const auto slot = [&](int64 r) -> SubPixelRun& { return slots[(r + 4) & 3]; };
        for (uint32 y = begin.y; y < end.y; ++y) {
            const int64 top = 2 * int64(y) - 1;
            for (int64 r = y == begin.y ? top : top + 2; r <= top + 3; ++r) fill(slot(r), r, x0, n);
            const SubPixelRun* rows[4] = {&slot(top), &slot(top + 1), &slot(top + 2),
                                          &slot(top + 3)};
            // Four pixels side by side, lane l being pixel i + l; each lane sums its taps in the
            // same order as one pixel alone would.
            for (uint32 i = 0; i < n; i += kColourLanes) {
                const SubPixelRun &above = *rows[0], &centre = *rows[1], &below = *rows[2];
                const FloatLanes neighbours[8] = {
                    lanesAt(&above.evenMean[i]),      lanesAt(&above.oddMean[i]),
                    lanesAt(&above.evenMean[i + 1]),  lanesAt(&centre.evenMean[i]),
                    lanesAt(&centre.evenMean[i + 1]), lanesAt(&below.evenMean[i]),
                    lanesAt(&below.oddMean[i]),       lanesAt(&below.evenMean[i + 1])};
                const FloatLanes own =
                    fireflyFactorOfMeans(lanesAt(&centre.oddMean[i]), neighbours);
                // Each channel adds its taps row by row, tap by tap, as one pixel alone would;
                // written out so that the three sums stay in registers.
                FloatLanes sx = splat<FloatLanes>(0.0f), sy = sx, sz = sx;
                const auto addTap = [&](const float(&taps)[3][kRunLength], uint32 q, FloatLanes k) {
                    sx = sx + k * lanesAt(&taps[0][q]);
                    sy = sy + k * lanesAt(&taps[1][q]);
                    sz = sz + k * lanesAt(&taps[2][q]);
                };
                // Taps 0 to 3 of pixel i: even[i], odd[i], even[i + 1], odd[i + 1].
                const auto addRow = [&](const SubPixelRun& row, const FloatLanes* k) {
                    addTap(row.even, i, k[0]);
                    addTap(row.odd, i, k[1]);
                    addTap(row.even, i + 1, k[2]);
                    addTap(row.odd, i + 1, k[3]);
                };
                const FloatLanes centreRow[4] = {weights[4], weights[5] * own, weights[6],
                                                 weights[7]};
                addRow(*rows[0], &weights[0]);
                addRow(*rows[1], centreRow);
                addRow(*rows[2], &weights[8]);
                addRow(*rows[3], &weights[12]);
                for (uint32 l = 0; l < kColourLanes && i + l < n; ++l)
                    out.at(x0 + i + l, y) = float3(sx[l], sy[l], sz[l]);
            }
        }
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
