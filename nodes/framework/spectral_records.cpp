/*
 * Returns spectral state to its starting values, so that a record can be filled again.
 */
#include "nodes/framework/spectral_records.h"

namespace qm::vessa_sdk::nodes {

void TabulatedCoefficients::clear() {
    startWavelength = 0.0;
    endWavelength = 0.0;
    rows = 0;
    columns = 0;
    valuesText = String();
    pairs.clear_keeping_block();
    hasStart = hasEnd = hasRows = hasColumns = hasValues = valid = false;
    error = String();
}

// These values repeat the member initialisers in the header, so both have to change together.
void ComplexIorInfo::resetData() {
    meanIor = 1.5;
    iorN.clear();
    iorK.clear();
    presetColor = math::Rgba(0.5, 0.5, 0.5, 1.0);
    for (TabulatedCoefficients* table : {&externalReflection, &internalReflection, &transmission})
        table->clear();
}

}  // namespace qm::vessa_sdk::nodes
