// The layered surface material of the developer solver, made for every layer node type when the
// scene has no main solver: a substrate (a conductor, a dielectric, an Oren-Nayar lobe, a random
// walk or a complex-index material) under at most one layer, a coat over a slab medium; a "sheet"
// is a layer with a back instead of a substrate. Without a layer the material is its substrate.
// The stochastic layer stack a layered hit needs is not in this build: such a node is built and
// prepared (so its variant, sides and record sizes are known) but refused, so that nothing
// renders as something else.
#pragma once

#include "core/materials/layer_slab.h"
#include "core/materials/material_substrate.h"

namespace qm::vessa {

class MaterialLayer final : public Material, public LayerSlab, public SubstrateLobes {
public:
    // How a layered hit is rendered, picked from the flags in this order.
    enum class Layering : uint8 { Subsurface, Dielectric, Opaque, Sheet };
    // The shading state's bytes before the two interface records of a layered hit: the header and
    // the layer hit state.
    static constexpr uint32 kLayeredHeaderSize = 1792;

    explicit MaterialLayer(const vessa_sdk::Node& node);

    // Re-reads the material from its node; false (logged, layerFlag set) when it cannot render.
    bool update();
    bool layered() const { return bool(layerNode); }
    Layering layering() const;

    void prepare() override;
    bool setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                      const float3& geometricNormal, const InterfaceRecord* outside,
                      const InterfaceRecord* inside, int32 wavelengthIndex,
                      bool normalOnly) const override;
    void sample(BsdfSample& out, RandomManager& sampler, ShadingState& state) const override;
    void evaluate(MaterialEvaluate& list, ShadingState& state, const float3& wi,
                  const float3& geometricNormal) const override;
    bool albedo(float (&out)[8], const ShadingState& state) const override;
    const InterfaceRecord* shadowTransmittance(float (&transmittance)[8], double& distance,
                                               const ShadowQuery& query) const override;
    // What the layer passes of a shadow ray at the layer opacity u, before the surface's own
    // opacity; false when the layered surface cannot say (the ray is stopped or passes by the
    // opacity alone).
    bool layerShadowTransmittance(float (&out)[8], const ShadowQuery& query, float u) const;

    // The coat goes before the material's own nodes (the bases go last).
    vessa_sdk::Node substrateNode;  // the node itself when it is a substrate
    bool hasSubstrate = false;      // false for a sheet
    bool isDielectric = false;      // a dielectric substrate under the layer
    bool isSubsurface = false;      // a random walk under the layer
    BsdfMSA layerBsdf;              // the coat, or a sheet's front
    MaterialSubstrate substrate;    // what renders the node without a layer

    // A layered hit's interface records: the coat's (the layer's lobe), then the lobe's below it.
    static BsdfRecord& upperRecordOf(ShadingState& state);
    static void* lowerRecordOf(ShadingState& state);

private:
    // The layer's lobes, flags and sides.
    void setupLayered();
    bool m_substrateOnly = false;  // the last update succeeded without a layer
};

// A layered hit keeps the slab's values after the header, before its interface records.
static_assert(ShadingState::kHeaderSize + sizeof(SlabAtHit) <= MaterialLayer::kLayeredHeaderSize);

}  // namespace qm::vessa
