// The per-hit decisions of a layered hit: every random choice a path through the layer makes is
// drawn here once, in a fixed order that is part of the path's sample sequence, so that the
// evaluation and the sampling of the hit follow the same path through the layer.
#include <algorithm>
#include <cmath>

#include "core/materials/anisotropy_frame.h"
#include "core/materials/material_layer.h"
#include "core/materials/optics/medium_attenuation.h"
#include "core/materials/optics/microfacet_terms.h"
#include "core/materials/optics/schlick_phase.h"
#include "core/sampling/random_manager.h"

namespace qm::vessa {

// Must run before evaluateOld and sampleOld, which both give up on a layered hit whose decided
// flag is down. The flag is raised before the set-up, and a set-up that fails afterwards passes
// the hit to invalidateHit. The value argument matters only to a bare substrate.
void MaterialLayer::scatterInteriorOld(BsdfSampleOld& path, ShadingState& state,
                                       double value) const {
    if (!layered()) {
        if (m_substrateOnly) substrate.scatterInteriorOld(path, state, value);
        return;
    }
    if (!state.spectral) return;
    hitStateOf(state).decided = true;
    switch (layering()) {
        case Layering::Opaque:
            return setupOpaque(path, state);
        case Layering::Dielectric:
        case Layering::Sheet:
            return setupTwoInterfaces(path, state);
        case Layering::Subsurface:
            return setupSubsurface(path, state);
    }
}

// Draws in this order: the coat's block, the coat choice, the substrate's and the light's blocks,
// the substrate's reflection, then the slab's numbers. Moving, adding or dropping a draw shifts
// all later numbers of the sequence.
void MaterialLayer::setupOpaque(BsdfSampleOld& path, ShadingState& state) const {
    if (!state.spectral) return;
    if (!path.sampler) return invalidateHit(state);
    RandomManager& sampler = *path.sampler;
    LayerHitState& hit = hitStateOf(state);
    const SlabAtHit& slab = hit.slab;
    // An absent layer whose medium follows the coat's opacity is absent altogether.
    const bool absorb = absorbsAt(slab), scatter = scattersAt(slab);
    const BsdfRecord& upper = upperRecordOf(state);
    const double3 view = wide(state.woLocal);
    hit.viewRotated = AnisotropyFrame<double>(upper.lobe.rotation).into(view);
    hit.firstSmoothness = hit.secondSmoothness = 1;
    hit.eventFlag = 0;

    drawRandomBlock(hit.firstBlock, sampler);
    uint32 attempts = 0;
    const double c1 = layerBsdf.sampleNormalPairFrom(hit.firstNormal, attempts,
                                                     hit.firstBlock.pairs, hit.viewRotated, upper);
    if (!(c1 >= 1e-6)) return invalidateHit(state);
    // A zero Fresnel term lets the whole path through a skipped layer and gives the coat no share
    // in the probability worked out at the end.
    if (slab.layerSkipped)
        std::fill(std::begin(hit.coatFresnel), std::end(hit.coatFresnel), 0.0f);
    else
        scalarFresnel(hit.coatFresnel, upper, layerBsdf.ior, float(c1));
    // Used only in the last line, but drawn here because its place in the sequence is fixed.
    const double u = sampler.randomDouble();

    // The substrate's blocks: its own normal is pre-drawn with the path's two numbers unless
    // the slab scatters (then the event needs them as a sequence pair).
    const auto drawLowerBlocks = [&] {
        if (scatter)
            drawRandomBlock(hit.lowerBlock, sampler);
        else
            fillRandomBlock(hit.lowerBlock, float2(float(path.random[0]), float(path.random[1])),
                            sampler);
        // Nothing in this set-up reads lightBlock; evalReflectOpaque takes the coat's normal on
        // the light's side from it.
        drawRandomBlock(hit.lightBlock, sampler);
    };
    void* lowerRecord = lowerRecordOf(state);
    // secondReflection is the substrate's answer to a path that crosses the slab unscattered, so
    // it is drawn from the viewer's own direction. The microfacet lobe needs that direction turned
    // into its anisotropy frame, while the matte lobe takes it as it is.
    if (current == &substrateBsdf) {
        const BsdfRecord& lower = *static_cast<const BsdfRecord*>(lowerRecord);
        const AnisotropyFrame<double> frame(lower.lobe.rotation);
        hit.layerDirection = frame.into(view);
        if (!(hit.layerDirection.z >= 1e-6)) return invalidateHit(state);
        drawLowerBlocks();
        const double c2 = substrateBsdf.sampleNormalPairFrom(
            hit.secondNormal, attempts, hit.lowerBlock.pairs, hit.layerDirection, lower);
        if (!(c2 >= 1e-6)) return invalidateHit(state);
        substrateBsdf.fresnelAt(hit.lowerFresnel, float(c2), lower, false);
        BsdfDrawPair draw;
        if (!substrateBsdf.sampleReflectionPair(draw, hit.lowerFresnel, hit.layerDirection,
                                                hit.secondNormal, lower))
            return invalidateHit(state);
        toLayerSample(hit.secondReflection, draw, lower, state);
    } else {
        const OrenNayarRecord& lower = *static_cast<const OrenNayarRecord*>(lowerRecord);
        if (!(view.z >= 1e-6)) return invalidateHit(state);
        hit.layerDirection = view;
        drawLowerBlocks();
        // The matte lobe has no Fresnel term, so its colour stands in for one when the coat's
        // share is computed below.
        std::copy(std::begin(lower.colour), std::end(lower.colour), hit.lowerFresnel);
        if (!orenNayar.samplePair(hit.secondReflection, lower, view, sampler.sample2D()))
            return invalidateHit(state);
        hit.secondReflection.state = &state;
    }

    // These values describe a slab that is always crossed without loss. They must be written for
    // every hit, since sampling and evaluation read the crossing weight even when the slab does
    // not absorb.
    std::fill(std::begin(hit.layerTransmittance), std::end(hit.layerTransmittance), 1.0f);
    hit.crossingWeight = 1;
    hit.eventUniform = 0;
    hit.eventUniform2 = 0;
    hit.crossingWeightA = hit.crossingWeightB = 1;
    hit.crossingLengthA = hit.crossingLengthB = 0;
    float p = 0;
    bool coatAlone = false;
    if (absorb) {
        // sampleOpaque compares this number with crossingWeight: at or above it the path scatters
        // on the way down, below it the path crosses.
        hit.eventUniform = float(sampler.sample1D());
        hit.eventUniform2 = sampler.sample1D();
        float length = 0;
        hit.crossingWeight = layerPathLength(length, slab, scatter, float(view.z));
        if (hit.crossingWeight > 0 && std::fabs(length) >= 1e-12f)
            spectralExp(hit.layerTransmittance, slab.absorption, length);
        if (scatter) {
            const math::Vec2d pair = sampler.sample2D();
            // Has to come after the substrate's draws, because it reuses lowerBlock and measures
            // the way up along secondReflection.
            if (!prepareEventOpaque(state, view, pair)) return invalidateHit(state);
            coatAlone = true;
        }
    }
    if (coatAlone) {
        p = spectrumMean(hit.coatFresnel);
    } else {
        // The share of the coat in all the light the coat and the substrate send back.
        for (int j = 0; j < 8; ++j) {
            const float F = hit.coatFresnel[j];
            // The substrate is seen through what the coat lets pass. With F = 0.04 and a substrate
            // reflectance of 0.5 the total is 0.04 + 0.96 x 0.5 = 0.52, so the coat's share is
            // about 0.077. A wavelength where both are black counts as 0 instead of dividing by
            // zero.
            const float total = F + (1 - F) * hit.lowerFresnel[j];
            p += total > 0 ? F / total : 0.0f;
        }
        p /= 8;
    }
    // Evaluation and sampling both use this stored probability, so their densities agree only
    // while it stays unchanged between them.
    hit.coatProbability = lobeProbability(p);
    hit.coatChosen = u < hit.coatProbability;
}

// Keeps both outcomes of one event: A carries on to the substrate, B turns back to the coat.
// sampleOpaque picks between them by rescaling eventUniform: with a crossing weight of 0.6 and a
// number of 0.7 it gets 0.1 / 0.4 = 0.25, and turns back if eventSplit is larger.
SchlickSplitSample MaterialLayer::drawEventSplit(LayerHitState& hit, const double3& direction,
                                                 const math::Vec2d& pair) {
    SchlickSplitSample split;
    SchlickPhase::sampleSplit(split, direction, hit.slab.anisotropy, pair);
    hit.eventDirectionA = split.upper;
    hit.eventDirectionB = split.lower;
    hit.eventPdfA = split.upperPdf;
    hit.eventPdfB = split.lowerPdf;
    hit.eventSplit = split.t;
    return split;
}

// Prepares the path that scatters on its way down, whether or not the hit will take it, because
// evaluation needs it too. A false result makes setupOpaque invalidate the whole hit.
bool MaterialLayer::prepareEventOpaque(ShadingState& state, const double3& direction,
                                       const math::Vec2d& pair) const {
    LayerHitState& hit = hitStateOf(state);
    const SlabAtHit& slab = hit.slab;
    const SchlickSplitSample split = drawEventSplit(hit, direction, pair);
    // Like the view vector, the stored direction points against the travel, so a path heading down
    // to the substrate has a positive z.
    if (!(split.upperPdf >= 1e-6f) || !(split.upper.z >= 1e-6f)) return false;
    mediumWeight(hit.eventWeight, slab.absorption, slab.scatteringColour, direction.z,
                 split.upper.z);
    const double3 down = wide(split.upper);

    void* lowerRecord = lowerRecordOf(state);
    if (current == &substrateBsdf) {
        const BsdfRecord& lower = *static_cast<const BsdfRecord*>(lowerRecord);
        const AnisotropyFrame<double> frame(lower.lobe.rotation);
        hit.eventExitDirection = frame.into(down);
        uint32 attempts = 0;
        // Reads the same lowerBlock as the unscattered path, so this branch draws no new numbers
        // for its normal.
        const double c = substrateBsdf.sampleNormalPairFrom(
            hit.eventNormal, attempts, hit.lowerBlock.pairs, hit.eventExitDirection, lower);
        if (!(c >= 1e-6)) return false;
        substrateBsdf.fresnelAt(hit.eventFresnel, float(c), lower, false);
        BsdfDrawPair draw;
        if (!substrateBsdf.sampleReflectionPair(draw, hit.eventFresnel, hit.eventExitDirection,
                                                hit.eventNormal, lower))
            return false;
        toLayerSample(hit.eventReflection, draw, lower, state);
    } else {
        const OrenNayarRecord& lower = *static_cast<const OrenNayarRecord*>(lowerRecord);
        std::copy(std::begin(lower.colour), std::end(lower.colour), hit.eventFresnel);
        if (!orenNayar.samplePair(hit.eventReflection, lower, down, pair)) return false;
        hit.eventReflection.state = &state;
    }
    float length = 0;
    // Chance and length of the way up, A after the unscattered arrival and B after the event. Both
    // calls write to the same length, so the first result must be stored before the second call.
    hit.crossingWeightA =
        layerPathLength(length, slab, true, float(hit.secondReflection.direction.z));
    hit.crossingLengthA = length;
    hit.crossingWeightB =
        layerPathLength(length, slab, true, float(hit.eventReflection.direction.z));
    hit.crossingLengthB = length;
    return true;
}

}  // namespace qm::vessa
