// The paired BSDF's reflection and crossing as separate steps: the layered material follows each
// branch of an interface on its own, and the paired evaluation and sampler are built from the
// same steps so that a branch is exactly its share of the whole.
#include <algorithm>
#include <cmath>

#include "core/materials/bsdf_msa.h"
#include "core/materials/microfacet_geometry.h"
#include "core/materials/optics/ggx.h"
#include "core/materials/optics/microfacet_terms.h"
#include "core/materials/pair_spectra.h"

namespace qm::vessa {

namespace {

// Computes one branch of the interface at a time, reflection or crossing, for given directions or
// for a drawn normal. The PdfPair steps supply bare lobe terms; the callers put in the medium's
// transmittance for a crossing, then the branch's share, then the compensation, and that order has
// to hold. reflectShare is where the draws get the probability of reflecting, and it may also zero
// the reflectance, so it runs on a copy before either branch reads it. The evaluate functions take
// directions in the caller's frame, while the sampling ones expect wo and m already in the lobe's
// frame and turn only the result back.
bool nothing(BsdfValuePair& out) {
    out.pdf[0] = out.pdf[1] = 0;
    return false;
}

}  // namespace

bool BsdfMSA::reflectionPdfPair(BsdfValuePair& out, const float (&F)[8], const double3& wi,
                                const double3& wo, const double3& h,
                                const BsdfRecord& record) const {
    // Cleared first so that nothing from an earlier use of out survives beside the new terms.
    for (auto& half : out.value) std::fill(std::begin(half), std::end(half), 0.0f);
    ggx::reflectionTermsPair(out.pdf, out.value[0], out.value[1], F, wi, wo, h,
                             record.lobe.roughness);
    // Only the forward density decides. The comparison also fails for a NaN, and nothing then
    // clears both densities and supplies the false.
    return out.pdf[0] >= kPairCut || nothing(out);
}

bool BsdfMSA::reflectionPair(BsdfValuePair& out, const float (&F)[8], const double3& wi,
                             const double3& wo, const double3& h, const BsdfRecord& record,
                             float reflectProbability, PairLookup lookup) const {
    // Written as a negated comparison so that a NaN in wi.z is turned away too.
    if (!(wi.z >= kPairCut) || !reflectionPdfPair(out, F, wi, wo, h, record)) return nothing(out);
    if (lobe.transmissive) {
        // Asked to find P itself, this uses the Fresnel-based probability alone and does not check
        // whether h refracts. Callers for which that matters pass the P they have worked out.
        const float P = reflectProbability < 0 ? lobeProbability(meanOf(F)) : reflectProbability;
        if (P < kPairCut) return nothing(out);
        takeShare(out.pdf, out.value, P);
    }
    // The share comes first: the lost share added here must not be divided by P.
    compensatePair(out.pdf, out.value, wi, wo, record, lookup);
    dropNonFinite(out);
    return out.pdf[0] >= kPairCut;
}

bool BsdfMSA::evaluateReflectionPair(BsdfValuePair& out, const double3& wiIn, const double3& woIn,
                                     const BsdfRecord& record, PairLookup lookup) const {
    const MicrofacetRecord& r = record.lobe;
    if (r.lambertian || std::max(r.roughness.x, r.roughness.y) <= 0.005f) return nothing(out);
    const PairFrame frame(r.rotation);
    const double3 wi = frame.into(wiIn), wo = frame.into(woIn);
    const double3 h = unitOf(wi + wo);
    // Opposed directions have no usable half vector, and one at right angles to wi carries no
    // reflection.
    if (!(double3::dot(h, wi) >= kPairCut)) return nothing(out);
    float F[8];
    fresnelAt(F, float(double3::dot(wo, h)), record, true);
    // The sampler only reflects at a half vector that refracts nothing, so its share is 1 there.
    const float P = lobe.transmissive ? reflectShare(F, wo, h, record, -1) : 1;
    return reflectionPair(out, F, wi, wo, h, record, P, lookup);
}

// Covers only crossings spread over directions. With matched indices the light goes straight on,
// which no freely chosen wi can match, so that case is refused, as are a nonzero ior and very
// narrow lobes.
bool BsdfMSA::evaluateTransmissionPair(BsdfValuePair& out, const double3& wiIn, const double3& woIn,
                                       const BsdfRecord& record, PairLookup lookup) const {
    const MicrofacetRecord& r = record.lobe;
    if (!lobe.transmissive || ior != 0 || r.lambertian ||
        std::max(r.roughness.x, r.roughness.y) <= 0.005f ||
        std::fabs(r.etaView[r.heroIndex] - r.etaFar[r.heroIndex]) <= kPairCut)
        return nothing(out);
    const PairFrame frame(r.rotation);
    return refractionPair(out, frame.into(wiIn), frame.into(woIn), record, -1, lookup) ||
           nothing(out);
}

// On false the densities in out may be partly written; both callers clear them.
bool BsdfMSA::refractionPair(BsdfValuePair& out, const double3& wi, const double3& wo,
                             const BsdfRecord& record, float reflectProbability,
                             PairLookup lookup) const {
    const MicrofacetRecord& r = record.lobe;
    const bool smooth = r.smoothness >= kSmooth && r.state->lobeBlend == 0;
    if (!(wi.z <= -kPairCut) || smooth) return false;
    const float etaView = r.etaView[r.heroIndex], etaFar = r.etaFar[r.heroIndex];
    double3 h = unitOf(wi * double(etaFar) + wo * double(etaView));
    // The weighted sum points away from wo when the far index is the larger. Straight down from 1
    // into 1.5 it is 1 - 1.5 = -0.5 along z and must be flipped; from 1.5 into 1 it is already
    // +0.5. Without the flip d would be negative and the crossing lost.
    if (etaView < etaFar) h = h * -1.0;
    const double d = double3::dot(wo, h);
    if (d < kPairCut) return false;
    float F[8];
    fresnelAt(F, float(d), record, true);
    const float P = reflectProbability < 0 ? lobeProbability(meanOf(F)) : reflectProbability;
    const float Pt = 1 - P;
    // Also protects the division by the share further down.
    if (Pt < kPairCut) return false;
    float T[8];
    crossing(T, F, float(d), record);
    if (!transmissionPdfPair(out, T, etaView, etaFar, wi, wo, h, record)) return false;
    if (throughMedium(record)) multiplyBoth(out.value, record.mediumTransmittance);
    takeShare(out.pdf, out.value, Pt);
    compensatePair(out.pdf, out.value, wi, wo, record, lookup);
    dropNonFinite(out);
    return out.pdf[0] >= kPairCut;
}

// True when a crossing keeps its direction: a smooth interface with no lobeBlend, or indices that
// agree within the cut.
bool BsdfMSA::crossesStraight(const BsdfRecord& record) const {
    const MicrofacetRecord& r = record.lobe;
    return (r.smoothness >= kSmooth && r.state->lobeBlend == 0) ||
           std::fabs(r.etaView[r.heroIndex] - r.etaFar[r.heroIndex]) <= kPairCut;
}

// Returns the probability of reflecting, with F as both input and output. Evaluation and sampling
// must agree on this number, or their densities for the same direction would differ.
float BsdfMSA::reflectShare(float (&F)[8], const double3& wo, const double3& m,
                            const BsdfRecord& record, float reflectProbability) const {
    const MicrofacetRecord& r = record.lobe;
    float P = reflectProbability < 0 ? lobeProbability(meanOf(F)) : reflectProbability;
    if (crossesStraight(record)) {
        const bool window = r.smoothness >= kSmooth && r.state->lobeBlend == 0;
        if (window && !(r.state->flags & ShadingState::kNoInsideRecord)) {
            // With the reflectance gone, crossing yields T = 1 unless a measured transmittance
            // applies, and P = 0 sends every draw through.
            std::fill(std::begin(F), std::end(F), 0.0f);
            P = 0;
        }
        return P;
    }
    // As in the single-precision sampler: a normal that refracts nothing only reflects.
    double3 t;
    const double ratio = double(r.etaView[r.heroIndex]) / r.etaFar[r.heroIndex];
    return refractedAt(t, wo, m, double3::dot(wo, m), ratio) ? P : 1;
}

// Builds the terms in a local and copies them only on success, so a false return leaves out as it
// was. P must be above 0 because the weight is divided by it.
bool BsdfMSA::mirrorPair(BsdfDrawPair& out, const float (&F)[8], const double3& wo,
                         const double3& m, float P, const BsdfRecord& record) const {
    const double3 mirror = m * (2 * double3::dot(wo, m)) - wo;
    BsdfValuePair terms;
    if (mirror.z < kPairCut || !reflectionPdfPair(terms, F, mirror, wo, m, record)) return false;
    // Copies both halves at once, relying on value and weight being 2 x 8 floats laid out without
    // gaps.
    std::copy(&terms.value[0][0], &terms.value[0][0] + 16, &out.weight[0][0]);
    std::copy(std::begin(terms.pdf), std::end(terms.pdf), out.pdf);
    takeShare(out.pdf, out.weight, P);
    out.direction = PairFrame(record.lobe.rotation).back(mirror);
    out.farIor = nullptr;
    out.roughness = smoothnessOf(record.lobe.roughness);
    out.lobe = 255;
    return true;
}

bool BsdfMSA::crossingPair(BsdfDrawPair& out, const float (&F)[8], const double3& wo,
                           const double3& m, float P, const BsdfRecord& record) const {
    const MicrofacetRecord& r = record.lobe;
    const PairFrame frame(r.rotation);
    const double d = double3::dot(wo, m);
    const float etaView = r.etaView[r.heroIndex], etaFar = r.etaFar[r.heroIndex];
    out.farIor = r.etaFar;
    if (crossesStraight(record)) {
        // The light leaves exactly opposite to wo whatever m is, so neither the mirror nor the
        // refraction test applies. The normal still matters through d, at which the transmittance
        // is read.
        out.direction = frame.back(wo * -1.0);
        crossing(out.weight[0], F, float(d), record);
        if (throughMedium(record))
            for (int j = 0; j < 8; ++j) out.weight[0][j] *= record.mediumTransmittance[j];
        std::copy(std::begin(out.weight[0]), std::end(out.weight[0]), out.weight[1]);
        // A single direction carries the whole branch, so its density is 1 both ways and after the
        // share is just the probability of crossing.
        out.pdf[0] = out.pdf[1] = 1;
        takeShare(out.pdf, out.weight, 1 - P);
        // The mark by which compensateDrawPair recognises a straight crossing and leaves it alone.
        out.roughness = -1;
        out.lobe = 255;
        return true;
    }
    const double3 mirror = m * (2 * d) - wo;
    double3 t;
    // Tests the mirror although the light crosses, because the compensation renormalises over the
    // normals whose mirror leaves above the surface.
    if (mirror.z < kPairCut || !refractedAt(t, wo, m, d, double(etaView) / etaFar)) return false;
    float T[8];
    crossing(T, F, float(d), record);
    BsdfValuePair crossed;
    if (!transmissionPdfPair(crossed, T, etaView, etaFar, t, wo, m, record)) return false;
    if (throughMedium(record)) multiplyBoth(crossed.value, record.mediumTransmittance);
    std::copy(&crossed.value[0][0], &crossed.value[0][0] + 16, &out.weight[0][0]);
    std::copy(std::begin(crossed.pdf), std::end(crossed.pdf), out.pdf);
    takeShare(out.pdf, out.weight, 1 - P);
    out.direction = frame.back(t);
    // The direction was bent with the hero's indices. A dispersive lobe would bend other
    // wavelengths differently, so the hero's index goes along with the draw; otherwise it is 255.
    out.lobe = lobe.dispersive ? r.heroIndex : 255;
    out.roughness = smoothnessOf(r.roughness);
    return true;
}

// Forces the crossing without a random choice, yet the density still contains 1 - P. No
// compensation is applied here; sampleTransmissionPairMs adds it.
bool BsdfMSA::sampleTransmissionPair(BsdfDrawPair& out, const float (&fresnel)[8],
                                     const double3& wo, const double3& m, const BsdfRecord& record,
                                     float reflectProbability) const {
    out.pdf[0] = out.pdf[1] = 0;
    if (!lobe.transmissive || ior != 0 || record.lobe.lambertian) return false;
    float F[8];
    std::copy(std::begin(fresnel), std::end(fresnel), F);
    const float P = reflectShare(F, wo, m, record, reflectProbability);
    return 1 - P >= kPairCut && crossingPair(out, F, wo, m, P, record);
}

bool BsdfMSA::sampleTransmissionPairMs(BsdfDrawPair& out, const float (&fresnel)[8],
                                       const double3& wo, const double3& m,
                                       const BsdfRecord& record, float reflectProbability,
                                       PairLookup lookup) const {
    if (!sampleTransmissionPair(out, fresnel, wo, m, record, reflectProbability)) return false;
    compensateDrawPair(out, wo, record, lookup);
    return out.pdf[0] >= kPairCut;
}

void BsdfMSA::sampleSplitPair(BsdfDrawPair (&out)[2], const float (&fresnel)[8], const double3& wo,
                              const double3& m, const BsdfRecord& record,
                              float reflectProbability) const {
    splitPair(out, fresnel, wo, m, record, reflectProbability, nullptr);
}

void BsdfMSA::sampleSplitPairWithMs(BsdfDrawPair (&out)[2], const float (&fresnel)[8],
                                    const double3& wo, const double3& m, const BsdfRecord& record,
                                    float reflectProbability, PairLookup lookup) const {
    // The pointer refers to this call's own copy of lookup, so splitPair must not keep it.
    splitPair(out, fresnel, wo, m, record, reflectProbability, &lookup);
}

// Follows both branches from one normal. An entry that was not drawn keeps zero densities, so the
// caller checks each on its own.
void BsdfMSA::splitPair(BsdfDrawPair (&out)[2], const float (&fresnel)[8], const double3& wo,
                        const double3& m, const BsdfRecord& record, float reflectProbability,
                        const PairLookup* compensated) const {
    for (BsdfDrawPair& entry : out) entry.pdf[0] = entry.pdf[1] = 0;
    if (record.lobe.lambertian) return;
    float F[8];
    std::copy(std::begin(fresnel), std::end(fresnel), F);
    const float P = lobe.transmissive ? reflectShare(F, wo, m, record, reflectProbability) : 1;
    // The cuts on P and 1 - P come first so that neither branch is divided by a share near 0.
    const bool drawn[2] = {
        P >= kPairCut && mirrorPair(out[0], F, wo, m, P, record),
        lobe.transmissive && 1 - P >= kPairCut && crossingPair(out[1], F, wo, m, P, record)};
    // Each entry is the lobe's draw of its branch times the branch's share; the compensation
    // belongs to the draw, so it comes before the share.
    const float share[2] = {P, 1 - P};
    for (int i = 0; i < 2; ++i) {
        if (!drawn[i]) continue;
        if (compensated) compensateDrawPair(out[i], wo, record, *compensated);
        // Undoes the division by the share in the weight and leaves the density as it is. With P =
        // 0.25 and a lost share of 0.04 the entries gain 0.01 and 0.03, which again sum to 0.04.
        scaleBoth(out[i].weight, share[i]);
    }
}

}  // namespace qm::vessa
