#include <algorithm>
#include <cmath>

#include "core/image/image_float.h"

namespace qm::vessa {

namespace {

uint32 ceilingQuotient(uint32 a, uint32 b) {
    return uint32((uint64(a) + b - 1) / b);
}

// ceil(a / b) as the reduction factors are taken: the quotient in float, rounded up.
uint32 reductionFactor(uint32 a, uint32 b) {
    return uint32(std::ceil(float(a) / float(b)));
}

uint64 lastIndex(uint64 index, uint32 extent) {
    return std::min<uint64>(index, extent - 1);
}

}  // namespace

bool ImageFloat::boxReduceInto(ImageFloat& out, math::Vec2u factors) const {
    if (factors.x == 0 || factors.y == 0) return false;
    ImageFloat reduced;
    if (!reduced.create({ceilingQuotient(width, factors.x), ceilingQuotient(height, factors.y)}))
        return false;
    // Block (k, i) spans columns k fx ... k fx + fx and rows i fy ... i fy + fy, both ends
    // included and cut at the far border: neighbouring blocks share their edge texels.
    for (uint32 i = 0; i < reduced.height; ++i) {
        const uint64 y0 = lastIndex(uint64(i) * factors.y, height);
        const uint64 y1 = lastIndex(uint64(i) * factors.y + factors.y, height);
        for (uint32 k = 0; k < reduced.width; ++k) {
            const uint64 x0 = lastIndex(uint64(k) * factors.x, width);
            const uint64 x1 = lastIndex(uint64(k) * factors.x + factors.x, width);
            double total = 0;
            for (uint64 y = y0; y <= y1; ++y)
                for (uint64 x = x0; x <= x1; ++x) total += data[x + y * width];
            reduced.at(k, i) = float(total / double((x1 - x0 + 1) * (y1 - y0 + 1)));
        }
    }
    out = std::move(reduced);
    return true;
}

bool ImageFloat::shrinkInto(ImageFloat& out, math::Vec2u size) const {
    ImageFloat reduced;
    const math::Vec2u factors{reductionFactor(width, size.x), reductionFactor(height, size.y)};
    if (!boxReduceInto(reduced, factors)) return false;
    if (reduced.width == size.x && reduced.height == size.y) {
        out = std::move(reduced);
        return true;
    }
    return reduced.resampleInto(out, size, false, false);
}

bool ImageFloat::boxReduce(math::Vec2u factors) {
    return boxReduceInto(*this, factors);
}

bool ImageFloat::downsample(math::Vec2u size) {
    if (isEmpty() || size.x == 0 || size.y == 0 || size.x > width || size.y > height) return false;
    return shrinkInto(*this, size);
}

bool ImageFloat::resizeSquare(uint32 n) {
    if (isEmpty() || n == 0) return false;
    if (n >= width) return resampleBilinear({n, n});
    if (height < n) return false;
    return shrinkInto(*this, {n, n});
}

}  // namespace qm::vessa
