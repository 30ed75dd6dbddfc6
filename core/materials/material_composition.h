#pragma once

#include <array>

#include "core/materials/shading_records.h"
#include "core/world/material.h"
#include "corelib/hash_map.h"
#include "sdk/api/handle_vectors.h"

namespace qm::vessa {

// One leaf material of a blend with the chain of opacities that led to it.
struct BlendSlot {
    const Material* subMaterial = nullptr;  // owned by the render world
    uint32 stateOffset = 0;                 // of the leaf's state inside the blend's
    float resolvedWeight = -1;              // -1 while the weights are dynamic
    float constantWeight = 1;               // the product of the chain's unconnected opacities
    bool isConstant = true;                 // no opacity of the chain is connected
    vessa_sdk::InputVector opacityInputs;   // the chain's connected opacities
    vessa_sdk::InputVector normalInputs;    // the connected "normal" inputs on the way
    bool hasNormals = false;
};

// A "blendMaterial" node: an ordered list of materials, each at its own opacity, mixed by
// plain weights or in order (each covering what lies behind it). Nested blends and smart
// materials are flattened when the node is read, into at most seven leaves; every operation
// forwards to the leaves with their weights. The per-hit record holds the eight weights of the
// hit, then the leaves' own states.
class MaterialComposition : public Material {
public:
    static constexpr uint32 kMaxSlots = 7;
    using MaterialMap = ds::HashMap<vessa_sdk::Node, Material*>;

    struct HitRecord {
        float weights[8];
    };

    explicit MaterialComposition(const vessa_sdk::Node& node);

    // Rebuilds the slots from the blend node `from`; the leaves' render materials are found in
    // `materials` (none without a map). Always true.
    bool update(const vessa_sdk::Node& from, const MaterialMap* materials);

    void prepare() override;
    bool setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                      const float3& geometricNormal, const InterfaceRecord* outside,
                      const InterfaceRecord* inside, int32 wavelengthIndex,
                      bool normalOnly) const override;
    const InterfaceRecord* shadowTransmittance(float (&transmittance)[8], double& distance,
                                               const ShadowQuery& query) const override;
    bool interfaceSpectra(float (&a)[8], float (&b)[8], const ShadingState& state) const override;
    bool mediumAttenuation(float (&attenuation)[8], PathEvalCtx& ctx,
                           const WavelengthSet& wavelengths) const override;
    bool ior(float (&out)[8], const float (&surrounding)[8], PathEvalCtx& ctx,
             const WavelengthSet& wavelengths) const override;
    float opacity(float (&tint)[8], PathEvalCtx& ctx) const override;
    void scatterInteriorOld(BsdfSampleOld& path, ShadingState& state, double value) const override;
    void scatterInterior(ShadingState& state, RandomManager& sampler, double value) const override;
    void sample(BsdfSample& out, RandomManager& sampler, ShadingState& state) const override;
    void sampleOld(BsdfSampleOld& list, ShadingState& state) const override;
    void evaluate(MaterialEvaluate& list, ShadingState& state, const float3& wi,
                  const float3& geometricNormal) const override;
    void evaluateOld(MaterialEvaluateOld& list, const double3& wi, const double3& geometricNormal,
                     ShadingState& state) const override;
    bool albedo(float (&out)[8], const ShadingState& state) const override;
    float transparency(PathEvalCtx& ctx) const override;

    // Each slot's weight at the context's hit after the mixing rule; answers the total (the sum
    // before any division when not ordered).
    float blendWeights(float (&weights)[kMaxSlots], PathEvalCtx& ctx) const;

    bool hasDynamicWeights = false;  // a weight depends on a connected opacity
    bool mixOrdered = false;         // "mixing" is "ordered"
    float totalWeight = 0;           // the constant weights' total, resolved by prepare
    std::array<BlendSlot, kMaxSlots> slots;
    uint32 slotCount = 0;

private:
    // The leaf's state inside the blend's.
    static ShadingState& leafState(ShadingState& state, const BlendSlot& slot) {
        return state.stateAt(slot.stateOffset);
    }
    static const ShadingState& leafState(const ShadingState& state, const BlendSlot& slot) {
        return state.stateAt(slot.stateOffset);
    }
    // The slot's weight from its chain: the constant part times each connected opacity
    // evaluated in the context (as a fraction).
    static float slotWeight(const BlendSlot& slot, PathEvalCtx& ctx);
    // The mixing rule on `weights` in slot order; answers the total.
    float mixWeights(float* weights, bool clampTotal) const;
    // Calls visit(leaf material, leaf state, weight) for every leaf set up at this hit whose
    // weight is at least 1e-6.
    template <class Visit>
    void forEachWeightedLeaf(ShadingState& state, Visit&& visit) const;
    // The slot a draw u picks: the first whose running sum of the hit's weights exceeds it; -1
    // for a draw past the total.
    int32 pickedSlot(const ShadingState& state, double u) const;
};

}  // namespace qm::vessa
