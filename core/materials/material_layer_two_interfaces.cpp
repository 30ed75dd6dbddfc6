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
#include "core/materials/layer_interfaces.h"
#include "core/materials/material_layer.h"
#include "core/materials/material_std.h"
#include "core/materials/optics/medium_attenuation.h"
#include "core/materials/optics/microfacet_terms.h"
#include "core/materials/optics/path_smoothness.h"
#include "core/materials/optics/schlick_phase.h"
#include "core/sampling/random_manager.h"

namespace qm::vessa {

namespace {

using Sample = BsdfSampleOld::Entry;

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
    const bool absorb = absorbsAt(slab), scatter = scattersAt(slab);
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
    hit.coatProbability = lobeProbability(spectrumMean(hit.coatFresnel));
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
    hit.lowerProbability = lobeProbability(spectrumMean(hit.lowerFresnel));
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
    const SchlickSplitSample split = drawEventSplit(hit, direction, pair);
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
        hit.eventProbability = lobeProbability(spectrumMean(hit.eventFresnel));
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

}  // namespace qm::vessa
