// Arbitrary bytes as an IES LM-63 file: read, loaded into a table and looked up (see
// photometric_fuzz_support.h for what counts as a bug).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/photometric_fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return vessa_fuzz::loadAndLookUp(".ies", data, size);
}
