#pragma once

#include "core/world/emitter.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// A bare bulb: "pointLight" nodes, emitting the same in every direction from the point the
// render world places for it. Its rays are never shaded as a surface; its emitted direction is
// the one the point surface drew. The photometric light is one too, weighted by its file.
class EmitterPoint : public Emitter {
public:
    explicit EmitterPoint(const vessa_sdk::Node& node);

    // Re-reads the light from `from`.
    bool update(const vessa_sdk::Node& from);

    void prepare() override;
    bool setupShading(ShadingState&, RandomManager&, const float3&, const float3&,
                      const InterfaceRecord*, const InterfaceRecord*, int32, bool) const override {
        return false;
    }
    double sampleEmission(float (&power)[8], double3& origin, const double3& point,
                          double3& direction, const Frame& frame,
                          const math::Vec2d& u) const override;
    void radianceAtHit(float (&out)[8], const WavelengthSet& wavelengths,
                       const LightHit& hit) const override;
    void radianceToward(float (&out)[8], const WavelengthSet& wavelengths,
                        const LightSample& sample, const float3& direction,
                        const float2* uvs) const override;
    double directionPdf(const double3& local, const double3& point,
                        const Frame& frame) const override;

    float intensityScale = 0;
    math::Vec3f pointColor{1, 1, 1};  // each component at most 1

protected:
    // For a derived light that reads its own inputs: the material and emitter parts only.
    struct BaseOnly {};
    EmitterPoint(const vessa_sdk::Node& node, BaseOnly);

    // The emitter's inputs and the colour; the intensity scale is the caller's.
    void readPointInputs(const vessa_sdk::Node& from);
    // The radiance of the colour at the intensity scale, the same toward every direction.
    void uniformRadiance(float (&out)[8], const WavelengthSet& wavelengths) const;
};

}  // namespace qm::vessa
