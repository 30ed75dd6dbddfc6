// A layered hit over a random walk: from outside, the coat reflects or lets the path in, the slab
// may scatter it back out once, and what reaches the substrate enters the walk's medium, whose
// walk the solver runs; from inside, the path leaves the medium by the walk's exit lobe. The
// evaluation offers the coat's reflection from outside and the exit lobe from inside.
#include <algorithm>
#include <cmath>

#include "core/materials/anisotropy_frame.h"
#include "core/materials/material_layer.h"
#include "core/materials/material_std.h"
#include "core/materials/optics/medium_attenuation.h"
#include "core/materials/optics/microfacet_terms.h"
#include "core/materials/optics/path_smoothness.h"
#include "core/materials/optics/schlick_phase.h"
#include "core/sampling/random_manager.h"

namespace qm::vessa {

// Makes the random decisions of a hit once and stores them in the layer hit state, which
// sampleSubsurface and evalReflectSubsurface read afterwards, so it has to run before them. A null
// spectral pointer marks a hit already given up and is left alone; a path without a sampler, or a
// failed draw, invalidates the hit.
void MaterialLayer::setupSubsurface(BsdfSampleOld& path, ShadingState& state) const {
    if (!state.spectral) return;
    if (!path.sampler) return invalidateHit(state);
    RandomManager& sampler = *path.sampler;
    LayerHitState& hit = hitStateOf(state);
    const BsdfRecord& upper = upperRecordOf(state);
    const double3 view = wide(state.woLocal);
    const AnisotropyFrame<double> frame(upper.lobe.rotation);
    hit.firstSmoothness = hit.secondSmoothness = 1;
    hit.eventFlag = 0;
    hit.firstRefraction.forwardPdf = hit.firstRefraction.reversePdf = 0;
    // This branch is the whole set-up from inside: it takes one pair from the sampler, and neither
    // the coat's normal nor its choice is drawn.
    if (!(state.flags & ShadingState::kNoInsideRecord)) {
        // Leaving the walk's medium: its exit lobe, drawn once.
        hit.viewRotated = view;
        const BssdfRecord& lower = *static_cast<const BssdfRecord*>(lowerRecordOf(state));
        if (!bssdf.sampleEntryPair(hit.firstRefraction, lower, sampler.sample2D(),
                                   path.frontViewOnly))
            return invalidateHit(state);
        hit.firstRefraction.state = &state;
        // The exit direction is reversed before it is turned into the coat's anisotropy frame,
        // while from outside layerDirection is the unrotated view.
        hit.layerDirection = frame.into(hit.firstRefraction.direction * -1.0);
        return;
    }
    hit.viewRotated = frame.into(view);
    drawRandomBlock(hit.firstBlock, sampler);
    uint32 attempts = 0;
    const double c1 = layerBsdf.sampleNormalPairFrom(hit.firstNormal, attempts,
                                                     hit.firstBlock.pairs, hit.viewRotated, upper);
    // Written as a negated comparison so that a NaN cosine is refused along with one that is zero,
    // negative or tiny.
    if (!(c1 >= 1e-6)) return invalidateHit(state);
    // With no coat at this hit, zero Fresnel and zero probability make the later division by 1 - P
    // leave the path's weight at exactly 1. No number is drawn for the choice here, so the
    // sequence is one shorter.
    if (hit.slab.layerSkipped) {
        std::fill(std::begin(hit.coatFresnel), std::end(hit.coatFresnel), 0.0f);
        hit.coatProbability = 0;
        hit.coatChosen = false;
    } else {
        scalarFresnel(hit.coatFresnel, upper, layerBsdf.ior, float(c1));
        hit.coatProbability = lobeProbability(spectrumMean(hit.coatFresnel));
        hit.coatChosen = hit.coatProbability > sampler.sample1D();
    }
    hit.layerDirection = view;
    // Drawn last, and decided by the material's flag rather than by the slab at this hit.
    if (hasScattering) drawRandomBlock(hit.lightBlock, sampler);
}

// Turns the stored decisions into at most one sample. The count starts at 0 and only keep raises
// it, so every early return means no sample.
void MaterialLayer::sampleSubsurface(BsdfSampleOld& list, ShadingState& state) const {
    using Sample = BsdfSampleOld::Entry;
    list.count = 0;
    if (!state.spectral || !list.sampler) return;
    RandomManager& sampler = *list.sampler;
    const LayerHitState& hit = hitStateOf(state);
    const SlabAtHit& slab = hit.slab;
    Sample& out = list.entry;
    // The last gate for each outcome. It refuses a forward pdf below 1e-6 or NaN, and anything not
    // finite; adding the two pdfs tests both at once, since one infinity or NaN spoils the sum. A
    // reverse pdf of zero passes.
    const auto keep = [&](const Sample& s) {
        if (!(s.forwardPdf >= 1e-6) || !std::isfinite(s.forwardPdf + s.reversePdf) ||
            !allFinite(s.value) || !allFinite(s.weight))
            return;
        out = s;
        out.state = &state;
        list.count = 1;
    };
    // From inside, the exit drawn during set-up is handed over as it is, so sampling takes no
    // further numbers.
    if (!(state.flags & ShadingState::kNoInsideRecord)) return keep(hit.firstRefraction);

    const BsdfRecord& upper = upperRecordOf(state);
    const double P = hit.coatProbability;
    BsdfDrawPair coat;
    layerBsdf.sampleWithFresnelPair(coat, hit.coatFresnel, hit.viewRotated, hit.firstNormal,
                                    float(sampler.sample1D()), upper, hit.coatProbability);
    if (!(coat.pdf[0] >= 1e-6)) return;
    Sample s;
    // No far index means the coat reflected the path: the medium stays the same, hence the null
    // continuation.
    if (!coat.farIor) {
        toLayerSample(s, coat, upper, state);
        s.continuation = nullptr;
        return keep(s);
    }
    // The chance of having entered the coat. Below 1e-6 the path is dropped, which also protects
    // the division that follows.
    const double t = 1 - P;
    if (t < 1e-6) return;
    float carried[8];
    // What the coat lets in, divided by the chance of going in. With a Fresnel value of 0.2 and P
    // = 0.25 this is 0.8 / 0.75, about 1.067; multiplied by the pdf factor t = 0.75 it gives 0.8
    // again.
    for (int j = 0; j < 8; ++j) carried[j] = float((1 - hit.coatFresnel[j]) / t);
    const bool absorb = absorbsAt(slab), scatter = scattersAt(slab);
    const double3 view = wide(state.woLocal);
    if (scatter) {
        // Crosses the slab, or scatters once: back out through the coat, or on down.
        const math::Vec2d pair = sampler.sample2D();
        // Both the pair and this number are drawn before the outcome is known, so crossing and
        // scattering use up the same amount of the sequence.
        const double u = sampler.sample1D();
        float length = 0;
        const double w = layerPathLength(length, slab, true, float(view.z));
        float spectra[8];
        // w is the chance of crossing without an event, so the scattering branch below scales its
        // phase pdf by 1 - w.
        if (u < w) {
            slabAttenuation(spectra, slab, length);
        } else {
            double3 scattered;
            const double pdf =
                SchlickPhase::sampleDouble(scattered, view, slab.anisotropy, pair) * (1 - w);
            mediumWeight(spectra, slab.absorption, slab.scatteringColour, view.z,
                         std::fabs(scattered.z));
            // Directions here point against the travel, as the view does, so a negative z is a
            // path heading back out: z = -0.4 becomes an upward direction with z = 0.4.
            if (scattered.z < 0) {
                const double3 up = scattered * -1.0;
                Sample exit;
                // If the coat gives no exit for this direction the sample is lost; the path is not
                // sent down instead.
                if (!coatExit(exit, list, up, state)) return;
                for (int j = 0; j < 8; ++j) s.value[j] = carried[j] * spectra[j] * exit.value[j];
                std::copy(std::begin(s.value), std::end(s.value), s.weight);
                // One density serves both ways: the chance of entering the coat times that of
                // scattering into this direction.
                s.forwardPdf = s.reversePdf = t * pdf;
                s.direction = up;
                s.continuation = exit.continuation;
                s.smoothness =
                    combineFactors(-1, MaterialStd::scatteringSmoothness(slab.anisotropy));
                s.lobe = 255;
                return keep(s);
            }
        }
        // Reached by a clean crossing and by a downward scatter alike. Only the spectrum goes on;
        // the scattered direction is not passed to the entry lobe.
        for (int j = 0; j < 8; ++j) carried[j] *= spectra[j];
    } else if (absorb) {
        float passed[8];
        // The slanted way through the slab, capped by thicknessPath: thickness 0.5 at view.z = 0.8
        // gives 0.625, and the cap keeps a grazing view from making it grow without bound.
        slabAttenuation(passed, slab,
                        std::min(double(slab.thickness) / view.z, double(slab.thicknessPath)));
        for (int j = 0; j < 8; ++j) carried[j] *= passed[j];
    }
    // Into the walk's medium by its entry lobe, from the path's two numbers.
    const BssdfRecord& lower = *static_cast<const BssdfRecord*>(lowerRecordOf(state));
    if (!bssdf.sampleEntryPair(s, lower, math::Vec2d(list.random[0], list.random[1]), false))
        return;
    // The entry lobe knows nothing of the coat, so both pdfs take the chance t of getting through
    // it, matching the 1 / t already in carried.
    s.forwardPdf *= t;
    s.reversePdf *= t;
    for (int j = 0; j < 8; ++j) {
        s.value[j] *= carried[j];
        s.weight[j] *= carried[j];
    }
    // Combining with 0 makes the entry matte however smooth the coat is.
    s.smoothness = combineFactors(hit.firstSmoothness, 0);
    keep(s);
}

// Adds the coat's own reflection for a light direction, only from outside. A skipped coat has
// none, and one with roughness up to 0.005 is treated as a mirror, which is left to sampling.
void MaterialLayer::evalReflectSubsurface(MaterialEvaluateOld& list, const double3& wi,
                                          ShadingState& state) const {
    const LayerHitState& hit = hitStateOf(state);
    const BsdfRecord& upper = upperRecordOf(state);
    if (!(state.flags & ShadingState::kNoInsideRecord) || hit.slab.layerSkipped ||
        !(maxRoughness(upper) > 0.005f))
        return;
    BsdfValuePair coat;
    layerBsdf.evaluatePair(coat, wi, wide(state.woLocal), upper, hit.coatProbability);
    // The entry's smoothness is the complement of the larger roughness, so 0.3 gives 0.7.
    appendLayerEntry(list, state, coat.pdf[0], coat.pdf[1], coat.value[0], coat.value[1],
                     1 - maxRoughness(upper));
}

// Adds the walk's exit lobe for a light direction, only from inside; from outside nothing is
// added, because what enters the medium comes from sampling alone. The final 0 marks the entry as
// matte.
void MaterialLayer::evalTransmitSubsurface(MaterialEvaluateOld& list, const double3& wi,
                                           ShadingState& state) const {
    if (state.flags & ShadingState::kNoInsideRecord) return;
    MaterialEvaluateOld::Entry exit;
    if (!bssdf.evaluatePair(exit, wi, wide(state.woLocal))) return;
    appendLayerEntry(list, state, exit.forwardPdf, exit.reversePdf, exit.value, exit.weight, 0);
}

}  // namespace qm::vessa
