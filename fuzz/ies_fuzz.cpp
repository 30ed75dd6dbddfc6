// Arbitrary bytes as an IES LM-63 file: read, loaded into a table and looked up (see
// photometric_fuzz_support.h for what counts as a bug).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/photometric_fuzz_support.h"

namespace ies_fuzz {

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    return vessa_fuzz::loadAndLookUp(".ies", data, size);
}

}  // namespace ies_fuzz

VESSA_FUZZ_TARGET(ies_fuzz, ies_fuzz::initialize, ies_fuzz::run);
