#pragma once

#include "core/world/environment.h"
#include "corelib/math_types.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// A dome graded from a horizon colour to a zenith colour, the lower half mirroring the upper
// unless it is hemispherical: every "colorDome" node, and each slot's default dome.
class ColorDome : public Environment {
public:
    // Black, graded at 45 degrees, not hemispherical: what a node that is no "colorDome" gives.
    ColorDome();

    // Re-reads the dome from `from`. Values a scene file may hold that no grading can use (NaN,
    // infinities) give the grading's ends: black for the luminance, the lowest altitude for the
    // altitude, black for a colour component.
    void update(const vessa_sdk::Node& from);

    bool isProcedural() const override { return true; }
    void prepare(Scene& scene) override;
    uint32 radiance(float (&out)[8], const WavelengthSet& wavelengths,
                    const float3& direction) const override;
    void skyRadiance(float (&out)[8], const WavelengthSet& wavelengths, const float3& direction,
                     float scale) const override;

    float luminance = 0;            // the node's luminance times its multiplier
    float altitudeFraction = 0.5f;  // V: the altitude over 90 degrees, in [1e-5, 0.99999]
    float power = 1;                // p, with V^p = 1/2
    float whiteLuminance = 0;       // of the emission white
    math::Vec3f horizon, zenith;    // as read
    math::Vec3f scaledHorizon, scaledZenith;
    math::Vec3f average;  // of horizon and zenith as read
    bool hemispherical = false;
};

}  // namespace qm::vessa
