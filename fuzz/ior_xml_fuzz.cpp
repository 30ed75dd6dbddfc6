// Feeds arbitrary bytes to the optical-constant XML reader. Any crash or sanitizer report is a
// bug; so is a valid grid whose pairs are not rows x columns, n and k curves of unequal lengths,
// curves and grids from one document, or a result that disagrees with what the record holds:
// true exactly when the curves hold pairs after a medium document or all three grids are valid.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "nodes/spectral/ior_xml.h"

namespace ior_xml_fuzz {

using vessa_fuzz::check;

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    return 0;
}

int run(const uint8_t* data, size_t size) {
    using qm::vessa_sdk::nodes::TabulatedCoefficients;
    qm::vessa_sdk::nodes::ComplexIorInfo record;
    const bool read = qm::vessa_sdk::nodes::parseIorXml(vessa_fuzz::fuzzText(data, size), record);
    const uint64_t n = record.iorN.size();
    check(n == record.iorK.size());

    bool allValid = true, anyPairs = false;
    for (const TabulatedCoefficients* table :
         {&record.externalReflection, &record.internalReflection, &record.transmission}) {
        if (table->valid) check(table->pairs.size() == table->rows * table->columns);
        check(table->valid == table->error.isEmpty() || !table->hasValues);
        allValid = allValid && table->valid;
        anyPairs = anyPairs || !table->pairs.empty();
    }
    check(n == 0 || !anyPairs);
    check(!read || n > 0 || allValid);
    check(!allValid || read);
    return 0;
}

}  // namespace ior_xml_fuzz

VESSA_FUZZ_TARGET(ior_xml_fuzz, ior_xml_fuzz::initialize, ior_xml_fuzz::run);
