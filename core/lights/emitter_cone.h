#pragma once

#include "core/world/emitter.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// A spot light: "spotLight" nodes, emitting from the disk the render world places for it into
// a cone about the disk's normal, full inside the inner cone and fading smoothly to nothing at
// the outer one (the penumbra). A texture connected to its colour is projected over the cone.
class EmitterCone : public Emitter {
public:
    // The per-hit record: the emitted values before the falloff.
    struct HitRecord {
        float emitted[8];
    };

    explicit EmitterCone(const vessa_sdk::Node& node);

    // Re-reads the light from `from`.
    bool update(const vessa_sdk::Node& from);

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
    bool spreadFootprint(Footprint& footprint, const float3& point,
                         const Instance& instance) const override;

    // The penumbra's factor for the cosine between an emitted direction and the axis.
    float falloff(float cosine) const;
    // Whether the light emits along a direction of that cosine to the axis.
    bool emitsAt(float cosine) const;

    float outerCosine = 1;  // of half the outer cone's angle
    float innerCosine = 1;  // of half the inner cone's angle
    float spotScale = 0;
    math::Vec3f spotColor{1, 1, 1};  // each component at most 1

private:
    // The radiance along `emitted` (leaving the light) from the placed light whose frame has
    // the normal `axis`: falloff, area share and the projected texture applied.
    void emittedToward(float (&out)[8], const WavelengthSet& wavelengths, const Instance* instance,
                       const float3& axis, const float3& emitted) const;
    // The unit-scale factor of a value, 0 without a radiometric reference.
    float scaleOf(double value) const;
};

}  // namespace qm::vessa
