// The main solver's surface material for every layer node type: one substrate lobe (a microfacet
// BSDF, an Oren-Nayar lobe or the entry of a random walk) under at most one coat, a thin
// dielectric interface over a slab that absorbs and may scatter. A "sheet" is a coat with nothing
// beneath it. This file holds the object, its update from the node, its preparation and the
// operations the medium stack asks; the per-hit shading builds on it.
#pragma once

#include "core/materials/bsdf_msa.h"
#include "core/materials/bsdf_oren_nayar.h"
#include "core/materials/bssdf_rw.h"
#include "core/world/material.h"

namespace qm::vessa {

// What a layered hit keeps after the shading state's header, before the coat's record and the
// substrate lobe's: the media on both sides and what the hit decided of the coat and the slab.
struct LayeredHit {
    // The slab's event of the hit: the path's directions into and out of the slab, its lengths
    // there, and where it scattered.
    struct Walk {
        float3 entry, exit;
        float entryLength = 0, exitLength = 0;
        float crossingWeight = 1;  // the chance to cross without scattering
        float transmittance[8];
        float3 scatterDirection;
        float scatterWeights[8];
    };

    const InterfaceRecord* outsideInterface = nullptr;
    const InterfaceRecord* currentInterface = nullptr;
    float3 coatExitDirection;
    float2 coatRandom[8];
    float coatFresnel[8];
    float coatProbability = 0;
    bool coatChosen = false;
    Walk walk;
    float layerOpacity = 1;
    bool layerSkipped = false;
    float scatteringColour[8];
    float absorption[8];
    float thickness = 1, thicknessPath = 10.555f;
    float meanAbsorption = 0;
    float scatteringAlbedo = 0;
    float anisotropy = 0;
};

class MaterialStd : public Material {
public:
    // The layer's "mediumOpacity", compared ignoring case; any other text disables the medium.
    enum class MediumMode : int32 { Inherit = 0, Ignore = 1, Disabled = 2, Opaque = 3 };
    static constexpr uint32 kAutoBoolean = 0x80;          // a kind flag of auto-boolean dielectrics
    static constexpr int32 kAutoBooleanShift = 50000000;  // they take precedence over surfaces
    // -ln of the transmittance below which a crossing counts as black.
    static constexpr float kOpaqueAbsorption = 27.631021f;

    // The shading state's bytes before the lobes' records of a layered hit, kept 16-aligned.
    static constexpr uint32 kLayeredHeaderSize =
        (ShadingState::kHeaderSize + uint32(sizeof(LayeredHit)) + 15) & ~15u;

    explicit MaterialStd(const vessa_sdk::Node& node);

    // Re-reads everything from the node; false (and layerFlag) when it gives no usable lobe.
    bool update();
    // The layer of a node: a "layer" itself, a material's "layer" input; empty otherwise.
    static vessa_sdk::Node findLayer(const vessa_sdk::Node& node);
    // The lobe of a substrate node without a layer; false for a type that has none.
    bool setupSubstrate();
    bool layered() const { return bool(layerNode); }

    void prepare() override;
    bool interfaceSpectra(float (&a)[8], float (&b)[8], const ShadingState& state) const override;
    bool mediumAttenuation(float (&attenuation)[8], PathEvalCtx& ctx,
                           const WavelengthSet& wavelengths) const override;
    bool ior(float (&out)[8], const float (&surrounding)[8], PathEvalCtx& ctx,
             const WavelengthSet& wavelengths) const override;
    float transparency(PathEvalCtx& ctx) const override;
    void interiorMedium(MediumRecord& out, PathEvalCtx& ctx,
                        const WavelengthSet& wavelengths) const override;

    // In this order, so that the destructor lets go of the lobes first.
    vessa_sdk::Node substrateNode;   // the node itself when it is a substrate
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
    bool hasAbsorption = false, hasScattering = false, hasSubstrate = true;
    MediumMode mediumMode = MediumMode::Inherit;
    const Bsdf* current = nullptr;  // the substrate lobe in use: one of the four below
    BsdfMSA layerBsdf;              // the coat, or a sheet's front
    BsdfMSA substrateBsdf;  // a conductor, dielectric or complex substrate, or a sheet's back
    BsdfOrenNayar orenNayar;
    BssdfRW bssdf;

private:
    // The coat over the substrate or the sheet; false when the layer gives way to the substrate.
    bool setupLayered();
    void releaseLayer();
    // The transmissive substrate BSDF when it is the lobe in use, else null.
    const BsdfMSA* transmissiveSubstrate() const;
};

}  // namespace qm::vessa
