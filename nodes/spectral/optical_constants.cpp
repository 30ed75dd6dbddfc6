#include "nodes/spectral/optical_constants.h"

#include <span>

#include "nodes/spectral/optical_constants_table.h"

namespace qm::vessa_sdk::nodes {

namespace {

// The tables are constant data, so lookups on any thread read them without a lock.
Spectrum copyOfCurve(const String& name, std::span<const OpticalConstantCurve> curves) {
    for (const OpticalConstantCurve& curve : curves)
        if (name == curve.material) return Spectrum(curve.pairs, curve.pairs + curve.count);
    return Spectrum();
}

}  // namespace

Spectrum complexIorNTable(String name) {
    return copyOfCurve(name, kRefractiveIndexCurves);
}

Spectrum complexIorKTable(String name) {
    return copyOfCurve(name, kExtinctionCurves);
}

}  // namespace qm::vessa_sdk::nodes
