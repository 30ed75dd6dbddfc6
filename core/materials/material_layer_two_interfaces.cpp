// A layered hit with two interfaces, a dielectric under a coat or a sheet's front and back: the
// path meets the first interface (the one toward the viewer: the coat, or from inside the
// dielectric or behind the sheet the other one), crosses the slab (possibly scattering once) and
// meets the second, where it reflects back up or leaves through the far side.
//
// Factor order. Every path is a product of these factors, met in this order; its weight takes
// each factor's spectra and its density the choice probabilities of the decisions it took times
// the density of the one step that drew its final direction (the steps before it are the hit's
// pre-drawn ones). The evaluation's entry for a path gives value x density equal to weight x
// density of the sampled path with that final direction.
// 1. First interface: its reflection (choice P, the coat probability; weight = its draw / P), or
//    its refraction into the slab (choice 1 - P; weight = its draw / (1 - P)).
// 2. Down through the slab along the refracted direction d: crossing (choice K, the crossing
//    weight; weight x the layer transmittance), or an event (choice 1 - K) that sends the path
//    back up (density of the phase at B; weight x slab weights) or on down (choice 1 - split;
//    weight x the event's slab weights).
// 3. Second interface, its pre-drawn pair for where the path arrives: reflection (choice Q, its
//    choice probability; weight = its draw / Q) or refraction out through the far side (choice
//    1 - Q), which ends the path.
// 4. Up through the slab from the reflection: crossing (choice C, the crossing weight of the
//    reflection's direction; weight x the attenuation over its length) or a second event
//    (choice 1 - C; density of the phase about the reflection; weight x slab weights).
// 5. Out through the first interface's mean plane: Snell's law at the hero wavelength (a window
//    or an index-matched interface passes straight) with the Jacobian of the change of solid
//    angle in the density and 1 - F of the interface, seen from the slab, in the weight.
// The evaluation of a light direction maps it through the plane into the slab (5), then adds one
// entry per path that ends there: the second interface's reflection after crossing or after the
// event, single scattering back up, and a scattering on the way up after either reflection. On
// the far side: the second interface's refraction after crossing or after the event, or where it
// crosses straight, single scattering out through it (1 - F at a normal drawn for the light
// direction); a straight transmission, and the far side of a dielectric with a stored index, are
// the sampling's alone.
#include <algorithm>
#include <cmath>

#include "core/materials/anisotropy_frame.h"
#include "core/materials/material_layer.h"
#include "core/materials/material_std.h"
#include "core/materials/optics/fresnel.h"
#include "core/materials/optics/medium_attenuation.h"
#include "core/materials/optics/path_smoothness.h"
#include "core/materials/optics/schlick_phase.h"
#include "core/sampling/random_manager.h"
#include "core/sampling/wavelength_sets.h"

namespace qm::vessa {

namespace {

using Spectrum = float[8];
using Sample = BsdfSampleOld::Entry;

float meanOf8(const Spectrum& v) {
    float sum = 0;
    for (float x : v) sum += x;
    return sum / 8;
}

// The reflectance of an interface at the cosine c, from its view side or from its far side; a
// lobe with a stored index reflects into that index at all eight wavelengths, without film.
void interfaceFresnel(Spectrum& F, const BsdfMSA& bsdf, const BsdfRecord& record, float c,
                      bool fromFar) {
    const MicrofacetRecord& r = record.lobe;
    Spectrum view, far;
    std::copy(r.etaView, r.etaView + 8, view);
    if (bsdf.ior > 0)
        std::fill(std::begin(far), std::end(far), bsdf.ior);
    else
        std::copy(r.etaFar, r.etaFar + 8, far);
    const bool film = bsdf.ior <= 0 && !fromFar;
    spectralFresnel(F, c, fromFar ? far : view, fromFar ? view : far, nullptr, nullptr,
                    r.state->spectral->wavelength, film ? r.filmThickness : 0, r.filmIor, false);
}

void scaled(Spectrum& out, const float (&v)[8], double s) {
    for (int j = 0; j < 8; ++j) out[j] = float(v[j] * s);
}

void timesSpectrum(Spectrum& v, const Spectrum& by) {
    for (int j = 0; j < 8; ++j) v[j] *= by[j];
}

// The index ratio inside over outside of the first interface at the hero wavelength, 1 where it
// passes straight.
double planeRatio(const BsdfRecord& record, bool straight) {
    if (straight) return 1;
    const uint8 hero = record.lobe.heroIndex & 7;
    const double ratio = double(record.lobe.etaFar[hero]) / record.lobe.etaView[hero];
    return std::isfinite(ratio) && ratio > 0 ? ratio : 1;
}

// From the slab (inner, z > 0) out through the mean plane; jacobian = d(inner) / d(out) as solid
// angles. False on total internal reflection or at grazing cosines.
bool leavePlane(double3& out, double& jacobian, const double3& inner, double eta) {
    const double s2 = eta * eta * std::max(0.0, 1 - inner.z * inner.z);
    if (!(s2 < 1) || !(inner.z >= 1e-6)) return false;
    const double z = std::sqrt(1 - s2);
    out = double3::normalized(double3(inner.x * eta, inner.y * eta, z));
    jacobian = out.z / (eta * eta * inner.z);
    return out.z >= 1e-6;
}

// The inverse: the direction in the slab that leaves along `out`.
bool enterPlane(double3& inner, double& jacobian, const double3& out, double eta) {
    const double s2 = std::max(0.0, 1 - out.z * out.z) / (eta * eta);
    if (!(s2 < 1) || !(out.z >= 1e-6)) return false;
    const double z = std::sqrt(1 - s2);
    inner = double3::normalized(double3(out.x / eta, out.y / eta, z));
    jacobian = out.z / (eta * eta * inner.z);
    return inner.z >= 1e-6;
}

void clearRecord(Sample& out) {
    out.forwardPdf = out.reversePdf = 0;
    out.continuation = nullptr;
}

}  // namespace

MaterialLayer::Sides MaterialLayer::sidesOf(ShadingState& state) const {
    const bool fromOutside = (state.flags & ShadingState::kNoInsideRecord) != 0;
    const BsdfRecord* upper = &upperRecordOf(state);
    const BsdfRecord* lower = static_cast<const BsdfRecord*>(lowerRecordOf(state));
    if (fromOutside) return {&layerBsdf, upper, &substrateBsdf, lower, true};
    return {&substrateBsdf, lower, &layerBsdf, upper, false};
}

bool MaterialLayer::firstInterfaceAbsent(const ShadingState& state, bool fromOutside) const {
    return state.record<SlabAtHit>().layerSkipped && (layering() == Layering::Sheet || fromOutside);
}

void MaterialLayer::setupTwoInterfaces(BsdfSampleOld& path, ShadingState& state) const {
    if (!state.spectral) return;
    if (!path.sampler) return invalidateHit(state);
    RandomManager& sampler = *path.sampler;
    LayerHitState& hit = hitStateOf(state);
    const SlabAtHit& slab = hit.slab;
    const bool sheet = layering() == Layering::Sheet;
    const bool inert = slab.layerSkipped && mediumMode == MediumMode::Inherit;
    const bool absorb = hasAbsorption && !inert, scatter = hasScattering && !inert;
    const Sides sides = sidesOf(state);
    const double3 view = wide(state.woLocal);
    const auto kept = [](float s) { return s == -1 ? 1.0f : s; };
    hit.firstSmoothness = kept(interfaceSmoothness(*sides.firstRecord));
    hit.secondSmoothness = kept(interfaceSmoothness(*sides.secondRecord));
    hit.lowerSmoother = hit.secondSmoothness > hit.firstSmoothness;
    hit.eventFlag = 0;
    std::fill(std::begin(hit.layerTransmittance), std::end(hit.layerTransmittance), 1.0f);
    hit.crossingWeight = 1;
    hit.eventUniform = 0;
    hit.eventUniform2 = 0;
    hit.crossingWeightA = hit.crossingWeightB = 1;
    hit.crossingLengthA = hit.crossingLengthB = 0;
    for (Sample* s : {&hit.firstReflection, &hit.firstRefraction, &hit.secondReflection,
                      &hit.secondRefraction, &hit.eventReflection, &hit.eventRefraction})
        clearRecord(*s);
    hit.lowerProbability = 0;
    hit.lowerChosen = false;

    hit.viewRotated = AnisotropyFrame<double>(sides.firstRecord->lobe.rotation).into(view);
    drawRandomBlock(hit.firstBlock, sampler);
    uint32 attempts = 0;
    const double c1 = sides.first->sampleNormalPairFrom(
        hit.firstNormal, attempts, hit.firstBlock.pairs, hit.viewRotated, *sides.firstRecord);
    if (!(c1 >= 1e-6)) return invalidateHit(state);
    if (firstInterfaceAbsent(state, sides.fromOutside))
        std::fill(std::begin(hit.coatFresnel), std::end(hit.coatFresnel), 0.0f);
    else
        interfaceFresnel(hit.coatFresnel, *sides.first, *sides.firstRecord, float(c1), false);
    hit.coatProbability = clampedChoiceProbability(meanOf8(hit.coatFresnel));
    BsdfDrawPair pair[2];
    sides.first->sampleSplitPairWithMs(pair, hit.coatFresnel, hit.viewRotated, hit.firstNormal,
                                       *sides.firstRecord, hit.coatProbability);
    hit.firstStatus = pair[0].pdf[0] >= 1e-6 || pair[1].pdf[0] >= 1e-6 ? 0 : 5;
    toLayerSample(hit.firstReflection, pair[0], *sides.firstRecord, state);
    toLayerSample(hit.firstRefraction, pair[1], *sides.firstRecord, state);
    hit.coatChosen = sampler.sample1D() < hit.coatProbability;
    // Nothing enters: only the first interface answers for the hit.
    if (!(hit.firstRefraction.forwardPdf >= 1e-6)) return;
    if (!hit.firstRefraction.continuation) {
        hit.firstRefraction.forwardPdf = 0;
        return;
    }

    const double3 inner = hit.firstRefraction.direction * -1.0;
    hit.layerDirection = AnisotropyFrame<double>(sides.secondRecord->lobe.rotation).into(inner);
    if (!(hit.layerDirection.z >= 1e-6)) return invalidateHit(state);
    if (sheet)
        drawRandomBlock(hit.lowerBlock, sampler);
    else
        fillRandomBlock(hit.lowerBlock, float2(float(path.random[0]), float(path.random[1])),
                        sampler);
    drawRandomBlock(hit.lightBlock, sampler);
    double c2 = sides.second->sampleNormalPairFrom(hit.secondNormal, attempts, hit.lowerBlock.pairs,
                                                   hit.layerDirection, *sides.secondRecord);
    if (sheet) c2 = double3::dot(hit.layerDirection, hit.secondNormal);
    if (!(c2 >= 1e-6)) return invalidateHit(state);
    if (sheet && slab.layerSkipped)
        std::fill(std::begin(hit.lowerFresnel), std::end(hit.lowerFresnel), 0.0f);
    else
        interfaceFresnel(hit.lowerFresnel, *sides.second, *sides.secondRecord, float(c2), false);
    hit.lowerProbability = clampedChoiceProbability(meanOf8(hit.lowerFresnel));
    sides.second->sampleSplitPairWithMs(pair, hit.lowerFresnel, hit.layerDirection,
                                        hit.secondNormal, *sides.secondRecord,
                                        hit.lowerProbability);
    hit.secondStatus = pair[0].pdf[0] >= 1e-6 || pair[1].pdf[0] >= 1e-6 ? 0 : 5;
    toLayerSample(hit.secondReflection, pair[0], *sides.secondRecord, state);
    toLayerSample(hit.secondRefraction, pair[1], *sides.secondRecord, state);
    hit.lowerChosen = sampler.sample1D() < hit.lowerProbability;
    if (!absorb) return;

    hit.eventUniform = float(sampler.sample1D());
    hit.eventUniform2 = sampler.sample1D();
    float length = 0;
    hit.crossingWeight = layerPathLength(length, slab, scatter, float(inner.z));
    if (hit.crossingWeight > 0 && std::fabs(length) >= 1e-12f)
        spectralExp(hit.layerTransmittance, slab.absorption, length);
    if (!scatter) return;
    const math::Vec2d phasePair = sampler.sample2D();
    const double v = sampler.sample1D();
    if (!prepareEventTwoInterfaces(state, inner, hit.crossingWeight, v, phasePair))
        return invalidateHit(state);
}

bool MaterialLayer::prepareEventTwoInterfaces(ShadingState& state, const double3& direction,
                                              double K, double v, const math::Vec2d& pair) const {
    LayerHitState& hit = hitStateOf(state);
    const SlabAtHit& slab = hit.slab;
    const bool sheet = layering() == Layering::Sheet;
    const Sides sides = sidesOf(state);
    SchlickSplitSample split;
    SchlickPhase::sampleSplit(split, direction, slab.anisotropy, pair);
    hit.eventDirectionA = split.upper;
    hit.eventDirectionB = split.lower;
    hit.eventPdfA = split.upperPdf;
    hit.eventPdfB = split.lowerPdf;
    hit.eventSplit = split.t;
    if (!(split.upperPdf >= 1e-6f)) return false;
    mediumWeight(hit.eventSlab, slab.absorption, slab.scatteringColour, direction.z, split.upper.z);
    hit.eventFlag = 1;
    hit.eventPathWeight = (1 - K) * split.upperPdf;
    hit.eventDirection = wide(split.upper);
    if (!(hit.eventDirection.z >= 1e-6)) return false;

    hit.eventExitDirection =
        AnisotropyFrame<double>(sides.secondRecord->lobe.rotation).into(hit.eventDirection);
    uint32 attempts = 0;
    const double c =
        sides.second->sampleNormalPairFrom(hit.eventNormal, attempts, hit.lowerBlock.pairs,
                                           hit.eventExitDirection, *sides.secondRecord);
    clearRecord(hit.eventReflection);
    clearRecord(hit.eventRefraction);
    hit.eventProbability = 0;
    hit.eventChosen = false;
    if (c >= 1e-6) {
        if (sheet && slab.layerSkipped)
            std::fill(std::begin(hit.eventFresnel), std::end(hit.eventFresnel), 0.0f);
        else
            interfaceFresnel(hit.eventFresnel, *sides.second, *sides.secondRecord, float(c), false);
        hit.eventProbability = clampedChoiceProbability(meanOf8(hit.eventFresnel));
        BsdfDrawPair drawn[2];
        sides.second->sampleSplitPairWithMs(drawn, hit.eventFresnel, hit.eventExitDirection,
                                            hit.eventNormal, *sides.secondRecord,
                                            hit.eventProbability);
        toLayerSample(hit.eventReflection, drawn[0], *sides.secondRecord, state);
        toLayerSample(hit.eventRefraction, drawn[1], *sides.secondRecord, state);
        hit.eventChosen = v < hit.eventProbability;
    } else if (sheet) {
        hit.eventProbability = 1;
        hit.eventChosen = true;
    }
    float length = 0;
    hit.crossingWeightA = 1;
    hit.crossingLengthA = 0;
    if (hit.secondReflection.forwardPdf >= 1e-6) {
        hit.crossingWeightA =
            layerPathLength(length, slab, true, float(hit.secondReflection.direction.z));
        hit.crossingLengthA = length;
    }
    hit.crossingWeightB = 1;
    hit.crossingLengthB = hit.crossingLengthA;
    if (hit.eventReflection.forwardPdf >= 1e-6) {
        hit.crossingWeightB =
            layerPathLength(length, slab, true, float(hit.eventReflection.direction.z));
        hit.crossingLengthB = length;
    }
    return true;
}

void MaterialLayer::sampleTwoInterfaces(BsdfSampleOld& list, ShadingState& state) const {
    list.count = 0;
    if (!state.spectral || !list.sampler) return;
    RandomManager& sampler = *list.sampler;
    const LayerHitState& hit = hitStateOf(state);
    const SlabAtHit& slab = hit.slab;
    const bool inert = slab.layerSkipped && mediumMode == MediumMode::Inherit;
    const bool absorb = hasAbsorption && !inert, scatter = hasScattering && !inert;
    const Sides sides = sidesOf(state);
    const double P = hit.coatProbability;
    Sample& out = list.entry;
    Spectrum value, weight;
    const auto finish = [&](double forward, double reverse, const double3& direction,
                            const InterfaceRecord* link, float smoothness, uint16 lobe) {
        if (!(forward >= 1e-6) || !(reverse >= 1e-6) || !std::isfinite(forward + reverse)) return;
        if (!allFinite(value) || !allFinite(weight)) return;
        out.forwardPdf = forward;
        out.reversePdf = reverse;
        std::copy(std::begin(value), std::end(value), out.value);
        std::copy(std::begin(weight), std::end(weight), out.weight);
        out.direction = direction;
        out.continuation = link;
        out.smoothness = smoothness;
        out.lobe = lobe;
        out.state = &state;
        list.count = 1;
    };
    const auto take = [&](const Sample& s, double share) {
        for (int j = 0; j < 8; ++j) {
            value[j] = float(value[j] * s.value[j] / share);
            weight[j] = float(weight[j] * s.weight[j] / share);
        }
    };
    const auto times = [&](const Spectrum& s) {
        timesSpectrum(value, s);
        timesSpectrum(weight, s);
    };

    // 1. The first interface.
    std::fill(std::begin(value), std::end(value), 1.0f);
    std::fill(std::begin(weight), std::end(weight), 1.0f);
    if (hit.coatChosen) {
        const Sample& reflected = hit.firstReflection;
        if (!(reflected.forwardPdf >= 1e-6) || !(P > 0)) return;
        take(reflected, P);
        return finish(reflected.forwardPdf, reflected.reversePdf, reflected.direction, nullptr,
                      hit.firstSmoothness, reflected.lobe);
    }
    const Sample& entry = hit.firstRefraction;
    const double t = 1 - P;
    if (!(entry.forwardPdf >= 1e-6) || t < 1e-6) return;
    take(entry, t);
    double choice = t;
    float smoothness = hit.firstSmoothness;
    const bool straightIn = entry.smoothness == -1;
    const double eta = planeRatio(*sides.firstRecord, straightIn);
    const double3 inner = entry.direction * -1.0;
    const float scattered = MaterialStd::scatteringSmoothness(slab.anisotropy);

    // 5. Out through the first interface's plane from `up` in the slab.
    const auto leave = [&](const double3& up, double forward, double reverse, float smooth) {
        double3 outward;
        double jacobian;
        if (!leavePlane(outward, jacobian, up, eta)) return;
        if (!firstInterfaceAbsent(state, sides.fromOutside)) {
            Spectrum F;
            interfaceFresnel(F, *sides.first, *sides.firstRecord, float(up.z), !straightIn);
            for (float& f : F) f = 1 - f;
            times(F);
        }
        finish(forward * jacobian, reverse * jacobian, outward,
               reinterpret_cast<const InterfaceRecord*>(sides.firstRecord->lobe.etaView), smooth,
               255);
    };

    // 2. Down through the slab.
    bool event = false;
    if (absorb && hit.eventUniform >= hit.crossingWeight) {
        const double K = hit.crossingWeight;
        if (!(K < 1)) return;
        choice *= 1 - K;
        smoothness = combineFactors(smoothness, scattered);
        if ((hit.eventUniform - K) / (1 - K) < hit.eventSplit) {
            const double3 up = wide(hit.eventDirectionB) * -1.0;
            Spectrum slabWeights;
            mediumWeight(slabWeights, slab.absorption, slab.scatteringColour, inner.z, up.z);
            times(slabWeights);
            const double pdf = choice * hit.eventPdfB;
            return leave(up, pdf, pdf, smoothness);
        }
        times(hit.eventSlab);
        choice *= 1 - double(hit.eventSplit);
        event = true;
    } else if (absorb) {
        times(hit.layerTransmittance);
        choice *= hit.crossingWeight;
    }

    // 3. The second interface.
    const bool reflects = event ? hit.eventChosen : hit.lowerChosen;
    const double Q = event ? hit.eventProbability : hit.lowerProbability;
    const Sample& at = event ? (reflects ? hit.eventReflection : hit.eventRefraction)
                             : (reflects ? hit.secondReflection : hit.secondRefraction);
    const double q = reflects ? Q : 1 - Q;
    if (!(at.forwardPdf >= 1e-6) || !(q >= 1e-6)) return;
    take(at, q);
    if (!reflects) {
        // Out through the far side; a straight crossing after the event leaves along the
        // phase's direction, whose density it keeps.
        if (event && at.smoothness == -1) {
            const double pdf = choice * q * hit.eventPdfA / (1 - double(hit.eventSplit));
            return finish(pdf, pdf, at.direction, at.continuation, smoothness, at.lobe);
        }
        const bool delta = straightIn && at.smoothness == -1;
        return finish(choice * at.forwardPdf, choice * at.reversePdf, at.direction, at.continuation,
                      delta ? -1.0f : combineFactors(smoothness, hit.secondSmoothness), at.lobe);
    }
    smoothness = combineFactors(smoothness, at.smoothness);

    // 4. Up through the slab.
    double3 up = at.direction;
    double forward = choice * at.forwardPdf, reverse = choice * at.reversePdf;
    if (scatter) {
        const double C = event ? hit.crossingWeightB : hit.crossingWeightA;
        const double length = event ? hit.crossingLengthB : hit.crossingLengthA;
        if (sampler.sample1D() >= C) {
            const double3 from = at.direction;
            const double pdf =
                SchlickPhase::sampleDouble(up, from, slab.anisotropy, sampler.sample2D());
            if (!(pdf >= 1e-6) || !(up.z >= 1e-6)) return;
            Spectrum slabWeights;
            mediumWeight(slabWeights, slab.absorption, slab.scatteringColour, from.z, up.z);
            times(slabWeights);
            forward = reverse = choice * q * (1 - C) * pdf;
            smoothness = combineFactors(smoothness, scattered);
        } else {
            Spectrum passed;
            slabAttenuation(passed, slab, length);
            times(passed);
            forward *= C;
            reverse *= C;
        }
    } else if (absorb) {
        Spectrum passed;
        slabAttenuation(passed, slab,
                        std::min(double(slab.thickness) / up.z, double(slab.thicknessPath)));
        times(passed);
    }
    leave(up, forward, reverse, smoothness);
}

void MaterialLayer::evalReflectTwoInterfaces(MaterialEvaluateOld& list, const double3& wi,
                                             ShadingState& state) const {
    if (!state.spectral || !(wi.z >= 1e-6)) return;
    const LayerHitState& hit = hitStateOf(state);
    const SlabAtHit& slab = hit.slab;
    const Sides sides = sidesOf(state);
    const double3 view = wide(state.woLocal);
    const bool absent = firstInterfaceAbsent(state, sides.fromOutside);
    const double P = hit.coatProbability;

    // The first interface's own reflection; a smooth one's mirror is the sampling's.
    if (maxRoughness(*sides.firstRecord) > 0.005f && !absent) {
        BsdfValuePair coat;
        sides.first->evaluatePair(coat, wi, view, *sides.firstRecord, float(P));
        appendLayerEntry(list, state, coat.pdf[0], coat.pdf[1], coat.value[0], coat.value[1],
                         hit.firstSmoothness);
    }
    const Sample& entry = hit.firstRefraction;
    const double t = 1 - P;
    if (t < 1e-6 || !(entry.forwardPdf >= 1e-6)) return;
    const bool straightIn = entry.smoothness == -1;
    double3 light;
    double jacobian;
    if (!enterPlane(light, jacobian, wi, planeRatio(*sides.firstRecord, straightIn))) return;

    const bool inert = slab.layerSkipped && mediumMode == MediumMode::Inherit;
    const bool absorb = hasAbsorption && !inert, scatter = hasScattering && !inert;
    // What every path through the slab shares: in through the pre-drawn refraction, out through
    // the plane.
    Spectrum inValue, inWeight, exitT;
    std::fill(std::begin(exitT), std::end(exitT), 1.0f);
    if (!absent) {
        interfaceFresnel(exitT, *sides.first, *sides.firstRecord, float(light.z), !straightIn);
        for (float& f : exitT) f = 1 - f;
    }
    scaled(inValue, entry.value, 1 / t);
    scaled(inWeight, entry.weight, 1 / t);
    timesSpectrum(inValue, exitT);
    timesSpectrum(inWeight, exitT);
    const double3 inner = entry.direction * -1.0;
    const double K = hit.crossingWeight;
    float lengthUp = 0;
    const double CL = layerPathLength(lengthUp, slab, scatter, float(light.z));
    Spectrum upT;
    slabAttenuation(upT, slab, absorb ? lengthUp : 0);
    const float scattered = MaterialStd::scatteringSmoothness(slab.anisotropy);
    const float throughSmoothness = std::min(hit.firstSmoothness, hit.secondSmoothness);

    // The second interface's reflection into the light's direction, from `from` in the slab.
    const auto reflectAt = [&](const double3& from, const Spectrum& carried, double share,
                               float smooth) {
        BsdfValuePair pair;
        if (!sides.second->evaluateReflectionPair(pair, light, from, *sides.secondRecord)) return;
        Spectrum value, weight;
        for (int j = 0; j < 8; ++j) {
            value[j] = inValue[j] * carried[j] * upT[j] * pair.value[0][j];
            weight[j] = inWeight[j] * carried[j] * upT[j] * pair.value[1][j];
        }
        const double s = share * CL * jacobian;
        appendLayerEntry(list, state, s * pair.pdf[0], s * pair.pdf[1], value, weight, smooth);
    };
    // A scattering toward the light's direction from `from` in the slab.
    const auto scatterFrom = [&](const double3& axis, const double3& from, const Spectrum& carried,
                                 double share, float smooth) {
        Spectrum slabWeights, value, weight;
        mediumWeight(slabWeights, slab.absorption, slab.scatteringColour, from.z, light.z);
        for (int j = 0; j < 8; ++j) {
            value[j] = inValue[j] * carried[j] * slabWeights[j];
            weight[j] = inWeight[j] * carried[j] * slabWeights[j];
        }
        const double pdf = share * SchlickPhase::eval(axis, light, slab.anisotropy) * jacobian;
        appendLayerEntry(list, state, pdf, pdf, value, weight, smooth);
    };

    Spectrum crossed;
    std::copy(std::begin(hit.layerTransmittance), std::end(hit.layerTransmittance), crossed);
    if (!absorb) std::fill(std::begin(crossed), std::end(crossed), 1.0f);
    if (K > 1e-6 && CL > 1e-6) reflectAt(inner, crossed, t * K, throughSmoothness);
    if (!scatter) return;
    const float scatteredThrough = std::min(throughSmoothness, scattered);
    if (1 - K > 1e-6) {
        Spectrum none;
        std::fill(std::begin(none), std::end(none), 1.0f);
        // Back up at the entry's event: the phase about the entry direction toward -light.
        scatterFrom(inner * -1.0, inner, none, t * (1 - K), scattered);
        const double down = t * (1 - K) * (1 - double(hit.eventSplit));
        if (CL > 1e-6) reflectAt(hit.eventDirection, hit.eventSlab, down, scatteredThrough);
        const Sample& bounced = hit.eventReflection;
        const double Q = hit.eventProbability, C = hit.crossingWeightB;
        if (bounced.forwardPdf >= 1e-6 && Q >= 1e-6 && 1 - C > 1e-6) {
            Spectrum carried;
            for (int j = 0; j < 8; ++j) carried[j] = float(hit.eventSlab[j] * bounced.value[j] / Q);
            scatterFrom(bounced.direction, bounced.direction, carried, down * Q * (1 - C),
                        std::min(bounced.smoothness, scattered));
        }
    }
    const Sample& bounced = hit.secondReflection;
    const double Q = hit.lowerProbability, C = hit.crossingWeightA;
    if (K > 1e-6 && bounced.forwardPdf >= 1e-6 && Q >= 1e-6 && 1 - C > 1e-6) {
        Spectrum carried;
        for (int j = 0; j < 8; ++j) carried[j] = float(crossed[j] * bounced.value[j] / Q);
        scatterFrom(bounced.direction, bounced.direction, carried, t * K * Q * (1 - C),
                    std::min(bounced.smoothness, scattered));
    }
}

void MaterialLayer::evalTransmitTwoInterfaces(MaterialEvaluateOld& list, const double3& wi,
                                              ShadingState& state) const {
    if (!state.spectral || !(wi.z <= -1e-6)) return;
    // A dielectric with a stored index leaves its far side to the sampling.
    if (layering() == Layering::Dielectric && substrateBsdf.ior != 0) return;
    const LayerHitState& hit = hitStateOf(state);
    const SlabAtHit& slab = hit.slab;
    const bool inert = slab.layerSkipped && mediumMode == MediumMode::Inherit;
    const Sample& entry = hit.firstRefraction;
    const double t = 1 - double(hit.coatProbability), K = hit.crossingWeight;
    if (t < 1e-6 || !(entry.forwardPdf >= 1e-6)) return;
    const Sides sides = sidesOf(state);
    const double3 inner = entry.direction * -1.0;
    // Crossed without scattering and refracted by the back into wi.
    BsdfValuePair through;
    if (K > 1e-6) {
        sides.second->evaluatePair(through, wi, inner, *sides.secondRecord);
        const bool absorb = hasAbsorption && !inert;
        Spectrum value, weight;
        for (int j = 0; j < 8; ++j) {
            const double crossed = (absorb ? hit.layerTransmittance[j] : 1.0) / t;
            value[j] = float(entry.value[j] * crossed * through.value[0][j]);
            weight[j] = float(entry.weight[j] * crossed * through.value[1][j]);
        }
        appendLayerEntry(list, state, t * K * through.pdf[0], t * K * through.pdf[1], value, weight,
                         std::min(hit.firstSmoothness, hit.secondSmoothness));
    }
    if (!hasScattering || inert || !(1 - K > 1e-6)) return;
    const double share = t * (1 - K) * (1 - double(hit.eventSplit));
    if (hit.eventRefraction.forwardPdf >= 1e-6 && hit.eventRefraction.smoothness != -1) {
        // A back that refracts: from the event's direction into wi.
        BsdfValuePair refracted;
        sides.second->evaluatePair(refracted, wi, hit.eventDirection, *sides.secondRecord);
        Spectrum value, weight;
        for (int j = 0; j < 8; ++j) {
            value[j] = float(entry.value[j] / t * hit.eventSlab[j] * refracted.value[0][j]);
            weight[j] = float(entry.weight[j] / t * hit.eventSlab[j] * refracted.value[1][j]);
        }
        appendLayerEntry(list, state, share * refracted.pdf[0], share * refracted.pdf[1], value,
                         weight, MaterialStd::scatteringSmoothness(slab.anisotropy));
        return;
    }
    // A back that crosses straight: scattered down along -wi at the entry's event, out with the
    // back's reflectance at a normal drawn for that direction.
    const double3 down = wi * -1.0;
    const AnisotropyFrame<double> frame(sides.secondRecord->lobe.rotation);
    double3 m;
    uint32 attempts = 0;
    const double c = sides.second->sampleNormalPairFrom(m, attempts, hit.lightBlock.pairs,
                                                        frame.into(down), *sides.secondRecord);
    if (!(c >= 1e-6)) return;
    Spectrum F;
    if (slab.layerSkipped && layering() == Layering::Sheet)
        std::fill(std::begin(F), std::end(F), 0.0f);
    else
        interfaceFresnel(F, *sides.second, *sides.secondRecord, float(c), false);
    const double leaves = 1 - double(clampedChoiceProbability(meanOf8(F)));
    if (!(leaves >= 1e-6)) return;
    Spectrum slabWeights, value, weight;
    mediumWeight(slabWeights, slab.absorption, slab.scatteringColour, inner.z, down.z);
    for (int j = 0; j < 8; ++j) {
        const double passed = (1 - F[j]) / leaves / t * slabWeights[j];
        value[j] = float(entry.value[j] * passed);
        weight[j] = float(entry.weight[j] * passed);
    }
    const double pdf = t * (1 - K) * leaves * SchlickPhase::eval(inner, down, slab.anisotropy);
    appendLayerEntry(list, state, pdf, pdf, value, weight,
                     MaterialStd::scatteringSmoothness(slab.anisotropy));
}

}  // namespace qm::vessa
