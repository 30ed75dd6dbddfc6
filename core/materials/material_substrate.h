// A substrate rendered on its own: one lobe (a microfacet BSDF, an Oren-Nayar lobe or the entry
// of a random walk) set up from a layer-type node with nothing above it. The developer solver's
// layered material keeps one for its substrate; it answers as the standard material does for the
// same node without a layer, through the same component.
#pragma once

#include "core/materials/substrate_lobes.h"

namespace qm::vessa {

class MaterialSubstrate final : public Material, public SubstrateLobes {
public:
    explicit MaterialSubstrate(const vessa_sdk::Node& node);

    // Re-reads the lobe from the node; false, without a message, for a node without one.
    bool update();

    void prepare() override;
    bool setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                      const float3& geometricNormal, const InterfaceRecord* outside,
                      const InterfaceRecord* inside, int32 wavelengthIndex,
                      bool normalOnly) const override;
    void sample(BsdfSample& out, RandomManager& sampler, ShadingState& state) const override;
    void evaluate(MaterialEvaluate& list, ShadingState& state, const float3& wi,
                  const float3& geometricNormal) const override;
    bool albedo(float (&out)[8], const ShadingState& state) const override;
    // The developer solver's: the lobe's double-precision sampler and paired evaluation.
    void sampleOld(BsdfSampleOld& list, ShadingState& state) const override;
    void evaluateOld(MaterialEvaluateOld& list, const double3& wi, const double3& geometricNormal,
                     ShadingState& state) const override;
};

}  // namespace qm::vessa
