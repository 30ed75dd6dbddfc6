#include <algorithm>
#include <cstring>

#include "core/image/image_float.h"
#include "corelib/os/processors.h"
#include "corelib/thread_region_pool.h"

namespace qm::vessa {

namespace {

// Four lanes of the interior filter at once; the compiler lowers it to the processor's vectors.
typedef float FourFloats __attribute__((vector_size(16)));

// Puts the smaller of the two first. With a NaN the pair keeps its order, as a swap on `<`
// does, so lanes and scalars agree.
template <class V>
inline void orderPair(V& a, V& b) {
    const auto swapped = b < a;
    const V low = swapped ? b : a;
    b = swapped ? a : b;
    a = low;
}

// The fifth smallest of nine through a fixed network of 19 exchanges.
template <class V>
inline V median9(V p0, V p1, V p2, V p3, V p4, V p5, V p6, V p7, V p8) {
    orderPair(p1, p2);
    orderPair(p4, p5);
    orderPair(p7, p8);
    orderPair(p0, p1);
    orderPair(p3, p4);
    orderPair(p6, p7);
    orderPair(p1, p2);
    orderPair(p4, p5);
    orderPair(p7, p8);
    orderPair(p0, p3);
    orderPair(p5, p8);
    orderPair(p4, p7);
    orderPair(p3, p6);
    orderPair(p1, p4);
    orderPair(p2, p5);
    orderPair(p4, p7);
    orderPair(p4, p2);
    orderPair(p6, p4);
    orderPair(p4, p2);
    return p4;
}

inline FourFloats loadFour(const float* p) {
    FourFloats v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A texel whose 3 x 3 neighbourhood leaves the image: the values that lie inside, sorted; the
// middle one, or the mean of the two middle ones.
float borderMedian(const ImageFloat& image, uint32 x, uint32 y) {
    float values[9];
    int count = 0;
    const uint32 y0 = y ? y - 1 : 0, y1 = std::min(y + 1, image.height - 1);
    const uint32 x0 = x ? x - 1 : 0, x1 = std::min(x + 1, image.width - 1);
    for (uint32 j = y0; j <= y1; ++j)
        for (uint32 i = x0; i <= x1; ++i) values[count++] = image.at(i, j);
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && values[j] < values[j - 1]; --j)
            std::swap(values[j], values[j - 1]);
    return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) * 0.5f;
}

// Texels x0 ... x1 - 1 of row y, all with a full neighbourhood.
void interiorRun(const ImageFloat& image, float* out, uint32 x0, uint32 x1, uint32 y) {
    const float* above = image.data + uint64(y - 1) * image.width;
    const float* row = above + image.width;
    const float* below = row + image.width;
    uint32 x = x0;
    for (; x + 4 <= x1; x += 4) {
        const FourFloats m =
            median9(loadFour(above + x - 1), loadFour(above + x), loadFour(above + x + 1),
                    loadFour(row + x - 1), loadFour(row + x), loadFour(row + x + 1),
                    loadFour(below + x - 1), loadFour(below + x), loadFour(below + x + 1));
        std::memcpy(out + x, &m, sizeof m);
    }
    for (; x < x1; ++x)
        out[x] = median9(above[x - 1], above[x], above[x + 1], row[x - 1], row[x], row[x + 1],
                         below[x - 1], below[x], below[x + 1]);
}

// The filter over pixels begin ... end - 1 in raster order, into `result`.
void medianRange(const ImageFloat& image, ImageFloat& result, uint64 begin, uint64 end) {
    const uint32 w = image.width, h = image.height;
    while (begin < end) {
        const uint32 y = uint32(begin / w), first = uint32(begin % w);
        const uint32 last = uint32(std::min<uint64>(end - uint64(y) * w, w));
        float* out = result.data + uint64(y) * w;
        if (y == 0 || y + 1 >= h || w < 3) {
            for (uint32 x = first; x < last; ++x) out[x] = borderMedian(image, x, y);
        } else {
            const uint32 inner0 = std::max(first, 1u), inner1 = std::min(last, w - 1);
            if (first == 0) out[0] = borderMedian(image, 0, y);
            if (inner0 < inner1) interiorRun(image, out, inner0, inner1, y);
            if (last == w) out[w - 1] = borderMedian(image, w - 1, y);
        }
        begin = uint64(y) * w + last;
    }
}

}  // namespace

bool ImageFloat::median(uint32 workers) {
    ImageFloat result;
    if (!result.create(size())) return false;
    const uint64 pixels = elementCount();
    if (pixels != 0) {
        if (workers == 0) workers = std::max(1u, os::numLogicalProcessors(-1));
        // A pool for this call only; no worker is started without pixels to filter.
        ThreadRegionPoolT<> pool;
        pool.start(uint32(std::min<uint64>(workers, pixels)));
        // An empty pool (its threads refused) runs the whole image on this thread.
        const uint32 share = std::max(1u, pool.workerCount());
        pool.runAll([&](PoolWorker& worker) {
            // Even shares; the first (pixels mod share) workers take one pixel more.
            const uint64 index = worker.index;
            const uint64 base = pixels / share, extra = pixels % share;
            const uint64 begin = index * base + std::min<uint64>(index, extra);
            medianRange(*this, result, begin, begin + base + (index < extra ? 1 : 0));
        });
    }
    *this = std::move(result);
    return true;
}

}  // namespace qm::vessa
