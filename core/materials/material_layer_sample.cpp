// The one continuation of a layered hit: it follows the hit's pre-drawn decisions (the coat
// reflects, or the path enters, crosses or scatters once in the slab, meets the substrate and
// leaves through the coat again), its weights the product of the factors met on the way and its
// densities the product of the choices and lobes that drew it. Each path's weight x density is
// the value x density of the evaluation's entry for the same path, so that the solver can weigh
// the two; the few fresh numbers it needs follow those of the set-up.
#include <algorithm>
#include <cmath>

#include "core/materials/anisotropy_frame.h"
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

// The two spectra of a path so far: the forward one (value) and the reverse one (weight).
struct PathWeights {
    Spectrum value, weight;
    void times(const Spectrum& s) {
        multiplySpectrum(value, s);
        multiplySpectrum(weight, s);
    }
    void times(const Sample& s) {
        multiplySpectrum(value, s.value);
        multiplySpectrum(weight, s.weight);
    }
};

}  // namespace

bool MaterialLayer::coatExit(Sample& out, const BsdfSampleOld& list, const double3& up,
                             ShadingState& state) const {
    const LayerHitState& hit = hitStateOf(state);
    const BsdfRecord& upper = upperRecordOf(state);
    std::fill(std::begin(out.value), std::end(out.value), 1.0f);
    if (!hit.slab.layerSkipped && list.frontViewOnly) {
        Spectrum F;
        const float c = float(up.z);
        if (!(c >= 1e-6f)) return false;
        if (layerBsdf.transmits() && layerBsdf.ior > 0)
            scalarFresnel(F, upper, layerBsdf.ior, c);
        else
            layerBsdf.fresnelAt(F, c, upper, false);
        for (int j = 0; j < 8; ++j) out.value[j] = 1 - F[j];
    }
    std::copy(std::begin(out.value), std::end(out.value), out.weight);
    out.forwardPdf = out.reversePdf = 1;
    out.direction = up * -1.0;
    out.continuation = reinterpret_cast<const InterfaceRecord*>(upper.lobe.etaView);
    out.lobe = 255;
    out.smoothness = 1;
    out.state = &state;
    return true;
}

void MaterialLayer::sampleOld(BsdfSampleOld& list, ShadingState& state) const {
    if (!layered()) {
        if (m_substrateOnly) substrate.sampleOld(list, state);
        return;
    }
    list.count = 0;
    // Before its decisions a hit has nothing to follow.
    if (layerFlag || !state.spectral || !list.sampler || !hitStateOf(state).decided) return;
    switch (layering()) {
        case Layering::Opaque:
            return sampleOpaque(list, state);
        case Layering::Dielectric:
        case Layering::Sheet:
            return sampleTwoInterfaces(list, state);
        case Layering::Subsurface:
            return sampleSubsurface(list, state);
    }
}

void MaterialLayer::sampleOpaque(BsdfSampleOld& list, ShadingState& state) const {
    list.count = 0;
    if (!state.spectral || !list.sampler) return;
    RandomManager& sampler = *list.sampler;
    const LayerHitState& hit = hitStateOf(state);
    const SlabAtHit& slab = hit.slab;
    const bool absorb = absorbsAt(slab), scatter = scattersAt(slab);
    const BsdfRecord& upper = upperRecordOf(state);
    const double P = hit.coatProbability;

    // The coat: its reflection ends the path here.
    BsdfDrawPair coat;
    layerBsdf.sampleWithFresnelPair(coat, hit.coatFresnel, hit.viewRotated, hit.firstNormal,
                                    float(sampler.sample1D()), upper, hit.coatProbability);
    if (!(coat.pdf[0] >= 1e-6)) return;
    Sample& out = list.entry;
    if (!coat.farIor) {
        if (!std::isfinite(coat.pdf[0] + coat.pdf[1]) || !allFinite(coat.weight[0]) ||
            !allFinite(coat.weight[1]))
            return;
        out.forwardPdf = coat.pdf[0];
        out.reversePdf = coat.pdf[1];
        std::copy(std::begin(coat.weight[0]), std::end(coat.weight[0]), out.value);
        std::copy(std::begin(coat.weight[1]), std::end(coat.weight[1]), out.weight);
        out.direction = coat.direction;
        out.continuation = nullptr;
        out.smoothness = 1 - maxRoughness(upper);
        out.lobe = coat.lobe;
        out.state = &state;
        list.count = 1;
        return;
    }
    // Entering: the coat passes 1 - F at the hit's normal, over the chance of entering, as the
    // evaluation counts it (the refracted direction itself is not followed: the slab is thin).
    const double t = 1 - P;
    if (t < 1e-6) return;
    PathWeights path;
    for (int j = 0; j < 8; ++j) path.value[j] = float((1 - hit.coatFresnel[j]) / t);
    std::copy(std::begin(path.value), std::end(path.value), path.weight);
    const float scattered = MaterialStd::scatteringSmoothness(slab.anisotropy);
    const float C = scatter ? scattered : 0.0f;
    const double3 view = wide(state.woLocal);

    // Down through the slab.
    double D = 1;
    const bool entryScatters = absorb && hit.eventUniform >= hit.crossingWeight;
    if (entryScatters) {
        const double K = hit.crossingWeight;
        if (!(K < 1)) return;
        if ((hit.eventUniform - K) / (1 - K) < hit.eventSplit) {
            // Back toward the coat at the event.
            const double3 up = wide(hit.eventDirectionB) * -1.0;
            if (!(up.z >= 1e-6)) return;
            Spectrum slabWeights;
            mediumWeight(slabWeights, slab.absorption, slab.scatteringColour, view.z, up.z);
            path.times(slabWeights);
            Sample exit;
            if (!coatExit(exit, list, up, state)) return;
            path.times(exit);
            const double pdf = double(hit.eventPdfB) * (1 - K) * t;
            if (!(pdf >= 1e-6) || !std::isfinite(pdf) || !allFinite(path.value) ||
                !allFinite(path.weight))
                return;
            out.forwardPdf = out.reversePdf = pdf;
            std::copy(std::begin(path.value), std::end(path.value), out.value);
            std::copy(std::begin(path.weight), std::end(path.weight), out.weight);
            out.direction = exit.direction * -1.0;
            out.continuation = exit.continuation;
            out.smoothness = C;
            out.lobe = 255;
            out.state = &state;
            list.count = 1;
            return;
        }
        path.times(hit.eventWeight);
        D = (1 - K) * (1 - double(hit.eventSplit));
        if (!(hit.eventDirectionA.z >= 1e-6f)) return;
    } else if (absorb) {
        path.times(hit.layerTransmittance);
        D = hit.crossingWeight;
    }

    // At the substrate: its pre-drawn reflection from where the path arrives.
    const Sample& below = entryScatters ? hit.eventReflection : hit.secondReflection;
    if (!(below.forwardPdf >= 1e-6)) return;
    path.times(below);
    float smoothness = combineFactors(-1, below.smoothness);
    const double3 reflected = below.direction;

    // Up through the slab.
    double3 up = reflected;
    double G = 1;
    bool upScatters = false;
    if (scatter) {
        const double crossing = entryScatters ? hit.crossingWeightB : hit.crossingWeightA;
        const double length = entryScatters ? hit.crossingLengthB : hit.crossingLengthA;
        if (sampler.sample1D() >= crossing) {
            const double pdf =
                SchlickPhase::sampleDouble(up, reflected, slab.anisotropy, sampler.sample2D());
            if (!(pdf >= 1e-6)) return;
            Spectrum slabWeights;
            mediumWeight(slabWeights, slab.absorption, slab.scatteringColour, reflected.z, up.z);
            path.times(slabWeights);
            G = (1 - crossing) * pdf;
            smoothness = combineFactors(smoothness, C);
            upScatters = true;
        } else {
            Spectrum passed;
            slabAttenuation(passed, slab, length);
            path.times(passed);
            G = crossing;
        }
    } else if (absorb) {
        Spectrum passed;
        slabAttenuation(passed, slab,
                        std::min(double(slab.thickness) / reflected.z, double(slab.thicknessPath)));
        path.times(passed);
    }
    // Over an opaque substrate nothing continues below the surface.
    if (!(up.z >= 1e-6)) return;
    Sample exit;
    if (!coatExit(exit, list, up, state)) return;
    path.times(exit);

    const double share = D * t * G;
    out.forwardPdf = upScatters ? share : below.forwardPdf * share;
    out.reversePdf = upScatters ? share : below.reversePdf * share;
    if (!(out.forwardPdf >= 1e-6) || !(out.reversePdf >= 1e-6) ||
        !std::isfinite(out.forwardPdf + out.reversePdf) || !allFinite(path.value) ||
        !allFinite(path.weight))
        return;
    std::copy(std::begin(path.value), std::end(path.value), out.value);
    std::copy(std::begin(path.weight), std::end(path.weight), out.weight);
    out.direction = exit.direction * -1.0;
    out.continuation = exit.continuation;
    out.smoothness = smoothness;
    out.lobe = 255;
    out.state = &state;
    list.count = 1;
}

}  // namespace qm::vessa
