#include "core/sampling/distribution1d.h"

#include <bit>
#include <cmath>

#include "corelib/log.h"

namespace qm::vessa {

double Distribution1d::build(const Vector<float>& weights) {
    return buildFrom(weights.data(), weights.size());
}

double Distribution1d::buildFromDoubles(const Vector<double>& weights) {
    return buildFrom(weights.data(), weights.size());
}

template <class T>
double Distribution1d::buildFrom(const T* weights, uint64 count) {
    invTotal = 0;
    sampleLimit = 0;
    cdf.release();
    if (count == 0) return 0;
    // Bins are numbered in 32 bits.
    if (count > (uint64(1) << 32)) {
        logError("Distribution1d: %llu weights are more than a table can index",
                 (unsigned long long)count);
        return 0;
    }
    const uint64 size = std::bit_ceil(count);
    if (!cdf.create(size)) {
        logError("Distribution1d: no memory for a table of %llu entries", (unsigned long long)size);
        return 0;
    }
    double sum = 0;
    for (uint64 i = 0; i < count; ++i) sum += weights[i];
    double running = 0;
    uint64 filled = 0;
    // A degenerate list (including a NaN sum) leaves every entry 0.
    if (sum >= 1e-64) {
        const double scale = 1 / sum;
        for (; filled < count; ++filled) {
            running += weights[filled] * scale;
            cdf[filled] = float(running);
        }
    }
    for (uint64 i = filled; i < size; ++i) cdf[i] = float(running);

    const float last = cdf[size - 1];
    sampleLimit = last > 0 ? std::nextafter(last, 0.0f) : last;
    invTotal = last > 0 ? 1.0 / last : 0.0;
    return last;
}

double Distribution1d::sample(uint32& index, double u) const {
    index = 0;
    const uint64 size = cdf.size();
    if (size == 0) return 0;
    const float last = cdf[size - 1];
    // Without a positive last entry no value lies below it and the search would run past the
    // table.
    if (!(last > 0)) return 0;
    float t = float(double(sampleLimit) * u);
    // u outside [0, 1) must not carry the search past the last entry either.
    if (!(t < last)) t = sampleLimit;

    // Strides of an eighth of the remaining span, then a short linear run; t stays below the last
    // entry, so neither leaves the table.
    uint64 pos = 0;
    for (uint64 stride = size / 8; stride > 1; stride /= 8)
        while (t >= cdf[pos + stride - 1]) pos += stride;
    while (t >= cdf[pos]) ++pos;

    index = uint32(pos);
    const float below = pos ? cdf[pos - 1] : 0.0f;
    return double(float(size) * (cdf[pos] - below));
}

}  // namespace qm::vessa
