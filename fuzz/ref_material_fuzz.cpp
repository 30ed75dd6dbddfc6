// Arbitrary bytes as the scene file a reference material takes its material from, prepared twice
// (fuzz/referenced_file_fuzz.h).
#include "fuzz/fuzz_target.h"
#include "fuzz/referenced_file_fuzz.h"

namespace ref_material_fuzz {

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    vessa_fuzz::boundRunScene();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    return vessa_fuzz::prepareReferencingNode("refMaterial", data, size);
}

}  // namespace ref_material_fuzz

VESSA_FUZZ_TARGET(ref_material_fuzz, ref_material_fuzz::initialize, ref_material_fuzz::run);
