// Feeds arbitrary bytes to the sample-image header reader. Any crash or sanitizer report is a
// bug; so is a header read that reports success with a preview of another size than its sizes
// announce, or a failure without a reason.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "sdk/files/vsi_header.h"

namespace vsi_fuzz {

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    const std::string path = vessa_fuzz::workFolder() + "/input.vsi";
    vessa_fuzz::writeInput(path, data, size);
    qm::vessa_sdk::impl::VsiHeader header;
    qm::String error;
    if (header.read(qm::String(path.c_str()), &error)) {
        vessa_fuzz::check(error.isEmpty());
        const bool hasPreview = header.previewXres != 0 && header.previewYres != 0;
        vessa_fuzz::check(
            header.preview.size() ==
            (hasPreview ? qm::uint64(header.previewXres) * header.previewYres * 3 : 0));
    } else {
        vessa_fuzz::check(!error.isEmpty());
    }
    return 0;
}

}  // namespace vsi_fuzz

VESSA_FUZZ_TARGET(vsi_fuzz, vsi_fuzz::initialize, vsi_fuzz::run);
