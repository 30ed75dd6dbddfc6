#include <algorithm>
#include <cmath>
#include <vector>

#include "core/image/band_workers.h"
#include "core/image/image_float.h"

namespace qm::vessa {

namespace {

// The offset that centres n texels on 0: -(n - 1) / 2 for odd n, 0.5 - n / 2 for even n.
float centringOffset(uint32 n) {
    return n % 2 ? -float((n - 1) / 2) : 0.5f - float(n / 2);
}

}  // namespace

bool ImageFloat::makeGaussian(math::Vec2u kernelSize, float sigma) {
    if (kernelSize.x == 0 || kernelSize.y == 0 || !(sigma > 0)) return false;
    if (!createZero(kernelSize)) return false;
    const float dx0 = centringOffset(width), dy0 = centringOffset(height);
    for (uint32 j = 0; j < height; ++j)
        for (uint32 i = 0; i < width; ++i) {
            const float dx = float(i) + dx0, dy = float(j) + dy0;
            at(i, j) = std::exp((-0.5f * dy * dy - 0.5f * dx * dx) / (sigma * sigma));
        }
    normalizeFloat();
    return true;
}

bool ImageFloat::gaussianBlur(math::Vec2u kernelSize, float sigma, uint32 threads) {
    ImageFloat kernel, blurred;
    if (!kernel.makeGaussian(kernelSize, sigma) || !blurred.create(size())) return false;
    const int64 kw = kernel.width, kh = kernel.height;
    const int64 left = kw / 2, top = kh / 2;
    const auto clampedSum = [&](int64 x, int64 y) {
        float total = 0;
        for (int64 r = 0; r < kh; ++r)
            for (int64 c = 0; c < kw; ++c)
                total += kernel.at(uint32(c), uint32(r)) * atClamped(x - left + c, y - top + r);
        return total;
    };
    // Columns whose whole footprint lies inside; in rows that do too, their texels are summed
    // side by side, each in the order of clampedSum, so that the bits are the same.
    const int64 firstInside = std::min<int64>(left, width);
    const int64 endInside = std::max<int64>(firstInside, int64(width) - (kw - left) + 1);
    runBands(height, threads, [&](uint32, uint32 first, uint32 end) {
        std::vector<float> totals(width);
        for (uint32 y = first; y < end; ++y) {
            const bool rowInside = int64(y) >= top && int64(y) - top + kh <= int64(height);
            if (!rowInside) {
                for (uint32 x = 0; x < width; ++x) blurred.at(x, y) = clampedSum(x, y);
                continue;
            }
            std::fill(totals.begin(), totals.end(), 0.0f);
            for (int64 r = 0; r < kh; ++r) {
                const float* row = &at(0, uint32(int64(y) - top + r));
                for (int64 c = 0; c < kw; ++c) {
                    const float k = kernel.at(uint32(c), uint32(r));
                    // Distinct blocks: the loop runs lanes side by side.
                    float* __restrict sums = totals.data() + firstInside;
                    const float* __restrict from = row + firstInside + (c - left);
                    for (int64 x = 0, n = endInside - firstInside; x < n; ++x)
                        sums[x] += k * from[x];
                }
            }
            for (int64 x = 0; x < int64(width); ++x)
                blurred.at(uint32(x), y) =
                    x >= firstInside && x < endInside ? totals[x] : clampedSum(x, y);
        }
    });
    *this = std::move(blurred);
    return true;
}

}  // namespace qm::vessa
