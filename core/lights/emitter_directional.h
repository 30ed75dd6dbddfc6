#pragma once

#include "core/world/emitter.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// A light at infinity with a small angular size: every "directionalLight" node (a "sun" among
// them), and the light every environment owns, which becomes the sun of a sky when it is re-read
// with the sky's "solarContext" node. Its radiance is scaled so that its output does not change
// with its angular size; its emitted rays cover the world's disk.
class EmitterDirectional : public Emitter {
public:
    // The per-hit record: the emitted values, the same in every direction.
    struct HitRecord {
        float emitted[8];
    };

    // The environment's own light, read from no node.
    EmitterDirectional();
    explicit EmitterDirectional(const vessa_sdk::Node& node);

    // Re-reads the light from `from`: a solar context makes it a sun, a "directionalLight" an
    // ordinary directional light, anything else a light without a node.
    bool update(vessa_sdk::Node from);

    void prepare() override;
    bool setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                      const float3& geometricNormal, const InterfaceRecord* outside,
                      const InterfaceRecord* inside, int32 wavelengthIndex,
                      bool normalOnly) const override;
    double sampleEmission(float (&power)[8], double3& origin, const double3& point,
                          double3& direction, const Frame& frame,
                          const math::Vec2d& u) const override;
    void radiance(float (&out)[8], const ShadingState& state,
                  const float3& direction) const override;
    void radianceAtHit(float (&out)[8], const WavelengthSet& wavelengths,
                       const LightHit& hit) const override;
    void radianceToward(float (&out)[8], const WavelengthSet& wavelengths,
                        const LightSample& sample, const float3& direction,
                        const float2* uvs) const override;
    double directionPdf(const double3& local, const double3& point,
                        const Frame& frame) const override;
    bool isSun() const override { return isSunFlag; }
    double directionalLightSize() const override;

    float radianceScale = 0;  // radiance per unit of emitted colour
    float sunMultiplier = 0;
    math::Vec3f sunColor{1, 1, 1};
    bool isSunFlag = false;

private:
    // The emitted values at the set's wavelengths.
    void emitted(float (&out)[8], const WavelengthSet& wavelengths) const;
};

}  // namespace qm::vessa
