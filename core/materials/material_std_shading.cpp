// The standard material at a hit: the set-up of its lobes, the layered pre-pass, sampling and
// evaluation.
//
// How a layered hit is rendered. The pre-pass draws, once per hit, a facet normal of the coat
// (from its visible normals, eight pairs) and with it the coat's reflection or its refraction
// into the slab; sampling then only reads what the pre-pass decided, and evaluation weights a
// light direction by the same decision. With P the chance to leave at the coat and the coat's
// refraction weight w (the microfacet weight over 1 - P):
// - the coat's reflection is its own microfacet lobe, drawn with probability P and evaluated
//   with the same P, so the two agree direction by direction;
// - below the coat the light crosses the slab without scattering with probability 1 - c (c the
//   scattering albedo) on each crossing, or scatters once at the slab's middle by the Schlick
//   phase function about its direction of travel; what scatters on the way up, or down into a
//   substrate, is lost. A crossing at cosine z attenuates by exp(-a min(thickness / z,
//   thickness path)) per wavelength, half of that to and from the scattering point;
// - the light leaves the slab through the coat's mean plane: Snell's law at the path's hero
//   index ratio, the flat dielectric transmittance 1 - F, total internal reflection lost. The
//   exit's density in outside directions takes the Jacobian cos_out / (eta^2 cos_in);
// - a substrate reflects the refracted view direction as its own lobe does; a diffuse one's
//   single pass is scaled by 1 / (1 - S r T), the sum of its bounces between the coat and the
//   substrate, with S its mean colour, r the coat's internal diffuse reflectance and T what a
//   round trip through the slab keeps (a white Lambert substrate so returns all it receives);
//   a sheet's back is
//   flat (its Fresnel picks the back's reflection or the crossing, both single directions for a
//   drawn coat normal, so evaluation has no part of them); a random walk is entered with its
//   cosine lobe and no exit.
// Evaluation uses the pre-pass's refracted view direction and coat weight and refracts the light
// direction through the mean plane, so that the mean of the sampled weights and the integral of
// the evaluated values over the light directions are the same reflected radiance, each term's
// density being the one sampling reports.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/materials/hit_inputs.h"
#include "core/materials/material_std.h"
#include "core/materials/microfacet_geometry.h"
#include "core/materials/optics/fresnel.h"
#include "core/materials/optics/medium_attenuation.h"
#include "core/materials/optics/path_smoothness.h"
#include "core/materials/optics/schlick_phase.h"
#include "core/sampling/random_manager.h"
#include "core/sampling/wavelength_sets.h"
#include "core/world/material_makers.h"

namespace qm::vessa {

namespace {

constexpr float kMin = 1e-6f;
constexpr float kInvPi = 0.31830987f;

// Every layer node the render world makes for the main solver is this class.
const ScopedMaterialMaker g_stdMaker(MaterialClass::Std,
                                     {[](const vessa_sdk::Node& node) {
                                          return std::make_unique<MaterialStd>(node);
                                      },
                                      [](Material& material, const MaterialUpdate&) {
                                          return static_cast<MaterialStd&>(material).update();
                                      }});

std::byte* bytesOf(ShadingState& state, uint32 offset) {
    return reinterpret_cast<std::byte*>(&state) + offset;
}

// v turned about the normal by the angle a.
float3 turned(const float3& v, float a) {
    if (a == 0) return v;
    const float s = std::sin(a), c = std::cos(a);
    return {v.x * c - v.y * s, v.y * c + v.x * s, v.z};
}

// What the slab's mean plane passes of light at the cosine z inside (index ratio eta, slab over
// outside): 1 - F, 0 under total internal reflection.
float flatPassage(float z, float eta) {
    float cosT;
    return 1 - fresnelDielectric(cosT, std::fabs(z), eta, 1);
}

// The direction leaving the slab through its plane from the inside direction d; false under
// total internal reflection.
bool leaveSlab(float3& out, const float3& d, float eta) {
    const float sin2 = (d.x * d.x + d.y * d.y) * eta * eta;
    if (sin2 >= 1) return false;
    const float z = std::sqrt(1 - sin2);
    out = float3(d.x * eta, d.y * eta, d.z > 0 ? z : -z);
    return std::fabs(out.z) >= kMin;
}

// The inside direction that leaves along the outside direction wi, the reverse of leaveSlab.
bool enterSlab(float3& out, const float3& wi, float eta) {
    const float sin2 = (wi.x * wi.x + wi.y * wi.y) / (eta * eta);
    if (sin2 >= 1) return false;
    const float z = std::sqrt(1 - sin2);
    out = float3(wi.x / eta, wi.y / eta, wi.z > 0 ? z : -z);
    return std::fabs(out.z) >= kMin;
}

// The share of diffuse light inside the slab that its plane sends back down: 1 - (1 - the
// outside diffuse reflectance) / eta^2, the outside one by the midpoint rule in cos^2.
float internalDiffuseReflectance(float eta) {
    constexpr int kSteps = 8;
    float outside = 0;
    for (int k = 0; k < kSteps; ++k) {
        float cosT;
        outside += fresnelDielectric(cosT, std::sqrt((k + 0.5f) / kSteps), 1, eta);
    }
    return std::clamp(1 - (1 - outside / kSteps) / (eta * eta), 0.0f, 1.0f);
}

// d(inside solid angle) / d(outside solid angle) of a crossing of the plane.
float crossingJacobian(const float3& outside, const float3& inside, float eta) {
    return std::fabs(outside.z) / (eta * eta * std::fabs(inside.z));
}

// The path length through the slab along the inside direction d.
float slabLength(const LayeredHit& hit, const float3& d) {
    return std::min(hit.thickness / std::fabs(d.z), hit.thicknessPath);
}

// What the slab's absorption keeps of each wavelength over a path length.
void slabAttenuation(const LayeredHit& hit, float (&out)[8], float along) {
    if (along < 1e-12f || hit.meanAbsorption == 0)
        std::fill(std::begin(out), std::end(out), 1.0f);
    else
        spectralExp(out, hit.absorption, along);
}

}  // namespace

float MaterialStd::scatteringSmoothness(float g) {
    return g >= 0 ? std::min(0.995f, g * g * g * g) : 0.0f;
}

void* MaterialStd::coatRecordOf(ShadingState& state) {
    return bytesOf(state, kLayeredHeaderSize);
}

void* MaterialStd::substrateRecordOf(ShadingState& state) const {
    return layered() ? bytesOf(state, kLayeredHeaderSize + layerBsdf.recordSize())
                     : bytesOf(state, ShadingState::kHeaderSize);
}

bool MaterialStd::setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                               const float3& geometricNormal, const InterfaceRecord* outside,
                               const InterfaceRecord* inside, int32 wavelengthIndex,
                               bool normalOnly) const {
    if (!Material::setupShading(state, sampler, wo, geometricNormal, outside, inside,
                                wavelengthIndex, normalOnly))
        return false;
    if (!state.spectral || !current || !isPrepared()) return false;
    const uint8 hero = uint8(std::clamp(wavelengthIndex, 0, 7));
    const float* etaFar =
        (state.flags & ShadingState::kNoInsideRecord) ? nullptr : state.insideInterface->ior;
    if (!layered()) {
        setupSingle(state, substrateRecordOf(state), outside->ior, etaFar, hero);
        return true;
    }

    LayeredHit& hit = state.record<LayeredHit>();
    // Every field the pre-pass and the lobes read is written below or by the pre-pass.
    hit.bounceGain = 1;
    if (!current->transmits()) state.flags |= ShadingState::kNoInsideRecord;
    readAtHit(hit, state, sampler, current->transmits());
    // The walk weighs its crossings by the mean over the path's own wavelengths.
    hit.meanAbsorption = meanOf(hit.absorption);

    hit.outsideInterface = hit.currentInterface = outside;
    BsdfRecord& coat = *static_cast<BsdfRecord*>(coatRecordOf(state));
    layerBsdf.setup(&coat, state, outside->ior, nullptr, hero, false);
    hit.eta = coat.lobe.etaFar[hero] / coat.lobe.etaView[hero];
    if (!(hit.eta > 0) || !std::isfinite(hit.eta)) hit.eta = 1;
    if (!hasSubstrate) return true;  // the sheet's back is the slab's flat far side
    const float(&lower)[8] =
        hit.layerSkipped ? outside->ior : *reinterpret_cast<const float(*)[8]>(coat.lobe.etaFar);
    setupSingle(state, substrateRecordOf(state), lower, nullptr, hero);
    if (current == &orenNayar && !hit.layerSkipped) {
        const auto& record = *static_cast<const OrenNayarRecord*>(substrateRecordOf(state));
        // A diffuse round trip crosses the slab twice, on average at twice its thickness.
        float kept[8];
        spectralExp(kept, hit.absorption, 2 * std::min(2 * hit.thickness, hit.thicknessPath));
        const float c = hit.scatteringAlbedo;
        float roundTrip = 0;
        for (int j = 0; j < 8; ++j) roundTrip += record.colour[j] * kept[j];
        roundTrip *= 0.125f * (1 - c) * (1 - c) * internalDiffuseReflectance(hit.eta);
        hit.bounceGain = 1 / (1 - std::min(roundTrip, 0.99f));
    }
    return true;
}

void MaterialStd::scatterInterior(ShadingState& state, RandomManager& sampler, double) const {
    if (!layered() || !state.spectral) return;
    if (current == &bssdf && !(state.flags & ShadingState::kNoInsideRecord)) return;
    LayeredHit& hit = state.record<LayeredHit>();
    hit.coatChosen = false;
    hit.reflectionPdf = 0;
    hit.walk.exitPdf = 0;
    if (hit.layerSkipped) return;
    if (!(state.woLocal.z >= kMin)) {
        state.spectral = nullptr;
        return;
    }
    const BsdfRecord& coat = *static_cast<const BsdfRecord*>(coatRecordOf(state));
    const float rotation = coat.lobe.rotation;
    const float3 wo = turned(state.woLocal, rotation);
    for (float2& pair : hit.coatRandom) {
        const math::Vec2f u = sampler.sample2DFloat();
        pair = float2(u.x, u.y);
    }
    const bool smooth = maxRoughness(coat) <= 0.005f;
    float3 m(0, 0, 1);
    float d = wo.z;
    if (!smooth) {
        uint32 attempts;
        d = layerBsdf.sampleNormalFrom(m, attempts, hit.coatRandom, wo, coat);
        if (d < kMin) {
            state.spectral = nullptr;
            return;
        }
    }
    hit.coatNormal = m;
    layerBsdf.fresnelAt(hit.coatFresnel, d, coat, true);

    // A dark substrate returns little of what enters: the coat is then drawn more often.
    float shade[8];
    std::fill(std::begin(shade), std::end(shade), 1.0f);
    if (current == &orenNayar) {
        const auto& record = *static_cast<const OrenNayarRecord*>(substrateRecordOf(state));
        std::copy(std::begin(record.colour), std::end(record.colour), shade);
    } else if (current == &substrateBsdf && hasSubstrate) {
        const auto& record = *static_cast<const BsdfRecord*>(substrateRecordOf(state));
        if (record.lobe.lambertian)
            std::copy(std::begin(record.lobe.colour), std::end(record.lobe.colour), shade);
    }
    float P = 0;
    for (int j = 0; j < 8; ++j) {
        const float R = hit.coatFresnel[j], denominator = R + (1 - R) * shade[j];
        P += denominator > 0 ? R / denominator : 1;
    }
    P = std::clamp(P * 0.125f, 0.0f, 1.0f);
    hit.coatProbability = P;

    // The refraction into the slab.
    LayeredHit::Walk& walk = hit.walk;
    bool entered = false;
    if (P < 1) {
        if (smooth) {
            float3 t;
            if (enterSlab(t, state.woLocal * -1.0f, hit.eta)) {
                walk.entry = t;
                for (int j = 0; j < 8; ++j)
                    walk.coatWeights[j] = (1 - hit.coatFresnel[j]) / (1 - P);
                entered = true;
            }
        } else {
            const float ratio = 1 / hit.eta;
            if (1 - (1 - d * d) * ratio * ratio > 0) {
                BsdfDraw through;
                layerBsdf.sampleWithNormal(through, hit.coatFresnel, wo, m, 1.0f, coat, P);
                if (through.pdf >= kMin && through.direction.z <= -kMin) {
                    walk.entry = through.direction;  // already in the shading frame
                    std::copy(std::begin(through.weight), std::end(through.weight),
                              walk.coatWeights);
                    entered = true;
                }
            }
        }
    }
    if (!entered) std::fill(std::begin(walk.coatWeights), std::end(walk.coatWeights), 0.0f);
    if (entered) {
        walk.entryLength = slabLength(hit, walk.entry);
        walkSlab(state, sampler);
    }

    hit.coatChosen = sampler.sample1DFloat() < P;
    if (!hit.coatChosen) return;
    if (smooth) {
        hit.reflection = float3(-state.woLocal.x, -state.woLocal.y, state.woLocal.z);
        hit.reflectionPdf = P;
        for (int j = 0; j < 8; ++j) hit.reflectionWeights[j] = hit.coatFresnel[j] / P;
        return;
    }
    BsdfDraw reflected;
    layerBsdf.sampleWithNormal(reflected, hit.coatFresnel, wo, m, 0.0f, coat, P);
    if (reflected.pdf < kMin || reflected.direction.z < kMin) return;
    hit.reflection = reflected.direction;
    hit.reflectionPdf = reflected.pdf;
    std::copy(std::begin(reflected.weight), std::end(reflected.weight), hit.reflectionWeights);
}

bool MaterialStd::walkSlab(ShadingState& state, RandomManager& sampler) const {
    LayeredHit& hit = state.record<LayeredHit>();
    LayeredHit::Walk& walk = hit.walk;
    const BsdfRecord& coat = *static_cast<const BsdfRecord*>(coatRecordOf(state));
    const float coatSmoothness = coat.lobe.smoothness;
    const float P = hit.coatProbability, c = hit.scatteringAlbedo, eta = hit.eta;
    const float3 t = walk.entry;
    slabAttenuation(hit, walk.entryTransmittance, walk.entryLength);
    walk.exitPdf = 0;
    walk.exitBelow = nullptr;
    // Leaves the slab from the inside direction d carrying `carried` (besides the coat's
    // weights) with the inside density `pdf`.
    const auto leave = [&](const float3& d, const float(&carried)[8], float pdf, float smoothness) {
        float3 out;
        if (!leaveSlab(out, d, eta)) return false;
        const float passed = flatPassage(d.z, eta);
        walk.exit = out;
        walk.exitBelow = out.z < 0 ? state.insideInterface : nullptr;
        walk.exitPdf = (1 - P) * pdf * crossingJacobian(out, d, eta);
        for (int j = 0; j < 8; ++j) walk.exitWeights[j] = walk.coatWeights[j] * carried[j] * passed;
        walk.exitSmoothness = smoothness;
        return walk.exitPdf >= kMin;
    };

    const math::Vec2f u = sampler.sample2DFloat();
    walk.scattered = u.x < c;
    if (walk.scattered) {
        float3 d;
        const math::Vec2f v = sampler.sample2DFloat();
        const float phase = SchlickPhase::sample(d, t, hit.anisotropy, float2(v.x, v.y));
        if (!(phase >= kMin)) return false;
        // Scattered toward a substrate or a walk, the light is not followed.
        if (d.z < 0 && hasSubstrate) return false;
        float carried[8];
        slabAttenuation(hit, carried, 0.5f * (walk.entryLength + slabLength(hit, d)));
        for (int j = 0; j < 8; ++j) carried[j] *= hit.scatteringColour[j];
        return leave(d, carried, c * phase,
                     combineFactors(coatSmoothness, scatteringSmoothness(hit.anisotropy)));
    }

    const float cross = 1 - c;
    if (!hasSubstrate) {
        // The sheet's back: reflected by its Fresnel, else out below along the entry.
        const float back = 1 - flatPassage(t.z, eta);
        if (sampler.sample1DFloat() < back) {
            const float3 up(t.x, t.y, -t.z);
            float carried[8];
            slabAttenuation(hit, carried, walk.entryLength + slabLength(hit, up));
            for (float& x : carried) x *= cross;
            return leave(up, carried, cross * back, coatSmoothness);
        }
        float3 out;
        if (!leaveSlab(out, t, eta)) return false;
        walk.exit = out;
        walk.exitBelow = state.insideInterface;  // a sheet's far side is the medium beyond
        walk.exitPdf = (1 - P) * cross * (1 - back);
        for (int j = 0; j < 8; ++j)
            walk.exitWeights[j] = walk.coatWeights[j] * walk.entryTransmittance[j];
        walk.exitSmoothness = maxRoughness(coat) <= 0.005f ? -1.0f : coatSmoothness;
        return walk.exitPdf >= kMin;
    }

    const float3 view = t * -1.0f;  // the substrate sees the light arrive back along the entry
    BsdfDraw drawn;
    if (current == &bssdf) {
        bssdf.sampleEntry(drawn, *static_cast<const BssdfRecord*>(substrateRecordOf(state)),
                          sampler.sample2DFloat());
        if (!(drawn.pdf >= kMin)) return false;
        walk.exit = drawn.direction;
        // The walk continues in the indices of its own far side, below the coat.
        walk.exitBelow = reinterpret_cast<const InterfaceRecord*>(drawn.farIor);
        walk.exitPdf = (1 - P) * cross * drawn.pdf;
        for (int j = 0; j < 8; ++j)
            walk.exitWeights[j] =
                walk.coatWeights[j] * walk.entryTransmittance[j] * drawn.weight[j];
        walk.exitSmoothness = 0;
        return walk.exitPdf >= kMin;
    }
    if (current == &orenNayar) {
        const auto& record = *static_cast<const OrenNayarRecord*>(substrateRecordOf(state));
        const math::Vec2f v = sampler.sample2DFloat();
        const float z = std::sqrt(1 - v.x), r = std::sqrt(v.x), phi = 6.2831855f * v.y;
        drawn.direction = float3(std::sin(phi) * r, std::cos(phi) * r, z);
        drawn.pdf = z * kInvPi;
        const float factor = orenNayarFactor(drawn.direction, view, record.sigma2);
        for (int j = 0; j < 8; ++j) drawn.weight[j] = record.colour[j] * factor * hit.bounceGain;
        drawn.roughness = 0;
    } else {
        float fresnel[8];
        substrateBsdf.sample(drawn, fresnel, sampler,
                             *static_cast<const BsdfRecord*>(substrateRecordOf(state)), view);
    }
    if (!(drawn.pdf >= kMin) || drawn.direction.z < kMin) return false;
    float carried[8];
    slabAttenuation(hit, carried, walk.entryLength + slabLength(hit, drawn.direction));
    for (int j = 0; j < 8; ++j) carried[j] *= drawn.weight[j] * cross;
    return leave(drawn.direction, carried, cross * drawn.pdf,
                 combineFactors(coatSmoothness, drawn.roughness));
}

void MaterialStd::sample(BsdfSample& out, RandomManager& sampler, ShadingState& state) const {
    out.pdf = 0;
    out.state = &state;
    if (!state.spectral || !current || !(std::fabs(state.woLocal.z) >= kMin)) return;
    if (!layered()) {
        sampleSingle(out, sampler, state, substrateRecordOf(state));
        return;
    }
    const LayeredHit& hit = state.record<LayeredHit>();
    if (hit.layerSkipped || (current == &bssdf && !(state.flags & ShadingState::kNoInsideRecord))) {
        if (hasSubstrate) {
            sampleSingle(out, sampler, state, substrateRecordOf(state));
            return;
        }
        // A sheet whose layer is skipped lets the light through unchanged.
        out.pdf = 1;
        std::fill(std::begin(out.weights), std::end(out.weights), 1.0f);
        out.direction = state.woLocal * -1.0f;
        out.continuation = state.insideInterface;
        out.smoothness = -1;
        out.lobe = 255;
        return;
    }
    out.lobe = 255;
    if (hit.coatChosen) {
        if (!(hit.reflectionPdf >= kMin)) return;
        out.pdf = hit.reflectionPdf;
        std::copy(std::begin(hit.reflectionWeights), std::end(hit.reflectionWeights), out.weights);
        out.direction = hit.reflection;
        out.continuation = nullptr;
        out.smoothness = static_cast<const BsdfRecord*>(coatRecordOf(state))->lobe.smoothness;
        return;
    }
    const LayeredHit::Walk& walk = hit.walk;
    if (!(walk.exitPdf >= kMin)) return;
    out.pdf = walk.exitPdf;
    std::copy(std::begin(walk.exitWeights), std::end(walk.exitWeights), out.weights);
    out.direction = walk.exit;
    out.continuation = walk.exitBelow;
    out.smoothness = walk.exitSmoothness;
}

void MaterialStd::evaluate(MaterialEvaluate& list, ShadingState& state, const float3& wiWorld,
                           const float3& geometricNormal) const {
    if (!state.spectral || !current || !(std::fabs(state.woLocal.z) >= kMin)) return;
    float3 wi;
    if (!lightDirection(wi, state, wiWorld, geometricNormal, sides)) return;
    if (!layered()) {
        evaluateSingle(list, state, substrateRecordOf(state), wi);
        return;
    }
    const LayeredHit& hit = state.record<LayeredHit>();
    if (hit.layerSkipped || (current == &bssdf && !(state.flags & ShadingState::kNoInsideRecord))) {
        if (hasSubstrate) evaluateSingle(list, state, substrateRecordOf(state), wi);
        return;
    }
    evaluateLayered(list, state, wi);
}

void MaterialStd::evaluateLayered(MaterialEvaluate& list, ShadingState& state,
                                  const float3& wi) const {
    const LayeredHit& hit = state.record<LayeredHit>();
    const LayeredHit::Walk& walk = hit.walk;
    const BsdfRecord& coat = *static_cast<const BsdfRecord*>(coatRecordOf(state));
    const float P = hit.coatProbability, c = hit.scatteringAlbedo, eta = hit.eta;
    const float coatSmoothness = coat.lobe.smoothness;
    float value[8];

    if (wi.z > 0 && maxRoughness(coat) > 0.005f) {
        BsdfValue reflected;
        layerBsdf.evaluate(reflected, wi, state.woLocal, coat, P);
        for (int j = 0; j < 8; ++j) value[j] = reflected.value[j] * reflected.pdf;
        appendEval(list, state, reflected.pdf, value, coatSmoothness);
    }
    if (!(P < 1) || !(meanOf(walk.coatWeights) > 0)) return;
    const float3 t = walk.entry;

    if (current == &bssdf) {
        if (wi.z > 0) return;  // the walk leaves elsewhere
        BsdfValue entered;
        bssdf.evaluate(entered, wi);
        const float pdf = (1 - P) * (1 - c) * entered.pdf;
        for (int j = 0; j < 8; ++j)
            value[j] = pdf * walk.coatWeights[j] * walk.entryTransmittance[j] * entered.value[j];
        appendEval(list, state, pdf, value, 0);
        return;
    }
    if (wi.z < 0 && hasSubstrate) return;
    float3 d;
    if (!enterSlab(d, wi, eta)) return;
    const float jacobian = crossingJacobian(wi, d, eta);
    const float passed = flatPassage(d.z, eta);
    if (c > 0) {
        const float phase = float(SchlickPhase::eval(wide(t), wide(d), hit.anisotropy));
        const float pdf = (1 - P) * c * phase * jacobian;
        float carried[8];
        slabAttenuation(hit, carried, 0.5f * (walk.entryLength + slabLength(hit, d)));
        for (int j = 0; j < 8; ++j)
            value[j] = pdf * walk.coatWeights[j] * carried[j] * hit.scatteringColour[j] * passed;
        appendEval(list, state, pdf, value,
                   combineFactors(coatSmoothness, scatteringSmoothness(hit.anisotropy)));
    }
    if (!hasSubstrate || c >= 1) return;
    const float3 view = t * -1.0f;
    BsdfValue reflected;
    float smoothness = 0;
    if (current == &orenNayar) {
        const auto& record = *static_cast<const OrenNayarRecord*>(substrateRecordOf(state));
        reflected.pdf = d.z * kInvPi;
        const float factor = orenNayarFactor(d, view, record.sigma2);
        for (int j = 0; j < 8; ++j) reflected.value[j] = record.colour[j] * factor * hit.bounceGain;
    } else {
        const auto& record = *static_cast<const BsdfRecord*>(substrateRecordOf(state));
        substrateBsdf.evaluate(reflected, d, view, record);
        smoothness = record.lobe.smoothness;
    }
    if (!(reflected.pdf >= kMin)) return;
    const float cross = 1 - c;
    const float pdf = (1 - P) * cross * reflected.pdf * jacobian;
    float carried[8];
    slabAttenuation(hit, carried, walk.entryLength + slabLength(hit, d));
    for (int j = 0; j < 8; ++j)
        value[j] = pdf * walk.coatWeights[j] * carried[j] * cross * reflected.value[j] * passed;
    appendEval(list, state, pdf, value, combineFactors(coatSmoothness, smoothness));
}

bool MaterialStd::albedo(float (&out)[8], const ShadingState& constState) const {
    if (!constState.spectral || !current) return false;
    ShadingState& state = const_cast<ShadingState&>(constState);  // only read
    if (layered()) {
        if (!hasSubstrate || (current != &substrateBsdf && current != &orenNayar)) return false;
        if (state.record<LayeredHit>().coatChosen) return false;
    }
    return singleAlbedo(out, substrateRecordOf(state), layered());
}

}  // namespace qm::vessa
