/*
 * Implements a light that sends the same radiance toward every direction. Construction and update
 * both read the node through the base emitter, then keep a colour and one intensity scale. Both
 * radiance queries end in uniformRadiance, which reads those two values, while emission sampling
 * takes its direction from the frame it is given and pairs it with the constant density of a full
 * sphere.
 */
#include "core/lights/emitter_point.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/materials/node_inputs.h"
#include "core/materials/shading_records.h"
#include "core/sampling/wavelength_sets.h"
#include "core/world/material_makers.h"

namespace qm::vessa {

namespace {

// The density of a direction over the whole sphere; its product with kFourPi is 1, so power times
// density stays 1 per wavelength.
constexpr double kOneOverFourPi = 0.07957747154594767;
constexpr float kFourPi = 12.566371f;

const ScopedMaterialMaker g_pointMaker(MaterialClass::EmitterPoint, nodeReadMaker<EmitterPoint>());

}  // namespace

EmitterPoint::EmitterPoint(const vessa_sdk::Node& lightNode) : EmitterPoint(lightNode, BaseOnly{}) {
    update(lightNode);
}

EmitterPoint::EmitterPoint(const vessa_sdk::Node& lightNode, BaseOnly) : Emitter(lightNode) {
    Emitter::update(lightNode);
}

void EmitterPoint::readPointInputs(const vessa_sdk::Node& from) {
    Emitter::update(from);
    // The emitter part read "color" into `color`, each component held to at most 1.
    pointColor = color;
    contributionCount = 0;
    shadingRecordSize = ShadingState::kHeaderSize + 8 * sizeof(float);
}

bool EmitterPoint::update(const vessa_sdk::Node& from) {
    readPointInputs(from);
    // The product is formed in double and narrowed once: multiplier 3 and intensity 2 give 0.036.
    intensityScale = float(inputIfAny(from, "multiplier").asReal(true) *
                           inputIfAny(from, "intensity").asReal(true) * 0.006);
    return true;
}

void EmitterPoint::prepare() {
    kindFlags |= kPrepared;
}

void EmitterPoint::uniformRadiance(float (&out)[8], const WavelengthSet& wavelengths) const {
    // Written as a negated comparison so that a NaN reference also gives black, and so the
    // division below never sees a reference near zero.
    if (!(radiometricReference > 1e-9)) {
        std::fill(std::begin(out), std::end(out), 0.0f);
        return;
    }
    emissionFromRgb(out, pointColor, wavelengths);
    const float scale = float(intensityScale / radiometricReference);
    for (float& value : out) value *= scale;
}

void EmitterPoint::radianceAtHit(float (&out)[8], const WavelengthSet& wavelengths,
                                 const LightHit&) const {
    uniformRadiance(out, wavelengths);
}

void EmitterPoint::radianceToward(float (&out)[8], const WavelengthSet& wavelengths,
                                  const LightSample&, const float3&, const float2*) const {
    uniformRadiance(out, wavelengths);
}

double EmitterPoint::sampleEmission(float (&power)[8], double3& origin, const double3& point,
                                    double3& direction, const Frame& frame,
                                    const math::Vec2d&) const {
    // The point surface drew the direction and handed it over as the frame's normal.
    direction = wide(frame.normal);
    // The ray starts exactly at the given point, with no offset.
    origin = point;
    std::fill(std::begin(power), std::end(power), kFourPi);
    return kOneOverFourPi;
}

double EmitterPoint::directionPdf(const double3&, const double3&, const Frame&) const {
    return kOneOverFourPi;
}

}  // namespace qm::vessa
