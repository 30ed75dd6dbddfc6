/*
 * Reads texels at positions that may lie outside the image, either clamped to the edge or
 * repeated. sampleBilinear and sampleBicubic take coordinates where 0 to 1 spans the image; the
 * other reads take texel units with centres at whole numbers. Each sampler splits a position into
 * a whole tap index and a fraction, brings the taps into range, then weights them by the fraction.
 * An empty image reads as 0.
 */
#include <algorithm>
#include <cmath>

#include "core/image/image_float.h"

namespace qm::vessa {

namespace {

// The tap index of a whole-valued position, clamped into 0 ... n - 1; NaN gives 0. Clamping as
// a float first keeps the conversion defined for every value.
uint32 clampedTap(float position, uint32 n) {
    if (!(position > 0)) return 0;
    if (position >= float(n - 1)) return n - 1;
    return uint32(position);
}

// The tap index of a whole-valued position repeated with period n.
uint32 wrappedTap(double position, uint32 n) {
    // fmod keeps the sign of the position: -2 with period 5 stays -2, and adding the period gives
    // 3.
    double index = std::fmod(position, double(n));
    if (index < 0) index += n;
    return std::min(uint32(index), n - 1);
}

float blend(float p00, float p10, float p01, float p11, float fx, float fy) {
    return (1 - fy) * ((1 - fx) * p00 + fx * p10) + fy * ((1 - fx) * p01 + fx * p11);
}

// Gives p1 at t = 0 and p2 at t = 1. Halfway the weights are -0.0625, 0.5625, 0.5625 and -0.0625,
// so a result can overshoot its taps.
float catmullRom(float p0, float p1, float p2, float p3, float t) {
    return p1 + t * (0.5f * p2 - 0.5f * p0) + t * t * (p0 - 2.5f * p1 + 2 * p2 - 0.5f * p3) +
           t * t * t * (1.5f * p1 - 0.5f * p0 - 1.5f * p2 + 0.5f * p3);
}

}  // namespace

float ImageFloat::atClamped(int64 column, int64 row) const {
    if (isEmpty()) return 0;
    // Signed 64-bit bounds let negative positions compare correctly. The empty case must be gone
    // by now, as the upper bound would be -1, below the lower one.
    return at(uint32(std::clamp<int64>(column, 0, int64(width) - 1)),
              uint32(std::clamp<int64>(row, 0, int64(height) - 1)));
}

float ImageFloat::sampleBilinearWrapped(float x, float y) const {
    if (isEmpty()) return 0;
    // An infinite position would turn the fraction and fmod into NaN, so it reads as position 0.
    if (!std::isfinite(x)) x = 0;
    if (!std::isfinite(y)) y = 0;
    const double left = std::floor(double(x)), top = std::floor(double(y));
    const float fx = float(x - left), fy = float(y - top);
    const uint32 x0 = wrappedTap(left, width), y0 = wrappedTap(top, height);
    // The right and lower neighbours wrap too: at 4.5 in a width of 5, columns 4 and 0 each get
    // half.
    const uint32 x1 = x0 + 1 == width ? 0 : x0 + 1, y1 = y0 + 1 == height ? 0 : y0 + 1;
    return blend(at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1), fx, fy);
}

float ImageFloat::sampleBilinearClamped(int64 column, int64 row) const {
    // At whole texel positions the bilinear weights are 1 and 0.
    return atClamped(column, row);
}

float ImageFloat::sampleBilinear(float u, float v) const {
    if (isEmpty()) return 0;
    // Subtracting 0.5 puts texel centres at whole numbers: u = 0.5 in a width of 8 gives 3.5,
    // halfway between columns 3 and 4.
    const float x = u * float(width) - 0.5f, y = v * float(height) - 0.5f;
    const float left = std::floor(x), top = std::floor(y);
    const float fx = x - left, fy = y - top;
    // Beyond the border both taps clamp to the same texel, so the fraction no longer matters.
    const uint32 x0 = clampedTap(left, width), x1 = clampedTap(left + 1, width);
    const uint32 y0 = clampedTap(top, height), y1 = clampedTap(top + 1, height);
    return blend(at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1), fx, fy);
}

float ImageFloat::sampleBicubic(float u, float v) const {
    if (isEmpty()) return 0;
    const float x = u * float(width) - 0.5f, y = v * float(height) - 0.5f;
    const float left = std::floor(x), top = std::floor(y);
    const float fx = x - left, fy = y - top;
    uint32 columns[4], rows[4];
    for (int k = 0; k < 4; ++k) {
        // The taps lie at offsets -1, 0, 1 and 2 from left; near a border the edge texel is
        // repeated.
        columns[k] = clampedTap(left + float(k - 1), width);
        rows[k] = clampedTap(top + float(k - 1), height);
    }
    float across[4];
    for (int j = 0; j < 4; ++j) {
        const float* line = data + uint64(rows[j]) * width;
        across[j] =
            catmullRom(line[columns[0]], line[columns[1]], line[columns[2]], line[columns[3]], fx);
    }
    return catmullRom(across[0], across[1], across[2], across[3], fy);
}

}  // namespace qm::vessa
