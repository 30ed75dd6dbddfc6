// The layered surface material of the developer solver, made for every layer node type when the
// scene has no main solver. A node without a layer renders through its substrate on its own; the
// stochastic layer stack that a layered node needs is not in this build, so such a node is
// refused rather than rendered as something else.
#pragma once

#include "core/materials/material_substrate.h"

namespace qm::vessa {

class MaterialLayer final : public Material {
public:
    explicit MaterialLayer(const vessa_sdk::Node& node);

    // Re-reads the material from its node; false (logged, layerFlag set) when it cannot render.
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

    vessa_sdk::Node substrateNode;  // the node itself when it is a substrate
    MaterialSubstrate substrate;    // what renders the node without a layer

private:
    bool m_substrateOnly = false;  // the last update succeeded without a layer
};

}  // namespace qm::vessa
