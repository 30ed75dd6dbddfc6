/*
 * Emits, shades and samples light from a surface, optionally narrowed to a projector's cone.
 * update turns the node into constants, a spectrum table and flags that tell whether inputs need
 * evaluating at a point. The radiance methods then multiply three terms: emittedValues for the
 * colour per wavelength, radianceScale for the strength and projectorFactor for the cone. When
 * shading, setupShading stores the first two in the hit record and radiance applies the third.
 * Emission picks a cone, a disk spanning the distant world or a hemisphere, and sampleEmission and
 * directionPdf must choose by the same tests in the same order.
 */
#include "core/lights/emitter_area.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/camera/path_eval_ctx.h"
#include "core/engine/render_world_flags.h"
#include "core/geometry/surface_hit.h"
#include "core/lights/cone_emission.h"
#include "core/lights/disk_aim.h"
#include "core/lights/emission_constants.h"
#include "core/lights/light_hit.h"
#include "core/lights/light_units.h"
#include "core/materials/node_inputs.h"
#include "core/materials/optics/complex_ior_spectra.h"
#include "core/materials/shading_records.h"
#include "core/sampling/spectrum.h"
#include "core/sampling/wavelength_sets.h"
#include "core/world/instance.h"
#include "core/world/light_record.h"
#include "core/world/material_makers.h"
#include "corelib/log.h"
#include "sdk/api/output_handle.h"
#include "sdk/handles/vec2d_buffer.h"

namespace qm::vessa {

namespace {

// Every area light the render world makes or refreshes is this class.
const ScopedMaterialMaker g_areaMaker(MaterialClass::EmitterArea, nodeReadMaker<EmitterArea>());

void fillPower(float (&power)[8], double value) {
    std::fill(std::begin(power), std::end(power), float(value));
}

void scaled(float (&out)[8], const float (&values)[8], float scale) {
    for (int j = 0; j < 8; ++j) out[j] = values[j] * scale;
}

void zero(float (&out)[8]) {
    std::fill(std::begin(out), std::end(out), 0.0f);
}

}  // namespace

// During construction the call resolves to this class's own update, so a class derived from this
// one would have to run its own reading afterwards.
EmitterArea::EmitterArea(const vessa_sdk::Node& areaNode) : Emitter(areaNode) {
    update(areaNode);
}

bool EmitterArea::update(const vessa_sdk::Node& from) {
    // Comes first because the code below depends on what it sets: colorInput for the texture test,
    // and unit and luminousReference for scaling the spectrum.
    Emitter::update(from);
    const vessa_sdk::Node projector = inputIfAny(from, "projector").asNode(false);
    energyInput = inputIfAny(from, "energy");
    energyConnected = energyInput.connected();
    energy = float(energyInput.asReal(true));
    // A non-finite energy makes the light dark instead of spreading NaN or infinity into the
    // image.
    if (!std::isfinite(energy)) {
        warnDarkLight(from, "energy");
        energy = 0;
    }

    hasProjector = false;
    coneCosine = 0;
    focus = false;
    if (projector && projector.type() == "emitterProjector") {
        hasProjector = true;
        const double aperture = inputIfAny(projector, "aperture").asReal(true);
        // Written so that NaN also ends at 0.1. The lower bound keeps coneCosine below 1 in single
        // precision, so 1 - coneCosine is never a zero divisor; the upper one keeps the cosine
        // just above 0.
        const double clamped = aperture > 0.1 ? std::min(aperture, 179.9999) : 0.1;
        // The aperture is the full angle, hence the half degree: 60 gives a half angle of 30
        // degrees and a cosine of about 0.866.
        coneCosine = float(std::cos(clamped * kHalfDegree));
        focus = inputIfAny(projector, "energy").asString(true).compareNoCase("focus") == 0;
    }

    temperatureNode = spdNode = vessa_sdk::Node();
    // Cleared first since update also runs on refresh, when the colour may have gained a
    // connection.
    kindFlags &= ~uint32(kUniformColour);
    const vessa_sdk::Input colour = inputIfAny(from, "color");
    if (colour.connected()) {
        const vessa_sdk::Node source = colour.output().node();
        if (source.isTypeOf("temperature"))
            temperatureNode = source;
        else if (source.isTypeOf("spd"))
            spdNode = source;
    } else {
        kindFlags |= kUniformColour;
    }
    // readSpectrum can return early, and the table must then read as black, because emittedValues
    // uses it whenever a source node is set.
    std::fill(std::begin(spectrum), std::end(spectrum), 0.0f);
    if (spdNode)
        readSpectrum(spdNode, from);
    else if (temperatureNode)
        readSpectrum(temperatureNode, from);

    m_colourTextured = !(spdNode || temperatureNode) && colorInput.connected();
    // Decides whether the radiance methods build an evaluation context at all. A connected input
    // left out of this test would be read as its constant value there.
    m_evaluatesInputs = m_colourTextured || energyConnected || opacityInput.connected();
    contributionCount = 0;
    // Leaves room behind the state's header for the HitRecord that setupShading fills in.
    shadingRecordSize = ShadingState::kHeaderSize + sizeof(HitRecord);
    return true;
}

// Fills the spectrum table from the source's wavelength curve: checks it, resamples it to the
// regular bins, scales it and tabulates it. An early return leaves the zeros written by update, so
// the light is dark.
void EmitterArea::readSpectrum(const vessa_sdk::Node& source, const vessa_sdk::Node& owner) {
    const PairReader pairs(vessa_sdk::asVec2dBuffer(source.findOutput("outSpectrum"), nullptr));
    if (pairs.size() == 0) return;
    std::vector<math::Vec2d> curve(pairs.size());
    for (uint64 i = 0; i < pairs.size(); ++i) {
        curve[i] = pairs[i];
        if (!std::isfinite(curve[i].x) || !std::isfinite(curve[i].y)) {
            warnDarkLight(owner, "spectrum");
            return;
        }
    }
    TabulatedSpectrum tabulated;
    RegularSpectrum resampled;
    if (!tabulated.fromPairs(curve) ||
        !RegularSpectrum::resample(resampled, kSpectralBins, kSpectralFirstNm, kSpectralLastNm,
                                   tabulated))
        return;
    // With the source unit the curve's own magnitudes are kept.
    if (unit != kSource) {
        // Rescaled to the reference white's photometric value, so the unit means what it says.
        const double luminance = resampled.luminance();
        if (!(luminance > 0) || !std::isfinite(luminance)) {
            logWarning("Emitter '%s' has a spectrum without visible light.", owner.name().buf());
            return;
        }
        // A curve with luminance 50 against a reference of 100 has its values doubled. The test
        // above keeps the divisor positive and finite.
        const double scale = luminousReference / luminance;
        for (uint32 i = 0; i < resampled.count; ++i) resampled.values[i] *= scale;
    }
    tabulateSpectrum256(spectrum, resampled);
    // Checked again because finite doubles can still overflow when they are scaled or stored as
    // floats.
    if (!std::all_of(std::begin(spectrum), std::end(spectrum),
                     [](float value) { return std::isfinite(value); })) {
        warnDarkLight(owner, "spectrum");
        std::fill(std::begin(spectrum), std::end(spectrum), 0.0f);
    }
}

void EmitterArea::prepare() {
    kindFlags |= kPrepared;
}

// Tells whether the point is at least sqrt(2) world radii from the centre, and if so gives the
// radius of the disk through the centre that fills the cone tangent to the world's sphere. At a
// distance of two radii that is 1 / sqrt(1 - 0.25), about 1.155 radii. On false, span is not
// written.
bool EmitterArea::farFromWorld(const double3& point, float& span) const {
    const double3 offset = worldCenter - point;
    const double radius = worldRadius;
    const double distanceSquared = double3::dot(offset, offset);
    if (!(distanceSquared >= 2 * radius * radius)) return false;
    // The ratio is at most one half here, so the root cannot reach zero.
    span = float(radius) / std::sqrt(1 - float(radius * radius / distanceSquared));
    return true;
}

// Weight of the projector for a cosine to the light's normal: 0 outside the cone, 1 inside it, and
// 1 for whatever cosine when there is no projector.
double EmitterArea::projectorFactor(double cosine) const {
    if (!hasProjector) return 1;
    if (!(cosine >= coneCosine)) return 0;
    const double inside = kOneOverTwoPi / (1 - double(coneCosine));
    if (!(inside >= kSmallestEmission)) return 0;
    // The product equals 1 / (1 - coneCosine), so focus concentrates the energy as the cone
    // narrows: an aperture of 60 gives about 7.5, while one near 180 gives about 1.
    return focus ? inside * kFullTurn : 1;
}

void EmitterArea::emittedValues(float (&out)[8], const WavelengthSet& wavelengths,
                                PathEvalCtx* ctx) const {
    if (spdNode || temperatureNode) {
        // The remainder keeps the index inside the table whatever bin the wavelength set holds.
        for (int j = 0; j < 8; ++j) out[j] = spectrum[wavelengths.bin[j] % kSpectralBins];
        return;
    }
    math::Vec3f rgb = color;
    if (ctx && m_colourTextured) {
        // The context is shared by the opacity, colour and energy lookups, so the input and both
        // modes have to be set again before each evaluation.
        ctx->setInput(colorInput);
        ctx->setForScalar(false);
        ctx->setForNormal(false);
        const math::Rgbf evaluated = ctx->evalRgb();
        rgb = math::Vec3f(evaluated.r, evaluated.g, evaluated.b);
    }
    emissionFromRgb(out, rgb, wavelengths);
}

// Combines the energy, constant or evaluated, with the unit scale. A null context selects the
// constant energy.
float EmitterArea::radianceScale(PathEvalCtx* ctx, const Instance* instance) const {
    double value = energy;
    if (ctx && energyConnected) {
        ctx->setInput(energyInput);
        ctx->setForScalar(true);
        ctx->setForNormal(false);
        value = ctx->evalReal();
        if (!std::isfinite(value)) value = 0;
    }
    if (lightFlags & kLightEnergyOverArea)
        value *= instance && instance->lightRecord ? instance->lightRecord->inverseArea : 0.0f;
    return float(value * unitScale);
}

bool EmitterArea::setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                               const float3& geometricNormal, const InterfaceRecord* outside,
                               const InterfaceRecord* inside, int32 wavelengthIndex,
                               bool normalOnly) const {
    if (!Emitter::setupShading(state, sampler, wo, geometricNormal, outside, inside,
                               wavelengthIndex, normalOnly))
        return false;
    // The emitted values are spectral: without the path's wavelengths there is nothing to shade.
    if (!state.spectral) return false;
    float values[8];
    emittedValues(values, *state.spectral, state.ctx);
    // Stored without the projector's factor, which needs the direction that radiance receives
    // later. Opacity stays apart in state.opacity.
    scaled(state.record<HitRecord>().emitted, values,
           radianceScale(state.ctx, state.lightInstance));
    return true;
}

void EmitterArea::radiance(float (&out)[8], const ShadingState& state,
                           const float3& direction) const {
    // The direction runs into the light, against the normal, so the sign is flipped to get the
    // cosine on the emitting side.
    const float factor =
        float(projectorFactor(-double(float3::dot(direction, state.frame.normal))));
    scaled(out, state.record<HitRecord>().emitted, factor);
}

void EmitterArea::radianceAtHit(float (&out)[8], const WavelengthSet& wavelengths,
                                const LightHit& hit) const {
    // Also an incoming direction, negated as in radiance. A zero factor ends the work before
    // inputs are evaluated.
    double factor = projectorFactor(-double(float3::dot(hit.direction, hit.geometricNormal)));
    if (factor == 0 || !hit.instance) {
        zero(out);
        return;
    }
    float values[8];
    // A light whose inputs are all constant needs no evaluation context.
    if (!m_evaluatesInputs) {
        emittedValues(values, wavelengths, nullptr);
        factor *= constantOpacity;
        scaled(out, values, float(radianceScale(nullptr, hit.instance) * factor));
        return;
    }
    // Stay zero unless the hit asks for them and the instance has a surface to sample.
    UvChannels uvs = {};
    if ((hit.flags & LightHit::kWantsUvs) && hit.instance->surface)
        hit.instance->surface->sampleUvs(uvs, hit.geometricNormal, hit.parameters, 0);
    PathEvalCtx ctx(*hit.instance, opacityInput, uvs, true);
    if (opacityInput.connected()) {
        ctx.setForNormal(false);
        const float opacity = ctx.evalReal01();
        // Practically transparent points, and a NaN opacity, give black without the cost of
        // evaluating colour and energy.
        if (!(opacity >= 1e-9f)) {
            zero(out);
            return;
        }
        factor *= opacity;
    } else {
        factor *= constantOpacity;
    }
    emittedValues(values, wavelengths, &ctx);
    scaled(out, values, float(radianceScale(&ctx, hit.instance) * factor));
}

void EmitterArea::radianceToward(float (&out)[8], const WavelengthSet& wavelengths,
                                 const LightSample& sample, const float3& direction,
                                 const float2* uvs) const {
    // Here the direction leaves the light, so the cosine is taken without the sign change used for
    // hits.
    const double factor = projectorFactor(double(float3::dot(sample.lightNormal, direction)));
    if (factor == 0 || !sample.light) {
        zero(out);
        return;
    }
    float values[8];
    if (!m_evaluatesInputs) {
        emittedValues(values, wavelengths, nullptr);
        scaled(out, values, float(radianceScale(nullptr, sample.light) * factor));
        return;
    }
    PathEvalCtx ctx(*sample.light, colorInput, uvs, false);
    emittedValues(values, wavelengths, &ctx);
    scaled(out, values, float(radianceScale(&ctx, sample.light) * factor));
}

double EmitterArea::sampleEmission(float (&power)[8], double3& origin, const double3& point,
                                   double3& direction, const Frame& frame,
                                   const math::Vec2d& u) const {
    if (hasProjector) return sampleCone(power, origin, point, direction, frame, u, coneCosine);
    float span = 0;
    // Aiming at the world's disk avoids spending rays of a distant light on directions that miss
    // the scene. The origin is moved back just over one radius from the target, less than the
    // sqrt(2) radii that farFromWorld demands, so on the central axis it stays in front of the
    // light.
    if (farFromWorld(point, span)) {
        // Toward a point of the disk that spans the world's cone, from the light's side of it.
        return emitTowardDisk(power, origin, direction, point, frame, u, worldCenter, span,
                              worldRadius * 1.000499963760376);
    }
    // Near or inside the world: the cosine-weighted hemisphere.
    const double cosTheta = std::sqrt(1 - u.x);
    // The square root gives a density of cosine over pi: u.x = 0.75 yields a cosine of 0.5 and a
    // density of about 0.159.
    direction = frameDirection(frame, cosTheta, kFullTurn * u.y);
    const double pdf = cosTheta * kOneOverPi;
    // At u.x = 1 the cosine is 0 and the division below would be 0 / 0. Origin and power are then
    // left unwritten, though direction is already set.
    if (!(pdf > 0)) return 0;
    origin = point;
    fillPower(power, cosTheta / pdf);
    return pdf;
}

// Must mirror the choice made in sampleEmission; a different branch for the same point would give
// a density that does not belong to the sampled direction.
double EmitterArea::directionPdf(const double3& local, const double3& point,
                                 const Frame& frame) const {
    if (hasProjector) return conePdf(local, coneCosine);
    float span = 0;
    if (farFromWorld(point, span))
        return diskAimPdfFromLight(local, frame, point, worldCenter, span);
    return float(local.z) > 0 ? local.z * kOneOverPi : 0;
}

float EmitterArea::spreadCosine() const {
    // Without a projector coneCosine is 0, and so is the result; very narrow cones are capped at
    // 0.994.
    return std::min(coneCosine, 0.994f);
}

bool EmitterArea::spreadFootprint(Footprint& footprint, const float3& point,
                                  const Instance& instance) const {
    footprint.valid = false;
    // Only a sufficiently narrow cone on an instance with a surface yields a footprint. It is
    // computed from the uncapped coneCosine, not from spreadCosine.
    if (coneCosine >= 0.087156f && instance.surface)
        return instance.surface->spreadFootprint(footprint, point, coneCosine, instance);
    return true;
}

}  // namespace qm::vessa
