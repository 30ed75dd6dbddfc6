// The one continuation of a hit with two interfaces, factor by factor in the order set out
// beside the set-up (material_layer_two_interfaces.cpp): the first interface, the slab down, the
// second interface, the slab up, out through the first interface's plane.
#include <algorithm>
#include <cmath>

#include "core/materials/anisotropy_frame.h"
#include "core/materials/layer_interfaces.h"
#include "core/materials/material_layer.h"
#include "core/materials/material_std.h"
#include "core/materials/optics/medium_attenuation.h"
#include "core/materials/optics/path_smoothness.h"
#include "core/materials/optics/schlick_phase.h"
#include "core/sampling/random_manager.h"

namespace qm::vessa {

namespace {

using Spectrum = float[8];
using Sample = BsdfSampleOld::Entry;

}  // namespace

// Follows the decisions stored in the hit and writes at most one entry. The sampler is used only
// for a slab that scatters, on the way up; the other choices were drawn at set-up. Returning early
// leaves the count at 0, which means that the path ends here.
void MaterialLayer::sampleTwoInterfaces(BsdfSampleOld& list, ShadingState& state) const {
    list.count = 0;
    if (!state.spectral || !list.sampler) return;
    RandomManager& sampler = *list.sampler;
    const LayerHitState& hit = hitStateOf(state);
    const SlabAtHit& slab = hit.slab;
    const bool absorb = absorbsAt(slab), scatter = scattersAt(slab);
    const Sides sides = sidesOf(state);
    const double P = hit.coatProbability;
    Sample& out = list.entry;
    Spectrum value, weight;
    const auto finish = [&](double forward, double reverse, const double3& direction,
                            const InterfaceRecord* link, float smoothness, uint16 lobe) {
        // The one place that fills the entry. A density that is tiny, infinite or not a number
        // drops the path, as does any such number in the spectra, so callers never receive a
        // half-written entry with a count of 1.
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
    // Applies one interface's spectra and divides by the chance of having chosen it: 0.3 taken
    // with a share of 0.75 multiplies by 0.4.
    const auto take = [&](const Sample& s, double share) {
        for (int j = 0; j < 8; ++j) {
            value[j] = float(value[j] * s.value[j] / share);
            weight[j] = float(weight[j] * s.weight[j] / share);
        }
    };
    const auto times = [&](const Spectrum& s) {
        multiplySpectrum(value, s);
        multiplySpectrum(weight, s);
    };

    // 1. The first interface.
    std::fill(std::begin(value), std::end(value), 1.0f);
    std::fill(std::begin(weight), std::end(weight), 1.0f);
    // A path reflected by the first interface never sees the slab, so it finishes at once, with
    // its stored densities and without the jacobian.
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
    // `choice` gathers the chances of the decisions taken so far. It is kept apart from the
    // spectra, which are divided by interface choices only in `take`.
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
        // The counterpart of enterPlane in the evaluation: if `up` has no direction outside, the
        // path ends without an entry.
        if (!leavePlane(outward, jacobian, up, eta)) return;
        if (!firstInterfaceAbsent(state, sides.fromOutside)) {
            Spectrum F;
            interfaceFresnel(F, *sides.first, *sides.firstRecord, float(up.z), !straightIn);
            for (float& f : F) f = 1 - f;
            times(F);
        }
        // The jacobian moves both densities from slab directions to outside directions, as the
        // evaluation does.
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
        // One uniform serves two decisions: the part above K is stretched back over the unit
        // range. With K = 0.6 and a uniform of 0.9 this gives 0.3 / 0.4 = 0.75, so a split of 0.5
        // sends the path down.
        if ((hit.eventUniform - K) / (1 - K) < hit.eventSplit) {
            const double3 up = wide(hit.eventDirectionB) * -1.0;
            Spectrum slabWeights;
            mediumWeight(slabWeights, slab.absorption, slab.scatteringColour, inner.z, up.z);
            times(slabWeights);
            // The split is not multiplied in, matching the share t * (1 - K) that the evaluation
            // uses for this path.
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
            // `choice` already holds 1 - eventSplit, and the division removes it: t = 0.8, K = 0.5
            // and a split of 0.25 make it 0.3, and 0.3 / 0.75 restores 0.4.
            const double pdf = choice * q * hit.eventPdfA / (1 - double(hit.eventSplit));
            return finish(pdf, pdf, at.direction, at.continuation, smoothness, at.lobe);
        }
        // Only a path that went straight through both interfaces keeps the -1 mark. A scattered
        // one with a straight back has already returned above.
        const bool delta = straightIn && at.smoothness == -1;
        return finish(choice * at.forwardPdf, choice * at.reversePdf, at.direction, at.continuation,
                      delta ? -1.0f : combineFactors(smoothness, hit.secondSmoothness), at.lobe);
    }
    smoothness = combineFactors(smoothness, at.smoothness);

    // 4. Up through the slab.
    double3 up = at.direction;
    // q is left out while the bounce's stored densities are in use; it comes in below when a
    // scattering replaces them with the phase's.
    double forward = choice * at.forwardPdf, reverse = choice * at.reversePdf;
    if (scatter) {
        const double C = event ? hit.crossingWeightB : hit.crossingWeightA;
        const double length = event ? hit.crossingLengthB : hit.crossingLengthA;
        // C is the chance of getting up undisturbed. The second draw happens only if the path
        // scatters, so the number of draws depends on this outcome.
        if (sampler.sample1D() >= C) {
            const double3 from = at.direction;
            const double pdf =
                SchlickPhase::sampleDouble(up, from, slab.anisotropy, sampler.sample2D());
            // A direction scattered back down ends the path; no further bounce is followed.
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
        // Without scattering there is no choice to make, so only the spectra change. The length is
        // capped: thickness 2 at up.z = 0.5 is 4, but a thicknessPath of 3 limits it to 3.
        slabAttenuation(passed, slab,
                        std::min(double(slab.thickness) / up.z, double(slab.thicknessPath)));
        times(passed);
    }
    leave(up, forward, reverse, smoothness);
}

}  // namespace qm::vessa
