/*
 * Turns a light node's angles, colour and strength into emission within a cone about a surface
 * normal. update() reduces the angles to two cosines that the later queries compare against, and
 * the constructor runs it so that they are set before first use. Light hits and light samples both
 * go through emittedToward(), which applies the falloff, the area share and the projected texture.
 * Shading takes another path: setupShading() fills a per-hit record that radiance() reads back.
 * Ray sampling, its density and the footprint depend on the outer cone alone.
 */
#include "core/lights/emitter_cone.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/camera/path_eval_ctx.h"
#include "core/engine/render_world_flags.h"
#include "core/geometry/surface_hit.h"
#include "core/lights/cone_emission.h"
#include "core/lights/emission_constants.h"
#include "core/lights/light_hit.h"
#include "core/materials/node_inputs.h"
#include "core/materials/shading_records.h"
#include "core/sampling/wavelength_sets.h"
#include "core/world/instance.h"
#include "core/world/intersector.h"
#include "core/world/light_record.h"
#include "core/world/material_makers.h"

namespace qm::vessa {

namespace {

const ScopedMaterialMaker g_coneMaker(MaterialClass::EmitterCone, nodeReadMaker<EmitterCone>());

// A cone angle in degrees held to [0.01, 179.99]; NaN gives the smallest.
double clampedAngle(double degrees) {
    // The comparison is written so that NaN fails it. The upper bound keeps half the angle below
    // 90 degrees, so the cosine stays positive and nothing is emitted behind the surface.
    return degrees > 0.01 ? std::min(degrees, 179.99) : 0.01;
}

void clearSpot(float (&out)[8]) {
    std::fill(std::begin(out), std::end(out), 0.0f);
}

}  // namespace

EmitterCone::EmitterCone(const vessa_sdk::Node& lightNode) : Emitter(lightNode) {
    Emitter::update(lightNode);
    update(lightNode);
}

bool EmitterCone::update(const vessa_sdk::Node& from) {
    Emitter::update(from);
    const double aperture = clampedAngle(inputIfAny(from, "aperture").asReal(true));
    double penumbra = inputIfAny(from, "penumbra").asReal(true);
    // A NaN penumbra also ends up as -aperture, which closes the inner cone down to the smallest
    // angle.
    penumbra = penumbra > -aperture ? std::min(penumbra, 179.99) : -aperture;
    // A positive penumbra widens the outer cone and a negative one eats into the inner cone. With
    // an aperture of 40, a penumbra of 5 gives outer 50 and inner 40, while -5 gives outer 40 and
    // inner 30.
    double outer = aperture, inner = aperture + 2 * penumbra;
    if (penumbra > 0) outer = aperture + 2 * penumbra, inner = aperture;
    outer = clampedAngle(outer);
    inner = clampedAngle(inner);

    // The emitter part read "color" into `color`, each component held to at most 1.
    spotColor = color;
    spotScale = float(inputIfAny(from, "multiplier").asReal(true) *
                      inputIfAny(from, "intensity").asReal(true) * 4);

    // "scaleByArea" keeps the value per unit area; anything else shares it over the area.
    if (inputIfAny(from, "output").asString(true).compareNoCase("scaleByArea") != 0) {
        unit = 0;
        lightFlags |= kLightEnergyOverArea;
    } else {
        unit = 1;
        // The light can be re-read after its output has changed, so a flag set by an earlier read
        // is cleared here.
        lightFlags &= uint16(~kLightEnergyOverArea);
    }
    outerCosine = float(std::cos(outer * kHalfDegree));
    innerCosine = float(std::cos(inner * kHalfDegree));
    contributionCount = 0;
    // The record must have room for the HitRecord that setupShading() writes.
    shadingRecordSize = ShadingState::kHeaderSize + sizeof(HitRecord);
    return true;
}

void EmitterCone::prepare() {
    kindFlags |= kPrepared;
}

float EmitterCone::falloff(float cosine) const {
    // Equal cosines mean there is no penumbra; returning here also avoids dividing by zero below.
    if (outerCosine >= innerCosine || cosine >= innerCosine) return 1;
    const float t = (cosine - outerCosine) / (innerCosine - outerCosine);
    // Halfway between the two cosines this gives 0.25. Below the outer cosine the square would
    // rise again, so callers must check emitsAt() first.
    return t * t;
}

bool EmitterCone::emitsAt(float cosine) const {
    // The second term is the density of a uniform direction over the outer cone, 1 / (2 pi (1 -
    // cosine)).
    return cosine >= outerCosine && 0.15915494f / (1 - outerCosine) >= 1e-6f;
}

float EmitterCone::scaleOf(double value) const {
    return float(kOneOverPi / luminousReference * value);
}

bool EmitterCone::setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                               const float3& geometricNormal, const InterfaceRecord* outside,
                               const InterfaceRecord* inside, int32 wavelengthIndex,
                               bool normalOnly) const {
    if (!Emitter::setupShading(state, sampler, wo, geometricNormal, outside, inside,
                               wavelengthIndex, normalOnly))
        return false;
    if (!state.spectral) return false;
    float(&record)[8] = state.record<HitRecord>().emitted;
    // Negated so that a NaN reference gives a dark light too.
    if (!(radiometricReference > 1e-9)) {
        clearSpot(record);
        return true;
    }
    emissionFromRgb(record, color, *state.spectral);
    const float scale = scaleOf(spotScale);
    for (float& value : record) value *= scale;
    return true;
}

void EmitterCone::radiance(float (&out)[8], const ShadingState& state,
                           const float3& direction) const {
    // The direction arrives at the light, so its sign is flipped to get the cosine of the
    // emission.
    if (!emitsAt(-float3::dot(direction, state.frame.normal))) {
        clearSpot(out);
        return;
    }
    const float(&record)[8] = state.record<HitRecord>().emitted;
    std::copy(std::begin(record), std::end(record), out);
}

void EmitterCone::emittedToward(float (&out)[8], const WavelengthSet& wavelengths,
                                const Instance* instance, const float3& axis,
                                const float3& emitted) const {
    Frame frame;
    Frame::fromNormal(frame, axis);
    const float cosine = float3::dot(emitted, frame.normal);
    if (!emitsAt(cosine) || !(radiometricReference > 1e-9)) {
        clearSpot(out);
        return;
    }
    double value = double(falloff(cosine) * spotScale);
    // Without an instance or its light record there is no area to share over, and the value
    // becomes 0.
    if (lightFlags & kLightEnergyOverArea)
        value *= instance && instance->lightRecord ? instance->lightRecord->inverseArea : 0.0f;
    math::Vec3f rgb = color;
    if (instance && colorInput.connected()) {
        // The texture lies over the outer cone's base: its edge at the cone's edge.
        const float m = 1 / std::sqrt(1 - outerCosine * outerCosine);
        const float a =
            std::clamp(m * float3::dot(emitted, frame.tangent), -0.99999994f, 0.99999994f);
        const float b =
            std::clamp(m * float3::dot(emitted, frame.bitangent), -0.99999994f, 0.99999994f);
        UvChannels uvs;
        // Every channel gets the projected coordinates, so the texture sees them whichever one it
        // reads.
        std::fill(std::begin(uvs), std::end(uvs), float2((a + 1) / 2, (b + 1) / 2));
        PathEvalCtx ctx(*instance, colorInput, uvs, false);
        const math::Rgbf evaluated = ctx.evalRgb();
        rgb = math::Vec3f(evaluated.r, evaluated.g, evaluated.b);
    }
    emissionFromRgb(out, rgb, wavelengths);
    const float scale = scaleOf(value);
    for (float& v : out) v *= scale;
}

void EmitterCone::radianceAtHit(float (&out)[8], const WavelengthSet& wavelengths,
                                const LightHit& hit) const {
    // The hit's direction runs towards the light, while emittedToward() wants the one leaving it.
    emittedToward(out, wavelengths, hit.instance, hit.geometricNormal, hit.direction * -1.0f);
}

void EmitterCone::radianceToward(float (&out)[8], const WavelengthSet& wavelengths,
                                 const LightSample& sample, const float3& direction,
                                 const float2*) const {
    emittedToward(out, wavelengths, sample.light, sample.lightNormal, direction);
}

double EmitterCone::sampleEmission(float (&power)[8], double3& origin, const double3& point,
                                   double3& direction, const Frame& frame,
                                   const math::Vec2d& u) const {
    // Uniform over the outer cone; the penumbra is left to the radiance.
    return sampleCone(power, origin, point, direction, frame, u, outerCosine);
}

double EmitterCone::directionPdf(const double3& local, const double3&, const Frame&) const {
    // Must use the same cone as sampleEmission(), or the densities would not match the sampled
    // rays.
    return conePdf(local, outerCosine);
}

bool EmitterCone::spreadFootprint(Footprint& footprint, const float3& point,
                                  const Instance& instance) const {
    // Cleared first, so a light without a surface returns true with a footprint marked invalid.
    footprint.valid = false;
    if (!instance.surface) return true;
    return instance.surface->spreadFootprint(footprint, point, outerCosine, instance);
}

}  // namespace qm::vessa
