#pragma once

#include "core/geometry/ray_records.h"
#include "corelib/types.h"

namespace qm::vessa {

struct ShadingState;

// The microfacet lobe's part of a BSDF's per-hit record: what the lobe evaluates and samples with
// at this hit, filled by MicrofacetGGX::setupRecord. The references point at the caller's index
// spectra or into the record itself, which stays in place for the hit.
struct MicrofacetRecord {
    const float* etaView = nullptr;       // the eight indices on the view side
    const float* etaFar = nullptr;        // on the far side (a conductor's n)
    const ShadingState* state = nullptr;  // stored by the BSDF before the set-up
    const float* kSpectrum = nullptr;     // a conductor's k, else null
    float colour[8];                      // the lobe colour, or the far side's n
    float colour2[8];                     // a conductor's k, else 0
    float2 roughness;                     // perceptual, after anisotropy and the path's floor
    float smoothness = 0;     // 1 - 0.99 x the larger roughness; 0.01 for the Lambertian fallback
    float rotation = 0;       // of the anisotropy, radians
    float filmThickness = 0;  // nm; 0: no film
    float filmIor = 1;
    uint8 heroIndex = 0;
    bool lambertian = false;  // the lobe is a Lambertian lobe of reflectance `colour`
};

}  // namespace qm::vessa
