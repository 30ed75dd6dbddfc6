// The layered surface material of the developer solver, made for every layer node type when the
// scene has no main solver: a substrate (a conductor, a dielectric, an Oren-Nayar lobe, a random
// walk or a complex-index material) under at most one layer, a coat over a slab medium; a "sheet"
// is a layer with a back instead of a substrate. Without a layer the material is its substrate.
// A layered hit is rendered stochastically: its decisions are drawn once per hit, then its light
// directions evaluated and its continuation sampled by them.
#pragma once

#include <cstddef>

#include "core/materials/layer_hit_state.h"
#include "core/materials/layer_slab.h"
#include "core/materials/material_substrate.h"
#include "core/materials/optics/schlick_phase.h"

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

    // ---- The developer solver's per-hit decisions (render threads; no allocation or log) ----
    // Draws them into the layer hit state after setupShading; a failed step clears the state's
    // spectral reference, so that the hit gives nothing.
    void scatterInteriorOld(BsdfSampleOld& path, ShadingState& state, double value) const override;
    // The variant over an opaque substrate or a matte lobe.
    void setupOpaque(BsdfSampleOld& path, ShadingState& state) const;
    // The slab's one interior event for a path along `direction` (toward the substrate); false
    // where it cannot happen.
    // Draws a scattering event's split in the slab from `pair` along `direction` and keeps its
    // two directions, their densities and the split in the hit.
    static SchlickSplitSample drawEventSplit(LayerHitState& hit, const double3& direction,
                                             const math::Vec2d& pair);
    bool prepareEventOpaque(ShadingState& state, const double3& direction,
                            const math::Vec2d& pair) const;
    // The light from wi (world) that leaves toward the viewer, one entry per path through the
    // layer that the hit's decisions allow, each with both densities.
    void evaluateOld(MaterialEvaluateOld& list, const double3& wi, const double3& geometricNormal,
                     ShadingState& state) const override;
    // The same over an opaque substrate, for wi in the shading frame.
    void evalReflectOpaque(MaterialEvaluateOld& list, const double3& wi, ShadingState& state) const;
    // The variants with two interfaces (a dielectric under its coat, a sheet), in the order the
    // path meets them.
    struct Sides {
        const BsdfMSA* first;
        const BsdfRecord* firstRecord;
        const BsdfMSA* second;
        const BsdfRecord* secondRecord;
        bool fromOutside;  // the first interface is the coat
    };
    Sides sidesOf(ShadingState& state) const;
    // The first interface is not there: a skipped layer on a sheet, or the skipped coat met first.
    bool firstInterfaceAbsent(const ShadingState& state, bool fromOutside) const;
    void setupTwoInterfaces(BsdfSampleOld& path, ShadingState& state) const;
    bool prepareEventTwoInterfaces(ShadingState& state, const double3& direction, double K,
                                   double v, const math::Vec2d& pair) const;
    void evalReflectTwoInterfaces(MaterialEvaluateOld& list, const double3& wi,
                                  ShadingState& state) const;
    void evalTransmitTwoInterfaces(MaterialEvaluateOld& list, const double3& wi,
                                   ShadingState& state) const;
    void sampleTwoInterfaces(BsdfSampleOld& list, ShadingState& state) const;
    // The variant over a random walk.
    void setupSubsurface(BsdfSampleOld& path, ShadingState& state) const;
    void sampleSubsurface(BsdfSampleOld& list, ShadingState& state) const;
    void evalReflectSubsurface(MaterialEvaluateOld& list, const double3& wi,
                               ShadingState& state) const;
    void evalTransmitSubsurface(MaterialEvaluateOld& list, const double3& wi,
                                ShadingState& state) const;
    // The one continuation that follows the hit's decisions; the list's count stays 0 where the
    // path they make carries nothing.
    void sampleOld(BsdfSampleOld& list, ShadingState& state) const override;
    void sampleOpaque(BsdfSampleOld& list, ShadingState& state) const;
    // A path leaving the slab upward along `up` (shading frame, z > 0) through the coat: a pass
    // where the layer is skipped, else 1 - F of the coat when the list asks for it (its first
    // mode flag), 1 otherwise; out's direction is the negated `up`. False where `up` is grazing.
    bool coatExit(BsdfSampleOld::Entry& out, const BsdfSampleOld& list, const double3& up,
                  ShadingState& state) const;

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
    static LayerHitState& hitStateOf(ShadingState& state) { return state.record<LayerHitState>(); }

private:
    // The layer's lobes, flags and sides.
    void setupLayered();
    bool m_substrateOnly = false;  // the last update succeeded without a layer
};

// A layered hit keeps its decisions after the header, before its interface records; the slab's
// values lead them.
static_assert(ShadingState::kHeaderSize + sizeof(LayerHitState) <=
              MaterialLayer::kLayeredHeaderSize);
static_assert(offsetof(LayerHitState, slab) == 0);

}  // namespace qm::vessa
