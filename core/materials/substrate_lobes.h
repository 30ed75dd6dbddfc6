// The one lobe of a substrate with no layer above it, shared by the materials that render one so
// that they answer alike: chosen and set up from the node, then set up, sampled and evaluated at
// a hit, and its albedo.
#pragma once

#include "core/materials/bsdf_msa.h"
#include "core/materials/bsdf_oren_nayar.h"
#include "core/materials/bssdf_rw.h"
#include "core/world/material.h"

namespace qm::vessa {

class SubstrateLobes {
public:
    // The node types that have a substrate lobe.
    static bool isSubstrateType(const vessa_sdk::Node& node);
    // Sets up the node's lobe with the smoothness range and the sides it scatters to; false for
    // a type without one.
    bool setupLobe(const vessa_sdk::Node& node, float& smoothnessMin, float& smoothnessMax,
                   uint8& sides);
    // The lobe the node renders with.
    void chooseLobe(const vessa_sdk::Node& node);

    // What lies under a layer, by the material node's type.
    enum class UnderLayer : uint8 { Sheet, Subsurface, OrenNayar, Dielectric, Substrate };
    // Sets up the coat (or a sheet's front) from layerNode and the lobe beneath it, the current
    // lobe; a dielectric substrate is left to the caller (the two layered materials treat it
    // differently), with nothing set up.
    UnderLayer setupUnderLayer(BsdfMSA& coat, const vessa_sdk::Node& node,
                               const vessa_sdk::Node& substrateNode,
                               const vessa_sdk::Node& layerNode);

    // ---- At a hit (any render thread; nothing allocates, locks or logs) ----
    // The light direction wiWorld in the hit's frame; false where a lobe scattering to `sides`
    // cannot take it (grazing, the wrong side, or below the geometric surface).
    static bool lightDirection(float3& wi, const ShadingState& state, const float3& wiWorld,
                               const float3& geometricNormal, uint8 sides);
    void setupSingle(ShadingState& state, void* record, const float (&etaView)[8],
                     const float* etaFar, uint8 hero) const;
    void sampleSingle(BsdfSample& out, RandomManager& sampler, ShadingState& state,
                      void* record) const;
    void evaluateSingle(MaterialEvaluate& list, ShadingState& state, const void* record,
                        const float3& wi) const;
    // Under a layer the microfacet lobe always reports its Fresnel and a random walk has none.
    bool singleAlbedo(float (&out)[8], const void* record, bool layered) const;

    BssdfRW bssdf;
    BsdfMSA substrateBsdf;  // a conductor, dielectric or complex substrate, or a sheet's back
    BsdfOrenNayar orenNayar;
    const Bsdf* current = nullptr;  // the lobe in use (a layered material may pick its coat's)
};

// The steps every lobe's result takes into the solver's records.
float maxRoughness(const BsdfRecord& record);
void toSample(BsdfSample& out, const BsdfDraw& draw, ShadingState& state);
// Appends {pdf, value / pdf} when the pdf and the value count.
void appendEval(MaterialEvaluate& list, ShadingState& state, float pdf, const float (&value)[8],
                float smoothness);

}  // namespace qm::vessa
