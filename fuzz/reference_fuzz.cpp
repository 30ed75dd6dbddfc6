// Arbitrary bytes as the scene file a reference node names, prepared twice
// (fuzz/referenced_file_fuzz.h).
#include "fuzz/fuzz_target.h"
#include "fuzz/referenced_file_fuzz.h"

namespace reference_fuzz {

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    vessa_fuzz::boundRunScene();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    return vessa_fuzz::prepareReferencingNode("reference", data, size);
}

}  // namespace reference_fuzz

VESSA_FUZZ_TARGET(reference_fuzz, reference_fuzz::initialize, reference_fuzz::run);
