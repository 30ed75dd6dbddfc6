#pragma once

#include "core/materials/shading_records.h"
#include "core/world/material.h"

namespace qm::vessa {

// The invisible cutter: every path passes it straight on with unit weight, in the medium it
// arrived in. Its per-hit record is a copy of the outside interface record, which serves as the
// inside one when the solver passes none.
class MaterialBoolean : public Material {
public:
    explicit MaterialBoolean(const vessa_sdk::Node& node);

    // Re-reads the material from `from`; always true.
    bool update(const vessa_sdk::Node& from);

    void prepare() override;
    bool setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                      const float3& geometricNormal, const InterfaceRecord* outside,
                      const InterfaceRecord* inside, int32 wavelengthIndex,
                      bool normalOnly) const override;
    float opacity(float (&tint)[8], PathEvalCtx& ctx) const override;
    void sample(BsdfSample& out, RandomManager& sampler, ShadingState& state) const override;
    void sampleOld(BsdfSampleOld& list, ShadingState& state) const override;
    void evaluateOld(MaterialEvaluateOld& list, const double3& wi, const double3& geometricNormal,
                     ShadingState& state) const override;

private:
    void setConstants();
};

// The straight crossing of an invisible surface: the path goes on along -wo, with pdf 1 and unit
// weights, into the state's inside interface record.
void samplePassThrough(BsdfSample& out, ShadingState& state);

}  // namespace qm::vessa
