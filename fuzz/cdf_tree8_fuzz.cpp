// Feeds arbitrary bytes as double weights, repeated over the 2^21 bins, to CdfTree8 (an
// environment image's luminance), builds it and samples a sweep of u (in and outside [0, 1)). Any
// crash or sanitizer report is a bug; so is an index outside the bins, or, for weights that are
// all finite and non-negative, a chosen bin of weight 0 with a non-zero result.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/sampling/cdf_tree8.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/sampling_fuzz_support.h"

namespace cdf_tree8_fuzz {

using vessa_fuzz::check;

namespace {

void sampleCdfTree8(const uint8_t* data, size_t size) {
    const size_t n = size / 8;
    if (n == 0) return;
    qm::vessa::Vector<double> weights;
    check(weights.create(qm::vessa::CdfTree8::kBins));
    bool clean = true;
    for (uint32_t i = 0; i < qm::vessa::CdfTree8::kBins; ++i) {
        std::memcpy(&weights[i], data + 8 * (i % n), 8);
        clean = clean && std::isfinite(weights[i]) && weights[i] >= 0;
    }
    qm::vessa::CdfTree8 tree;
    const float scale = tree.build(weights);
    for (float u : vessa_fuzz::kSampleDraws) {
        uint32_t index = 0;
        const float p = tree.sample(index, u);
        check(index < qm::vessa::CdfTree8::kBins);
        if (clean && scale > 0 && std::isfinite(tree.total) && u >= 0 && u < 1 &&
            double(float(weights[index])) == weights[index])
            check(weights[index] > 0 || p == 0);
    }
}

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    sampleCdfTree8(data, size);
    return 0;
}

}  // namespace cdf_tree8_fuzz

VESSA_FUZZ_TARGET(cdf_tree8_fuzz, cdf_tree8_fuzz::initialize, cdf_tree8_fuzz::run);
