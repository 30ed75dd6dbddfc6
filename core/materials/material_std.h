// The main solver's surface material for every layer node type: one substrate lobe (a microfacet
// BSDF, an Oren-Nayar lobe or the entry of a random walk) under at most one coat, a thin
// dielectric interface over a slab that absorbs and may scatter. A "sheet" is a coat with nothing
// beneath it. This file holds the object, its update from the node, its preparation and the
// operations the medium stack asks; the per-hit shading builds on it.
#pragma once

#include "core/materials/layer_slab.h"
#include "core/materials/substrate_lobes.h"

namespace qm::vessa {

// What a layered hit keeps after the shading state's header, before the coat's record and the
// substrate lobe's: the media on both sides, what the hit decided of the coat and the slab, and
// the continuation that decision leads to (so that sampling only reads it).
struct LayeredHit : SlabAtHit {
    // The slab's event of the hit. Directions are local; inside the slab they are the refracted
    // ones.
    struct Walk {
        float3 entry;           // into the slab, downward, through the coat
        float entryLength = 0;  // the path length of the entry through the slab
        float entryTransmittance[8];
        float coatWeights[8];    // what the coat passes along the entry, over 1 - coatProbability
        bool scattered = false;  // the walk scattered in the slab rather than crossing it
        // The continuation: leaving at the coat, through the slab, or out of a sheet's back.
        float3 exit;
        float exitPdf = 0;  // 0: the walk carries nothing
        float exitWeights[8];
        float exitSmoothness = 0;
        // The record the path continues in when it leaves below the surface; null above.
        const InterfaceRecord* exitBelow = nullptr;
    };

    const InterfaceRecord* outsideInterface = nullptr;
    const InterfaceRecord* currentInterface = nullptr;
    float2 coatRandom[8];
    float3 coatNormal;  // the coat's facet normal drawn for the hit, in the coat's turned frame
    float coatFresnel[8];
    float coatProbability = 0;
    bool coatChosen = false;
    // The coat's reflection when it was chosen.
    float3 reflection;
    float reflectionPdf = 0;
    float reflectionWeights[8];
    Walk walk;
    float eta = 1;  // the coat's index over the outside one, at the path's hero wavelength
    // What a diffuse substrate's light gains from bouncing between the coat and the substrate,
    // 1 / (1 - what one round trip keeps), applied to its single pass (1 for other substrates).
    float bounceGain = 1;
};

// The layer slab comes before the lobes, so that the lobes let go of their inputs first.
class MaterialStd : public Material, public LayerSlab, public SubstrateLobes {
public:
    static constexpr uint32 kAutoBoolean = 0x80;          // a kind flag of auto-boolean dielectrics
    static constexpr int32 kAutoBooleanShift = 50000000;  // they take precedence over surfaces

    // The shading state's bytes before the lobes' records of a layered hit, kept 16-aligned.
    static constexpr uint32 kLayeredHeaderSize =
        (ShadingState::kHeaderSize + uint32(sizeof(LayeredHit)) + 15) & ~15u;

    explicit MaterialStd(const vessa_sdk::Node& node);

    // Re-reads everything from the node; false (and layerFlag) when it gives no usable lobe.
    bool update();
    // The layer of a node: a "layer" itself, a material's "layer" input; empty otherwise.
    static vessa_sdk::Node findLayer(const vessa_sdk::Node& node);
    // The rules both layered materials read a node by: false (logged) for the types that are no
    // layer material; the layer that counts (none for a fully transparent one that inherits).
    static bool acceptsNode(const vessa_sdk::Node& node);
    static vessa_sdk::Node keptLayer(const vessa_sdk::Node& node);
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
    bool setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                      const float3& geometricNormal, const InterfaceRecord* outside,
                      const InterfaceRecord* inside, int32 wavelengthIndex,
                      bool normalOnly) const override;
    void scatterInterior(ShadingState& state, RandomManager& sampler, double value) const override;
    void sample(BsdfSample& out, RandomManager& sampler, ShadingState& state) const override;
    void evaluate(MaterialEvaluate& list, ShadingState& state, const float3& wi,
                  const float3& geometricNormal) const override;
    bool albedo(float (&out)[8], const ShadingState& state) const override;

    // The smoothness a scattering event of anisotropy g gives a path: min(0.995, g^4), 0 for a
    // backward-scattering medium.
    static float scatteringSmoothness(float g);

    // The coat goes before the material's own nodes (the bases go last).
    vessa_sdk::Node substrateNode;  // the node itself when it is a substrate
    bool hasSubstrate = true;
    BsdfMSA layerBsdf;  // the coat, or a sheet's front

private:
    // The per-hit records of a layered hit after the layered header: the coat's, then the
    // substrate lobe's.
    static void* coatRecordOf(ShadingState& state);
    void* substrateRecordOf(ShadingState& state) const;
    // The slab's pre-pass from the coat's entry on.
    bool walkSlab(ShadingState& state, RandomManager& sampler) const;
    // The layered entries of the light direction wi (local, normalised).
    void evaluateLayered(MaterialEvaluate& list, ShadingState& state, const float3& wi) const;
    // The coat over the substrate or the sheet; false when the layer gives way to the substrate.
    bool setupLayered();
    // The transmissive substrate BSDF when it is the lobe in use, else null.
    const BsdfMSA* transmissiveSubstrate() const;
};

}  // namespace qm::vessa
