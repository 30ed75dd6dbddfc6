// Arbitrary bytes as the scene file a reference node names, prepared twice
// (fuzz/referenced_file_fuzz.h).
#include "fuzz/referenced_file_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vessa_fuzz::quietLog();
    vessa_fuzz::boundRunScene();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return vessa_fuzz::prepareReferencingNode("reference", data, size);
}
