#include <algorithm>
#include <cmath>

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

bool ImageFloat::gaussianBlur(math::Vec2u kernelSize, float sigma) {
    ImageFloat kernel, blurred;
    if (!kernel.makeGaussian(kernelSize, sigma) || !blurred.create(size())) return false;
    const int64 kw = kernel.width, kh = kernel.height;
    for (uint32 y = 0; y < height; ++y)
        for (uint32 x = 0; x < width; ++x) {
            float total = 0;
            for (int64 r = 0; r < kh; ++r)
                for (int64 c = 0; c < kw; ++c)
                    total += kernel.at(uint32(c), uint32(r)) *
                             atClamped(int64(x) - kw / 2 + c, int64(y) - kh / 2 + r);
            blurred.at(x, y) = total;
        }
    *this = std::move(blurred);
    return true;
}

}  // namespace qm::vessa
