// Feeds arbitrary bytes to the spectrum text reader. Any crash or sanitizer report is a bug; so
// is a result other than "the curve holds pairs", an empty quantity, or more pairs than the text
// has lines.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "nodes/spectral/spd_text.h"

namespace spd_text_fuzz {

using vessa_fuzz::check;

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    const qm::String text = vessa_fuzz::fuzzText(data, size);
    qm::vessa_sdk::nodes::Spectrum curve;
    qm::String quantity;
    const bool read = qm::vessa_sdk::nodes::parseSpdText(text, curve, quantity);
    check(read == !curve.empty());
    check(!quantity.isEmpty());

    const uint64_t lines = vessa_fuzz::lineCount(text);
    check(curve.size() <= lines);
    return 0;
}

}  // namespace spd_text_fuzz

VESSA_FUZZ_TARGET(spd_text_fuzz, spd_text_fuzz::initialize, spd_text_fuzz::run);
