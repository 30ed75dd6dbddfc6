/*
 * Turns a directional light node, or the sun of a sky, into a light at infinity with the same
 * radiance in all directions. update reads the node and settles which kind of light it is; prepare
 * then derives radianceScale from size, multiplier and intensity, so it has to run again after an
 * update. Both direct radiance calls evaluate emitted, while radiance copies what setupShading
 * stored in the hit record. Emission sampling and its density aim at the world's disk and need the
 * world's centre and radius to be set.
 */
#include "core/lights/emitter_directional.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/engine/render_world_flags.h"
#include "core/lights/disk_aim.h"
#include "core/lights/emission_constants.h"
#include "core/lights/light_units.h"
#include "core/materials/node_inputs.h"
#include "core/materials/shading_records.h"
#include "core/sampling/wavelength_sets.h"
#include "core/world/material_makers.h"

namespace qm::vessa {

namespace {

constexpr double kSunDegrees = 0.5327457906377089;  // the sun's angular diameter
// tan^2 of half the sun's diameter: a disk of another size is dimmer by the ratio of the squares.
constexpr double kSunHalfTangentSquared = 2.161429405646069e-5;

// Every directional light, and every environment's sun, is this class.
const ScopedMaterialMaker g_directionalMaker(
    MaterialClass::EmitterDirectional,
    {[](const vessa_sdk::Node& node) -> std::unique_ptr<Material> {
         if (!node) return std::make_unique<EmitterDirectional>();
         return std::make_unique<EmitterDirectional>(node);
     },
     [](Material& material, const MaterialUpdate& update) {
         // The cast is unchecked and relies on this maker being handed materials of its own class.
         return static_cast<EmitterDirectional&>(material).update(update.source(material));
     }});

// The angular diameter in degrees of the light's disk.
double diskDegrees(const vessa_sdk::Node& node) {
    // A sky's sun and a light without a node have no size input and take the sun's own size.
    if (!node.isTypeOf("directionalLight")) return kSunDegrees;
    const double size = inputIfAny(node, "size").asReal(true);
    // The size is held between 1e-4 and 120 degrees. The lower bound keeps prepare from dividing
    // by zero, and a NaN size fails the comparison and ends there too.
    return size > 1e-4 ? std::min(size, 120.0) : 1e-4;
}

}  // namespace

EmitterDirectional::EmitterDirectional() : EmitterDirectional(vessa_sdk::Node()) {}

EmitterDirectional::EmitterDirectional(const vessa_sdk::Node& lightNode) : Emitter(lightNode) {
    // The base's update is called by name because this class's update hides it and does not call
    // it.
    Emitter::update(lightNode);
    update(lightNode);
}

// The node is taken by value: a caller may pass this light's own node, and clearing that member
// below must not empty the argument.
bool EmitterDirectional::update(vessa_sdk::Node from) {
    readEmitterInputs(from);
    changed = 1;
    node = vessa_sdk::Node();
    isSunFlag = false;
    // This test comes first because a "sun" node is both a solar context and a directional light,
    // and it has to end up as a sun.
    if (from.isTypeOf("solarContext")) {
        node = from;
        isSunFlag = true;
        if (from.isTypeOf("skyDome") && from.hasInput("sunShadows") &&
            !from.input("sunShadows").asBool(false))
            lightFlags |= kLightNotSampled;
    } else if (from.isTypeOf("directionalLight")) {
        node = from;
    }
    // White is restored first, so a light re-read from a sky does not keep the colour of an
    // earlier node.
    sunColor = math::Vec3f(1, 1, 1);
    if (node.isTypeOf("directionalLight")) {
        colorInput = inputIfAny(node, "color");
        const math::Rgba rgba = colorInput.asRgba(true);
        // Channels are capped at 1: (2, 0.5, 0.25) becomes (1, 0.5, 0.25).
        sunColor = math::Vec3f(std::fmin(float(rgba.r), 1.0f), std::fmin(float(rgba.g), 1.0f),
                               std::fmin(float(rgba.b), 1.0f));
    }
    contributionCount = 0;
    // Reserves room for the record that setupShading writes behind the state's header.
    shadingRecordSize = ShadingState::kHeaderSize + sizeof(HitRecord);
    return true;
}

double EmitterDirectional::directionalLightSize() const {
    return diskDegrees(node) * 0.017453292519943295;
}

void EmitterDirectional::prepare() {
    // The disk's distance cancels out of the ratio of its size to the sun's, so a world without
    // measures scales it the same.
    const double halfTangent = std::tan(diskDegrees(node) * kHalfDegree);
    // The ratio is 1 at the sun's size and about 0.0113 at 5 degrees, where the larger disk needs
    // less radiance for the same output.
    const double sizeRatio = kSunHalfTangentSquared / (halfTangent * halfTangent);
    const bool directional = node.isTypeOf("directionalLight");
    // A light without a node passes neither branch below and keeps the scale it had, 0 for a new
    // one.
    double scale = radianceScale;
    if (isSunFlag) {
        sunMultiplier = directional ? float(inputIfAny(node, "multiplier").asReal(true)) : 1.0f;
        scale = sizeRatio * sunMultiplier;
    } else if (node) {
        sunMultiplier = float(inputIfAny(node, "multiplier").asReal(true));
        scale = double(sunMultiplier) * inputIfAny(node, "intensity").asReal(true) * 1000000;
        // The comparison is exact, so "Absolute" leaves the scale independent of the size.
        if (inputIfAny(node, "output").asString(false) == "absolute") scale *= sizeRatio;
    }
    radianceScale = float(scale);
    // Tested after the narrowing to float, where a large but finite double can turn infinite. Such
    // a light goes dark instead of spreading infinities.
    if (!std::isfinite(radianceScale)) {
        warnDarkLight(node, "multiplier or intensity");
        radianceScale = 0;
    }
    kindFlags |= kPrepared;
}

void EmitterDirectional::emitted(float (&out)[8], const WavelengthSet& wavelengths) const {
    // Written as a negation so that a NaN reference also gives black, as one near zero does.
    if (!(radiometricReference > 1e-9)) {
        std::fill(std::begin(out), std::end(out), 0.0f);
        return;
    }
    emissionFromRgb(out, sunColor, wavelengths);
    const float scale = float(radianceScale / radiometricReference);
    for (float& value : out) value *= scale;
}

bool EmitterDirectional::setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                                      const float3& geometricNormal, const InterfaceRecord* outside,
                                      const InterfaceRecord* inside, int32 wavelengthIndex,
                                      bool normalOnly) const {
    if (!Emitter::setupShading(state, sampler, wo, geometricNormal, outside, inside,
                               wavelengthIndex, normalOnly))
        return false;
    // Without a wavelength set there is nothing to evaluate the colour at, so shading is refused.
    if (!state.spectral) return false;
    emitted(state.record<HitRecord>().emitted, *state.spectral);
    return true;
}

// Valid only for a state that setupShading has accepted, since the record is filled there.
void EmitterDirectional::radiance(float (&out)[8], const ShadingState& state, const float3&) const {
    const float(&record)[8] = state.record<HitRecord>().emitted;
    std::copy(std::begin(record), std::end(record), out);
}

void EmitterDirectional::radianceAtHit(float (&out)[8], const WavelengthSet& wavelengths,
                                       const LightHit&) const {
    emitted(out, wavelengths);
}

void EmitterDirectional::radianceToward(float (&out)[8], const WavelengthSet& wavelengths,
                                        const LightSample&, const float3&, const float2*) const {
    emitted(out, wavelengths);
}

double EmitterDirectional::sampleEmission(float (&power)[8], double3& origin, const double3& point,
                                          double3& direction, const Frame& frame,
                                          const math::Vec2d& u) const {
    // The ray starts outside the world's sphere.
    return emitTowardDisk(power, origin, direction, point, frame, u, worldCenter, worldRadius,
                          worldRadius * 1.01);
}

double EmitterDirectional::directionPdf(const double3& local, const double3& point,
                                        const Frame& frame) const {
    // Centre and radius are those sampleEmission uses, so the density belongs to the rays it
    // draws.
    return diskAimPdfFromLight(local, frame, point, worldCenter, worldRadius);
}

}  // namespace qm::vessa
