#pragma once

#include "core/materials/shading_records.h"
#include "core/world/material.h"

namespace qm::vessa {

// The ideal diffuse reflector: the class of "lambert" nodes, of every material node whose type
// the render world does not know, and of the engine scene's own grey and black materials. Its
// per-hit record is the reflectance at the path's eight wavelengths.
class MaterialLambert : public Material {
public:
    struct HitRecord {
        float reflectance[8];
    };

    explicit MaterialLambert(const vessa_sdk::Node& node);

    // Re-reads the material from `from`, with `fallback` as the colour while "reflectance" holds
    // none of its own (until prepare reads its constant value).
    bool update(const vessa_sdk::Node& from, const math::Vec3f& fallback);

    void prepare() override;
    bool setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                      const float3& geometricNormal, const InterfaceRecord* outside,
                      const InterfaceRecord* inside, int32 wavelengthIndex,
                      bool normalOnly) const override;
    void sample(BsdfSample& out, RandomManager& sampler, ShadingState& state) const override;
    void sampleOld(BsdfSampleOld& list, ShadingState& state) const override;
    void evaluate(MaterialEvaluate& list, ShadingState& state, const float3& wi,
                  const float3& geometricNormal) const override;
    void evaluateOld(MaterialEvaluateOld& list, const double3& wi, const double3& geometricNormal,
                     ShadingState& state) const override;
    bool albedo(float (&out)[8], const ShadingState& state) const override;

    math::Vec3f colour;  // RGB reflectance while "reflectance" is not connected
    vessa_sdk::Input reflectanceInput;

private:
    void setConstants();

    bool m_reflectanceConnected = false;  // as prepare found it
};

// A cosine-weighted direction about the normal in double precision from the numbers u1 and u2,
// for the view direction `view` of the shading frame: fills the entry with pdf cos / pi, reverse
// pdf view.z / pi and `spectrum` as value and weight. Neither sets the entry's state nor counts
// it. False when the direction would lie within 1e-6 of the horizon.
bool sampleCosineOld(BsdfSampleOld::Entry& entry, const double3& view, const float (&spectrum)[8],
                     double u1, double u2);

}  // namespace qm::vessa
