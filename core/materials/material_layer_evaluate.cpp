// The light a layered hit sends toward the viewer from one light direction, path by path
// through the layer: the coat's own reflection, the path that crosses the slab to the substrate
// and back, and the paths that scatter once in the slab. Each entry's densities are those of
// the sampling that follows the same decisions, so that the solver can weigh the two.
#include <algorithm>
#include <cmath>

#include "core/materials/anisotropy_frame.h"
#include "core/materials/material_layer.h"
#include "core/materials/material_std.h"
#include "core/materials/optics/medium_attenuation.h"
#include "core/materials/optics/schlick_phase.h"

namespace qm::vessa {

namespace {

using Spectrum = float[8];

// out = a x b x s, wavelength by wavelength.
void product(Spectrum& out, const Spectrum& a, const Spectrum& b, float s = 1) {
    // The factors are read before out[j] is written, so out may be the same array as a or b; calls
    // such as product(path, path, coats) rely on this.
    for (int j = 0; j < 8; ++j) out[j] = a[j] * b[j] * s;
}

}  // namespace

// Adds entries to a layered hit only after scatterInteriorOld has raised its decided flag, because
// the layer's paths read directions, weights and random blocks stored by that set-up. Without a
// layer the substrate answers alone, and only if m_substrateOnly is set.
void MaterialLayer::evaluateOld(MaterialEvaluateOld& list, const double3& wi,
                                const double3& geometricNormal, ShadingState& state) const {
    if (!layered()) {
        if (m_substrateOnly) substrate.evaluateOld(list, wi, geometricNormal, state);
        return;
    }
    if (layerFlag || !state.spectral || !hitStateOf(state).decided) return;
    // With signedView the cosine keeps its sign, so a viewer below the surface fails the test that
    // follows; otherwise only the magnitude counts. The negated comparison also turns away a NaN.
    const double view = list.signedView ? state.woLocal.z : std::fabs(state.woLocal.z);
    float3 turned;
    if (!(view >= 1e-6) ||
        !lightDirection(
            turned, state, float3(float(wi.x), float(wi.y), float(wi.z)),
            float3(float(geometricNormal.x), float(geometricNormal.y), float(geometricNormal.z)),
            sides))
        return;
    // From here on directions are in the shading frame, where the sign of z tells reflection from
    // transmission. A light within 1e-6 of the horizon goes to the transmitting side, except over
    // an opaque substrate, where evalReflectOpaque drops it.
    const double3 local = double3::normalized(toLocal(state.frame, wi));
    switch (layering()) {
        case Layering::Opaque:
            return evalReflectOpaque(list, local, state);
        case Layering::Dielectric:
        case Layering::Sheet:
            if (local.z >= 1e-6) return evalReflectTwoInterfaces(list, local, state);
            return evalTransmitTwoInterfaces(list, local, state);
        case Layering::Subsurface:
            if (local.z >= 1e-6) return evalReflectSubsurface(list, local, state);
            return evalTransmitSubsurface(list, local, state);
    }
}

void MaterialLayer::evalReflectOpaque(MaterialEvaluateOld& list, const double3& wi,
                                      ShadingState& state) const {
    if (!state.spectral || !(wi.z >= 1e-6)) return;
    const LayerHitState& hit = hitStateOf(state);
    const SlabAtHit& slab = hit.slab;
    const BsdfRecord& upper = upperRecordOf(state);
    const double3 view = wide(state.woLocal);
    if (!(view.z >= 1e-6)) return;
    // Just one side pays the coat's Fresnel loss: the light's when signedView is set, otherwise
    // the viewer's. The other spectrum stays at 1.
    const bool reverse = list.signedView;

    // The coat's transmissions on the light's and the viewer's side.
    Spectrum lightIn, viewOut;
    std::fill(std::begin(lightIn), std::end(lightIn), 1.0f);
    std::fill(std::begin(viewOut), std::end(viewOut), 1.0f);
    if (reverse) {
        const double3 turned = AnisotropyFrame<double>(upper.lobe.rotation).into(wi);
        double3 m;
        uint32 attempts = 0;
        // The normal comes from lightBlock, filled once by setupOpaque, so evaluating the same
        // light direction again on this hit uses the same random numbers.
        const double c =
            layerBsdf.sampleNormalPairFrom(m, attempts, hit.lightBlock.pairs, turned, upper);
        if (!(c >= 1e-6)) return;
        Spectrum F;
        if (layerBsdf.transmits() && layerBsdf.ior > 0)
            scalarFresnel(F, upper, layerBsdf.ior, float(c));
        else
            layerBsdf.fresnelAt(F, float(c), upper, false);
        for (int j = 0; j < 8; ++j) lightIn[j] = 1 - F[j];
    } else {
        for (int j = 0; j < 8; ++j) viewOut[j] = 1 - hit.coatFresnel[j];
    }

    // A smooth coat's mirror is the sampling's alone.
    if (maxRoughness(upper) > 0.005f && !slab.layerSkipped) {
        BsdfValuePair coat;
        layerBsdf.evaluatePair(coat, wi, view, upper, hit.coatProbability);
        appendLayerEntry(list, state, coat.pdf[0], coat.pdf[1], coat.value[0], coat.value[1],
                         1 - maxRoughness(upper));
    }
    // The chance of entering the coat divides the weights here and multiplies every density below,
    // so it cancels in value x density. With a Fresnel term of 0.2 and a coat probability of 0.5,
    // viewOut becomes 0.8 / 0.5 = 1.6, and 1.6 x 0.5 gives back 0.8. At a coat probability of 1
    // nothing enters and the coat's entry stands alone.
    const double t = 1 - double(hit.coatProbability);
    if (t < 1e-6) return;
    for (float& v : viewOut) v = float(v / t);
    Spectrum coats;
    product(coats, viewOut, lightIn);

    const bool absorb = absorbsAt(slab), scatter = scattersAt(slab);
    // The cap keeps the reverse weight bounded at grazing angles: without signedView, view.z = 0.8
    // and wi.z = 0.04 would give 20, and 16 is used.
    const float ratio =
        float(reverse ? std::min(wi.z / view.z, 16.0) : std::min(view.z / wi.z, 16.0));
    // The path up to the light crosses the slab as the sampling's last segment does: with the
    // chance and the capped length of the light's own direction.
    float lightLength = 0;
    const double CL = layerPathLength(lightLength, slab, scatter, float(wi.z));
    Spectrum viewPath, lightPath;
    slabAttenuation(viewPath, slab, absorb ? slab.thickness / view.z : 0);
    slabAttenuation(lightPath, slab, absorb ? lightLength : 0);

    const double A = hit.crossingWeight;
    // Evaluates the substrate between the light and inner, which is the viewer's direction for an
    // unscattered path and eventDirectionA after an event. The record's type follows current, so
    // the casts must stay in step with that test. A false result means the caller must add no
    // entry.
    const auto substrateTo = [&](MaterialEvaluateOld::Entry& out, float& smoothness,
                                 const double3& inner) {
        if (current == &substrateBsdf) {
            const BsdfRecord& lower = *static_cast<const BsdfRecord*>(lowerRecordOf(state));
            BsdfValuePair pair;
            substrateBsdf.evaluateReflectionPair(pair, wi, inner, lower);
            out.forwardPdf = pair.pdf[0];
            out.reversePdf = pair.pdf[1];
            std::copy(std::begin(pair.value[0]), std::end(pair.value[0]), out.value);
            std::copy(std::begin(pair.value[1]), std::end(pair.value[1]), out.weight);
            smoothness = out.forwardPdf >= 1e-6 ? 1 - maxRoughness(lower) : 0.0f;
            return out.forwardPdf >= 1e-6;
        }
        smoothness = 0;
        return orenNayar.evaluatePair(
            out, *static_cast<const OrenNayarRecord*>(lowerRecordOf(state)), wi, inner);
    };

    // Four paths can scatter: up to the light from the first event; an event, then the substrate,
    // then a clear way up; an event, the substrate and a second event; or a clear way down with an
    // event after the substrate.
    if (scatter) {
        const float g = slab.anisotropy, scattered = MaterialStd::scatteringSmoothness(g);
        const double CB = hit.crossingWeightB, split = hit.eventSplit;
        Spectrum slabWeights, value, weight;
        if (1 - A > 1e-6) {
            mediumWeight(slabWeights, slab.absorption, slab.scatteringColour, wi.z, view.z);
            product(value, slabWeights, coats);
            product(weight, slabWeights, coats, ratio);
            // view points against the path's travel, so wi is negated here; the reflected
            // directions further down point along it and need no sign change. No split factor
            // appears, since the phase function over the whole sphere already holds the chance of
            // turning upward.
            const double pdf = t * SchlickPhase::eval(wi * -1.0, view, g) * (1 - A);
            appendLayerEntry(list, state, pdf, pdf, value, weight, scattered);

            MaterialEvaluateOld::Entry below;
            float smooth;
            if (CL > 1e-6 && substrateTo(below, smooth, wide(hit.eventDirectionA))) {
                Spectrum path;
                product(path, hit.eventWeight, lightPath);
                product(path, path, coats);
                product(value, path, below.value);
                product(weight, path, below.weight);
                // Chance of entering, scattering, carrying on down and crossing back up. With t =
                // 0.8, A = 0.5, split = 0.25 and CL = 0.5 it is 0.75 x 0.8 x 0.5 x 0.5 = 0.15.
                const double share = (1 - split) * t * (1 - A) * CL;
                appendLayerEntry(list, state, share * below.forwardPdf, share * below.reversePdf,
                                 value, weight, std::min(smooth, scattered));
            }
            if (1 - CB > 1e-6) {
                // This path uses the reflection drawn in the set-up, so the light direction enters
                // only through the phase function and the medium's weight. The reflection's value
                // is already a sampling weight, hence its own density is left out of pdf, as
                // sampleOpaque does when the way up scatters.
                const double3& out = hit.eventReflection.direction;
                mediumWeight(slabWeights, slab.absorption, slab.scatteringColour, wi.z, out.z);
                product(weight, slabWeights, hit.eventReflection.value);
                product(weight, weight, hit.eventWeight);
                product(weight, weight, coats);
                const double pdf =
                    (1 - split) * t * (1 - A) * (1 - CB) * SchlickPhase::eval(wi, out, g);
                appendLayerEntry(list, state, pdf, pdf, weight, weight,
                                 std::min(hit.eventReflection.smoothness, scattered));
            }
        }
        // Here the path went down unscattered, so it takes secondReflection, the attenuation of
        // viewPath and the crossing chance A, where the path above takes the event's reflection
        // and chance B.
        if (A > 1e-6) {
            const double3& out = hit.secondReflection.direction;
            mediumWeight(slabWeights, slab.absorption, slab.scatteringColour, wi.z, out.z);
            product(weight, hit.secondReflection.value, slabWeights);
            product(weight, weight, viewPath);
            product(weight, weight, coats);
            const double pdf = (1 - hit.crossingWeightA) * A * t * SchlickPhase::eval(wi, out, g);
            appendLayerEntry(list, state, pdf, pdf, weight, weight,
                             std::min(hit.secondReflection.smoothness, scattered));
        }
    }

    MaterialEvaluateOld::Entry direct;
    float smooth;
    // The unscattered path, the only one through the slab when it does not scatter. In a slab that
    // does not absorb, A is the 1 left by setupOpaque.
    if (A > 1e-6 && substrateTo(direct, smooth, view)) {
        Spectrum path, value, weight;
        product(path, coats, viewPath);
        product(path, path, lightPath);
        product(value, path, direct.value);
        product(weight, path, direct.weight);
        const double share = A * t * CL;
        appendLayerEntry(list, state, share * direct.forwardPdf, share * direct.reversePdf, value,
                         weight, smooth);
    }
}

}  // namespace qm::vessa
