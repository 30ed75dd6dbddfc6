// The light of one direction through a hit with two interfaces: one entry per path that ends
// there, with the densities of the sampling that draws the same path (the factor order is set out
// beside the set-up, material_layer_two_interfaces.cpp).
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

using Spectrum = float[8];
using Sample = BsdfSampleOld::Entry;

void scaled(Spectrum& out, const float (&v)[8], double s) {
    for (int j = 0; j < 8; ++j) out[j] = float(v[j] * s);
}

}  // namespace

// Adds up to six entries: the first interface's own reflection, a plain crossing reflected by the
// second interface, and four paths with a scattering in the slab. Everything but the last step
// toward wi was decided at set-up and is read from the hit, so this draws no random numbers. The
// densities multiply the chance of each stored decision, and sampleTwoInterfaces has to use the
// same products for the same path; change both together.
void MaterialLayer::evalReflectTwoInterfaces(MaterialEvaluateOld& list, const double3& wi,
                                             ShadingState& state) const {
    // Written as a negated comparison so that a wi.z that is not a number is refused too.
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
        // P goes into the call and the densities are appended as they come back, while the paths
        // below multiply their share in here.
        sides.first->evaluatePair(coat, wi, view, *sides.firstRecord, float(P));
        appendLayerEntry(list, state, coat.pdf[0], coat.pdf[1], coat.value[0], coat.value[1],
                         hit.firstSmoothness);
    }
    const Sample& entry = hit.firstRefraction;
    const double t = 1 - P;
    // This comes after the coat's entry on purpose: with P = 1, t is 0 and nothing enters the
    // slab, yet the reflection above still counts. It also protects the divisions by t below.
    if (t < 1e-6 || !(entry.forwardPdf >= 1e-6)) return;
    // A smoothness of -1 marks a crossing that goes straight on without bending; it selects the
    // plane's ratio here and the reflectance on the way out.
    const bool straightIn = entry.smoothness == -1;
    double3 light;
    double jacobian;
    // From here on `light` stands for wi inside the slab, and the jacobian turns a density over
    // slab directions into one over outside directions. Without such a direction no path from the
    // slab can end in wi.
    if (!enterPlane(light, jacobian, wi, planeRatio(*sides.firstRecord, straightIn))) return;

    const bool absorb = absorbsAt(slab), scatter = scattersAt(slab);
    // What every path through the slab shares: in through the pre-drawn refraction, out through
    // the plane.
    Spectrum inValue, inWeight, exitT;
    // An absent first interface passes everything, so the exit factor stays 1; otherwise it is one
    // minus the reflectance at the light's slope in the slab.
    std::fill(std::begin(exitT), std::end(exitT), 1.0f);
    if (!absent) {
        interfaceFresnel(exitT, *sides.first, *sides.firstRecord, float(light.z), !straightIn);
        for (float& f : exitT) f = 1 - f;
    }
    // Entering was chosen with chance t, so its spectra are divided by it: with P = 0.25, an entry
    // value of 0.6 becomes 0.6 / 0.75 = 0.8.
    scaled(inValue, entry.value, 1 / t);
    scaled(inWeight, entry.weight, 1 / t);
    multiplySpectrum(inValue, exitT);
    multiplySpectrum(inWeight, exitT);
    // The stored refraction points down into the slab; turned round it points up, on the same side
    // as `light`, as the reflection at the second interface takes it.
    const double3 inner = entry.direction * -1.0;
    const double K = hit.crossingWeight;
    float lengthUp = 0;
    // CL is the factor that the densities of reflectAt carry for getting back up without another
    // scattering, and lengthUp is the length that dims that path.
    const double CL = layerPathLength(lengthUp, slab, scatter, float(light.z));
    Spectrum upT;
    slabAttenuation(upT, slab, absorb ? lengthUp : 0);
    const float scattered = MaterialStd::scatteringSmoothness(slab.anisotropy);
    const float throughSmoothness = std::min(hit.firstSmoothness, hit.secondSmoothness);

    // The second interface's reflection into the light's direction, from `from` in the slab.
    const auto reflectAt = [&](const double3& from, const Spectrum& carried, double share,
                               float smooth) {
        BsdfValuePair pair;
        // No reflection between these directions means no entry at all, not one with zero
        // densities.
        if (!sides.second->evaluateReflectionPair(pair, light, from, *sides.secondRecord)) return;
        Spectrum value, weight;
        for (int j = 0; j < 8; ++j) {
            value[j] = inValue[j] * carried[j] * upT[j] * pair.value[0][j];
            weight[j] = inWeight[j] * carried[j] * upT[j] * pair.value[1][j];
        }
        // For the unscattered path with t = 0.8, K = 0.5, CL = 0.5 and a jacobian of 1, share is
        // 0.4 and s is 0.2, which then scales both densities of the pair.
        const double s = share * CL * jacobian;
        appendLayerEntry(list, state, s * pair.pdf[0], s * pair.pdf[1], value, weight, smooth);
    };
    // A scattering toward the light's direction from `from` in the slab.
    const auto scatterFrom = [&](const double3& axis, const double3& from, const Spectrum& carried,
                                 double share, float smooth) {
        Spectrum slabWeights, value, weight;
        // `axis` is the way the path travels and feeds the phase; `from` supplies the slope for
        // the slab's weight. They are opposite at the entry's event and equal after a bounce,
        // which already points up.
        mediumWeight(slabWeights, slab.absorption, slab.scatteringColour, from.z, light.z);
        for (int j = 0; j < 8; ++j) {
            value[j] = inValue[j] * carried[j] * slabWeights[j];
            weight[j] = inWeight[j] * carried[j] * slabWeights[j];
        }
        // The phase gives one density for both directions of travel, so forward and reverse are
        // the same.
        const double pdf = share * SchlickPhase::eval(axis, light, slab.anisotropy) * jacobian;
        appendLayerEntry(list, state, pdf, pdf, value, weight, smooth);
    };

    Spectrum crossed;
    std::copy(std::begin(hit.layerTransmittance), std::end(hit.layerTransmittance), crossed);
    // Without absorption the stored transmittance is not used; ones take its place.
    if (!absorb) std::fill(std::begin(crossed), std::end(crossed), 1.0f);
    if (K > 1e-6 && CL > 1e-6) reflectAt(inner, crossed, t * K, throughSmoothness);
    // The remaining paths all contain a scattering.
    if (!scatter) return;
    const float scatteredThrough = std::min(throughSmoothness, scattered);
    if (1 - K > 1e-6) {
        // Ones, because mediumWeight in scatterFrom already accounts for the slab on this path and
        // nothing was crossed before it.
        Spectrum none;
        std::fill(std::begin(none), std::end(none), 1.0f);
        // Back up at the entry's event: the phase about the entry direction toward -light.
        scatterFrom(inner * -1.0, inner, none, t * (1 - K), scattered);
        // The share of events that go on downward: t = 0.8, K = 0.5 and an eventSplit of 0.25 give
        // 0.8 * 0.5 * 0.75 = 0.3. The upward scattering above leaves the split out, because its
        // phase density is not limited to one half.
        const double down = t * (1 - K) * (1 - double(hit.eventSplit));
        if (CL > 1e-6) reflectAt(hit.eventDirection, hit.eventSlab, down, scatteredThrough);
        const Sample& bounced = hit.eventReflection;
        const double Q = hit.eventProbability, C = hit.crossingWeightB;
        // Event down, reflected by the second interface, scattered again on the way up. Q is
        // divided out of the spectrum and multiplied into the density, so it must not be tiny; 1 -
        // C is the chance of that second scattering.
        if (bounced.forwardPdf >= 1e-6 && Q >= 1e-6 && 1 - C > 1e-6) {
            Spectrum carried;
            for (int j = 0; j < 8; ++j) carried[j] = float(hit.eventSlab[j] * bounced.value[j] / Q);
            scatterFrom(bounced.direction, bounced.direction, carried, down * Q * (1 - C),
                        std::min(bounced.smoothness, scattered));
        }
    }
    const Sample& bounced = hit.secondReflection;
    const double Q = hit.lowerProbability, C = hit.crossingWeightA;
    // The same bounce and scattering for a path that crossed down undisturbed: K replaces the
    // event's share, and the second interface's own decisions (lowerProbability, crossingWeightA)
    // replace the event's.
    if (K > 1e-6 && bounced.forwardPdf >= 1e-6 && Q >= 1e-6 && 1 - C > 1e-6) {
        Spectrum carried;
        for (int j = 0; j < 8; ++j) carried[j] = float(crossed[j] * bounced.value[j] / Q);
        scatterFrom(bounced.direction, bounced.direction, carried, t * K * Q * (1 - C),
                    std::min(bounced.smoothness, scattered));
    }
}

// Handles directions on the far side, with at most two entries: one crossed without scattering and
// one scattered once on the way down. These paths end at the second interface, so neither the
// first interface's plane nor its jacobian enters.
void MaterialLayer::evalTransmitTwoInterfaces(MaterialEvaluateOld& list, const double3& wi,
                                              ShadingState& state) const {
    if (!state.spectral || !(wi.z <= -1e-6)) return;
    // A dielectric with a stored index leaves its far side to the sampling.
    if (layering() == Layering::Dielectric && substrateBsdf.ior != 0) return;
    const LayerHitState& hit = hitStateOf(state);
    const SlabAtHit& slab = hit.slab;
    const bool inert = inertAt(slab);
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
            // Transmittance and the division by t in one factor: 0.6 with t = 0.75 gives 0.8.
            const double crossed = (absorb ? hit.layerTransmittance[j] : 1.0) / t;
            value[j] = float(entry.value[j] * crossed * through.value[0][j]);
            weight[j] = float(entry.weight[j] * crossed * through.value[1][j]);
        }
        appendLayerEntry(list, state, t * K * through.pdf[0], t * K * through.pdf[1], value, weight,
                         std::min(hit.firstSmoothness, hit.secondSmoothness));
    }
    if (!hasScattering || inert || !(1 - K > 1e-6)) return;
    // The same share as `down` in evalReflectTwoInterfaces.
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
    // The normal comes from the number pairs stored for the light at set-up, in the lobe's own
    // rotated frame; c is the cosine used for the reflectance.
    const double c = sides.second->sampleNormalPairFrom(m, attempts, hit.lightBlock.pairs,
                                                        frame.into(down), *sides.secondRecord);
    if (!(c >= 1e-6)) return;
    Spectrum F;
    if (slab.layerSkipped && layering() == Layering::Sheet)
        std::fill(std::begin(F), std::end(F), 0.0f);
    else
        interfaceFresnel(F, *sides.second, *sides.secondRecord, float(c), false);
    // The chance of passing the back rather than reflecting; it divides the spectra and multiplies
    // the density below.
    const double leaves = 1 - double(lobeProbability(spectrumMean(F)));
    if (!(leaves >= 1e-6)) return;
    Spectrum slabWeights, value, weight;
    mediumWeight(slabWeights, slab.absorption, slab.scatteringColour, inner.z, down.z);
    for (int j = 0; j < 8; ++j) {
        const double passed = (1 - F[j]) / leaves / t * slabWeights[j];
        value[j] = float(entry.value[j] * passed);
        weight[j] = float(entry.weight[j] * passed);
    }
    // No factor for eventSplit: the phase density stands for the event's direction as a whole. The
    // sampling reaches the same product by dividing the split out again.
    const double pdf = t * (1 - K) * leaves * SchlickPhase::eval(inner, down, slab.anisotropy);
    appendLayerEntry(list, state, pdf, pdf, value, weight,
                     MaterialStd::scatteringSmoothness(slab.anisotropy));
}

}  // namespace qm::vessa
