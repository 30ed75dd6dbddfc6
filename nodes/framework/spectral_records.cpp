#include "nodes/framework/spectral_records.h"

namespace qm::vessa_sdk::nodes {

void ComplexIorInfo::resetData() {
    meanIor = 1.5;
    iorN.clear();
    iorK.clear();
    presetColor = math::Rgba(0.5, 0.5, 0.5, 1.0);
    for (TabulatedCoefficients* table : {&externalReflection, &internalReflection, &transmission})
        *table = TabulatedCoefficients();
}

}  // namespace qm::vessa_sdk::nodes
