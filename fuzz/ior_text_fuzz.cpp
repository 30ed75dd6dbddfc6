// Feeds arbitrary bytes to the optical-constant text reader. Any crash or sanitizer report is a
// bug; so is a result other than "some curve holds pairs", n and k curves of unequal lengths in
// the three-column layout, or more pairs than the text has lines.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "nodes/spectral/ior_text.h"

namespace ior_text_fuzz {

using vessa_fuzz::check;

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    const qm::String text = vessa_fuzz::fuzzText(data, size);
    qm::vessa_sdk::nodes::ComplexIorInfo record;
    const bool read = qm::vessa_sdk::nodes::parseIorText(text, record);
    const uint64_t n = record.iorN.size(), k = record.iorK.size();
    check(read == (n + k > 0));

    const uint64_t lines = vessa_fuzz::lineCount(text);
    const qm::String blanked = text.replace('\t', ' ');
    if (blanked.contains("wl n", true)) {
        check(n + k <= lines);
    } else {
        check(n == k && n <= lines);
    }
    return 0;
}

}  // namespace ior_text_fuzz

VESSA_FUZZ_TARGET(ior_text_fuzz, ior_text_fuzz::initialize, ior_text_fuzz::run);
