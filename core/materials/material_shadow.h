#pragma once

#include "core/materials/shading_records.h"
#include "core/world/material.h"

namespace qm::vessa {

// The shadow catcher the engine scene keeps: rays always pass it (opacity 0), yet it answers a
// light direction like a white diffuse surface, so that a solver can measure the direct light
// arriving at it. It has no node.
class MaterialShadow : public Material {
public:
    MaterialShadow();

    void prepare() override;
    void sample(BsdfSample& out, RandomManager& sampler, ShadingState& state) const override;
    void sampleOld(BsdfSampleOld& list, ShadingState& state) const override;
    void evaluate(MaterialEvaluate& list, ShadingState& state, const float3& wi,
                  const float3& geometricNormal) const override;
    void evaluateOld(MaterialEvaluateOld& list, const double3& wi, const double3& geometricNormal,
                     ShadingState& state) const override;
};

}  // namespace qm::vessa
