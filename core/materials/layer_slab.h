// The layer of a layered material as both solvers' materials read it: the layer node's coat
// opacity, its slab medium (absorption from the "transmittance" colour, optional scattering) and
// the medium mode, bound at update, tabulated at prepare and read at a hit.
#pragma once

#include "core/sampling/spectral_grid.h"
#include "corelib/types.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

class RandomManager;
struct ShadingState;

// The slab's values at one hit: connected inputs evaluated there, constants at the path's bins.
struct SlabAtHit {
    float layerOpacity = 1;
    bool layerSkipped = false;  // the layer is absent at this hit
    float scatteringColour[8];
    float absorption[8];  // -ln T of one crossing per wavelength
    float thickness = 1, thicknessPath = 10.555f;
    float meanAbsorption = 0;
    float scatteringAlbedo = 0;
    float anisotropy = 0;
};

class LayerSlab {
public:
    // The layer's "mediumOpacity", compared ignoring case; any other text disables the medium.
    enum class MediumMode : int32 { Inherit = 0, Ignore = 1, Disabled = 2, Opaque = 3 };
    // -ln of the transmittance below which a crossing counts as black.
    static constexpr float kOpaqueAbsorption = 27.631021f;
    // The longest path through the slab, in thicknesses.
    static constexpr float kPathCap = 10.555f;

    static MediumMode mediumModeOf(const String& text);

    // A skipped layer whose medium is inherited neither absorbs nor scatters at the hit.
    bool inertAt(const SlabAtHit& hit) const {
        return hit.layerSkipped && mediumMode == MediumMode::Inherit;
    }
    bool absorbsAt(const SlabAtHit& hit) const { return hasAbsorption && !inertAt(hit); }
    bool scattersAt(const SlabAtHit& hit) const { return hasScattering && !inertAt(hit); }

    // Binds the inputs of layerNode (set by the caller): opacity, medium mode, scattering,
    // transmittance, and a complex layer's thickness.
    void bindLayer();
    void releaseLayer();
    // A sheet stops shadow rays only when its medium always scatters everything it lets in.
    bool sheetIsSeeThrough() const;
    // Tabulates the slab's absorption and scattering; `transmits`: light crosses the slab once
    // (a transmissive lobe below it), else twice.
    void prepareMedium(bool transmits);
    // The slab at a hit, in the order the sampler's numbers are drawn (the skip decision first).
    void readAtHit(SlabAtHit& hit, const ShadingState& state, RandomManager& sampler,
                   bool transmits) const;
    // The slab's absorption per crossing at the state's wavelengths and its mean: a connected
    // colour evaluated in the state's context (halved unless `transmits`), else the tabulated one.
    void absorptionAtHit(float (&out)[8], float& mean, const ShadingState& state,
                         bool transmits) const;

    // In this order, so that the inputs go before the nodes they belong to.
    vessa_sdk::Node layerNode;       // empty without a layer
    vessa_sdk::Node scatteringNode;  // empty without scattering, or with the medium off
    vessa_sdk::Input surfaceOpacityInput, thicknessInput, transmittanceInput, scatteringColourInput,
        scatteringAlbedoInput, scatteringAnisotropyInput;
    float layerOpacity = 0;          // surfaceOpacity / 100 in [0, 1]
    float thicknessMicrometres = 0;  // a complex layer's own thickness, in [0, 10000]
    float scatteringAnisotropy = 0;  // in [-1, 1]
    float scatteringAlbedo = 0;      // in [0, 1]
    float meanAbsorption = 0;
    float absorption[kSpectralBins] = {};  // -ln T of one crossing of the layer, per bin
    float scatteringColour[kSpectralBins] = {};
    bool hasAbsorption = false, hasScattering = false;
    MediumMode mediumMode = MediumMode::Inherit;
};

}  // namespace qm::vessa
