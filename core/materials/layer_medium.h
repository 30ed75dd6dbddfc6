// The optical medium below a BSDF's interface (a coat's slab, a dielectric's interior): a
// transmittance colour over a depth, or the absorption of a tabulated complex index, and an
// optional scattering node, turned into per-bin coefficients at set-up and read per hit.
#pragma once

#include "core/materials/optics/complex_ior_spectra.h"
#include "core/sampling/spectral_grid.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

class PathEvalCtx;
struct WavelengthSet;

class LayerMedium {
public:
    static constexpr float kUnbounded = 3.4028235e38f;  // a depth without end

    // ---- Set-up (never while rendering) ----
    // A medium of the transmittance colour reached at `depth` (0: none, the colour itself kept)
    // with the scattering node (null: none). A depth or constant colour that is not finite makes
    // no medium rather than NaN coefficients.
    void configure(vessa_sdk::Input transmittanceIn, float depthIn, vessa_sdk::Node scattering);
    // A medium absorbing as the table's extinction gives, 4 pi k / lambda per bin, over an
    // unbounded depth; nothing of the table is kept.
    void configureAbsorption(const ComplexIorSpectra& table);

    // ---- At a hit (any render thread; nothing allocates, locks or logs) ----
    // The scattering coefficients at the set's bins; false without a scattering node.
    bool scatteringCoefficients(float (&out)[8], const WavelengthSet& set) const;
    // The transmittance colour at the set's bins, in [0, 1]: the connected colour evaluated in
    // ctx (a colour that is not a number passes everything), else the constant one; false when
    // the medium is inactive. Without a context a connected colour passes everything.
    bool transmittanceColor(float (&out)[8], PathEvalCtx* ctx, const WavelengthSet& set) const;
    // The attenuation coefficients (per unit length) at the set's bins, with the scattering
    // ones; false when there is neither.
    bool attenuation(float (&out)[8], PathEvalCtx* ctx, const WavelengthSet& set) const;

    vessa_sdk::Node scatteringNode;
    vessa_sdk::Input transmittanceInput;
    float scatteringTable[kSpectralBins] = {};   // density x scattering colour
    float attenuationTable[kSpectralBins] = {};  // or the transmittance colour at depth 0
    double lengthScale = 1;                      // 10 / the scene's scale for a scattering medium
    float depth = 0;
    float inverseDepth = 0;  // 0: no depth; -1: the absorption of a complex index
    float anisotropy = 0;    // of the scattering node's phase function
    float transmittance[3] = {1, 1, 1};
    bool active = false;

private:
    void readScattering();
};

}  // namespace qm::vessa
