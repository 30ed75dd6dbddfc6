// Feeds arbitrary bytes as float weights to Distribution1d, builds it and samples a sweep of u
// (in and outside [0, 1)). Any crash or sanitizer report is a bug; so is an index outside the
// weights, or, for weights that are all finite and non-negative, a chosen bin of weight 0.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/sampling/distribution1d.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/sampling_fuzz_support.h"

namespace distribution_fuzz {

using vessa_fuzz::check;

namespace {

void sampleDistribution1d(const uint8_t* data, size_t size) {
    const size_t n = size / 4;
    if (n == 0) return;
    qm::vessa::Vector<float> weights;
    check(weights.create(n));
    std::memcpy(weights.data(), data, n * 4);
    bool clean = true;
    for (float w : weights) clean = clean && std::isfinite(w) && w >= 0;
    qm::vessa::Distribution1d d;
    const double last = d.build(weights);
    for (float u : vessa_fuzz::kSampleDraws) {
        uint32_t index = 0;
        const double p = d.sample(index, u);
        check(index < n);
        if (clean && last > 0 && u >= 0 && u < 1) check(weights[index] > 0 && p > 0);
    }
}

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    sampleDistribution1d(data, size);
    return 0;
}

}  // namespace distribution_fuzz

VESSA_FUZZ_TARGET(distribution_fuzz, distribution_fuzz::initialize, distribution_fuzz::run);
