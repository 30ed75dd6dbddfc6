// The standard material's preparation and the operations the medium stack asks of it: the slab's
// absorption and scattering tabulated once, the interior of a closed transmissive substrate, and
// its indices.
#include <algorithm>
#include <cmath>

#include "core/materials/material_std.h"
#include "core/materials/medium_record.h"
#include "core/materials/node_inputs.h"
#include "core/sampling/spectral_bases.h"
#include "core/sampling/wavelength_sets.h"

namespace qm::vessa {

void MaterialStd::prepare() {
    // The sum must follow the layout that coatRecordOf() and substrateRecordOf() address: layered
    // header, coat record, then substrate record. A lobe chosen later with a larger record would
    // write past the end, so prepare again after an update.
    shadingRecordSize = layered()
                            ? kLayeredHeaderSize + layerBsdf.recordSize() + current->recordSize()
                            : ShadingState::kHeaderSize + (current ? current->recordSize() : 0);
    // setupShading() refuses every hit until this flag is set.
    kindFlags |= kPrepared;
    prepareMedium(layered() && current->transmits());
}

// The pointer test matters because substrateBsdf is a member that exists even while another lobe
// is in use.
const BsdfMSA* MaterialStd::transmissiveSubstrate() const {
    return current == &substrateBsdf && substrateBsdf.transmits() ? &substrateBsdf : nullptr;
}

bool MaterialStd::interfaceSpectra(float (&a)[8], float (&b)[8], const ShadingState& state) const {
    if (layered() || !transmissiveSubstrate()) return false;
    const auto copy = [](float(&out)[8], const float* spectrum) {
        // A missing spectrum is marked by -1 in the first element alone; the other seven stay
        // unwritten.
        if (spectrum)
            std::copy(spectrum, spectrum + 8, out);
        else
            out[0] = -1;
    };
    copy(a, state.interfaceSpectra[0]);
    copy(b, state.interfaceSpectra[1]);
    return true;
}

bool MaterialStd::mediumAttenuation(float (&attenuation)[8], PathEvalCtx& ctx,
                                    const WavelengthSet& wavelengths) const {
    if (!hasSubstrate || !transmissiveSubstrate()) return false;
    // True with -1 in front means a transmissive interior without attenuation, while false means
    // there is no such interior at all.
    if (!substrateBsdf.medium.attenuation(attenuation, &ctx, wavelengths)) attenuation[0] = -1;
    return true;
}

bool MaterialStd::ior(float (&out)[8], const float (&)[8], PathEvalCtx&,
                      const WavelengthSet& wavelengths) const {
    if (!transmissiveSubstrate()) return false;
    for (uint32 j = 0; j < 8; ++j) out[j] = substrateBsdf.lobe.iorAt(wavelengths, j);
    return true;
}

// All or nothing: even the lowest smoothness must reach kSmooth, as in the kClearThin test of
// update().
float MaterialStd::transparency(PathEvalCtx&) const {
    return substrateBsdf.transmits() && substrateBsdf.ior == 0 &&
                   substrateBsdf.minSmoothness() >= BsdfMSA::kSmooth
               ? 1.0f
               : 0.0f;
}

void MaterialStd::interiorMedium(MediumRecord& out, PathEvalCtx& ctx,
                                 const WavelengthSet& wavelengths) const {
    out.flags = MediumRecord::kInUse | MediumRecord::kEntered;
    for (uint32 j = 0; j < 8; ++j) out.indices[j] = substrateBsdf.lobe.iorAt(wavelengths, j);
    // The extinction array may hold values that don't count, so readers must check the flag first.
    // A leading 0 still sets it; a negative one doesn't.
    if (substrateBsdf.medium.attenuation(out.extinction, &ctx, wavelengths) &&
        !(out.extinction[0] < 0))
        out.flags |= MediumRecord::kHasExtinction;
}

}  // namespace qm::vessa
