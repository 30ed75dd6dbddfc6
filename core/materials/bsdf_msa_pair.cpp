// The BSDF at a hit with both densities, for the solvers that join paths from the light and from
// the eye: directions in double precision, spectra in single, each step the twin of the single
// precision one so that the forward half agrees with it. The conductor's compensation goes through
// the paired lookup; the dielectric's takes the lost share of each direction's own column, as the
// single-precision form does.
#include <algorithm>
#include <cmath>

#include "core/materials/bsdf_msa.h"
#include "core/materials/microfacet_geometry.h"
#include "core/materials/ms_lookups.h"
#include "core/materials/optics/fresnel.h"
#include "core/materials/optics/ggx.h"
#include "core/materials/optics/microfacet_terms.h"
#include "core/materials/pair_spectra.h"
#include "core/sampling/random_manager.h"

namespace qm::vessa {

namespace {

// Fills two densities for a pair of directions: index 0 for choosing wi with wo given, index 1 for
// choosing wo with wi given. Directions are turned into the lobe's frame, and the half vector or
// the drawn normal m then fixes the Fresnel reflectance, which decides the share P of reflection
// against crossing. The branch steps give a weight that holds value x cosine over density, and
// compensatePair corrects weight and density together once the share is in. A pdf[0] of 0 means no
// result, and the other fields are then not to be read. A negative reflectProbability asks for P
// to be worked out from the reflectance.
constexpr double kOneOverPi = 0.3183098861837907;
constexpr float kPiFloat = 3.14159265f;

// Resets the densities alone. The values keep what was last written, so a reader has to test
// pdf[0] before using them.
void clear(BsdfValuePair& out) {
    out.pdf[0] = out.pdf[1] = 0;
}

}  // namespace

// Expects the branch's share to be in pdf and weight already. A dielectric's correction is added
// to the weight, so with shares 0.25 and 0.75 and a lost share of 0.04 the two branches together
// bring 0.25 x 0.04 + 0.75 x 0.04 = 0.04, the loss once. Added before the division by the shares,
// it would count twice, as 0.08.
void BsdfMSA::compensatePair(double (&pdf)[2], float (&weight)[2][8], const double3& wi,
                             const double3& wo, const BsdfRecord& record, PairLookup lookup) const {
    const MicrofacetRecord& r = record.lobe;
    if (!lobe.transmissive) {
        float value[2][8], msColour[8];
        for (int half = 0; half < 2; ++half)
            for (int j = 0; j < 8; ++j) value[half][j] = float(weight[half][j] * pdf[half]);
        normalReflectance8(msColour, r.colour, r.colour2);
        const float2 inverseE = msConductorPair(value[0], value[1], msColour, wi, wo, r.roughness,
                                                lookup.swap, lookup.cosineTable);
        pdf[0] *= inverseE.x;
        pdf[1] *= inverseE.y;
        // Each half is divided by its own scaled density. A reverse density of 0 gives a
        // non-finite quotient, so the callers run dropNonFinite straight after this call.
        for (int half = 0; half < 2; ++half)
            for (int j = 0; j < 8; ++j) weight[half][j] = float(value[half][j] / pdf[half]);
        return;
    }
    // Each direction as the view of its own call: a light direction below the surface sees the
    // interface from the far side.
    const float etaView = r.etaView[r.heroIndex], etaFar = r.etaFar[r.heroIndex];
    const bool crossed = wi.z < 0;
    const double3 views[2] = {wo, double3(wi.x, wi.y, std::fabs(wi.z))};
    for (int half = 0; half < 2; ++half) {
        // With indices 1 and 1.5 and a wi that crossed, half 0 looks up 1 to 1.5 and half 1 looks
        // up 1.5 to 1. After a reflection both halves use the record's order.
        const bool far = half == 1 && crossed;
        float added[8] = {};
        const float3 view = narrow(views[half]);
        const float inverseE = msDielectric(added, view, view, r.roughness, far ? etaFar : etaView,
                                            far ? etaView : etaFar, ior, 1, multiScattering);
        pdf[half] *= inverseE;
        if (added[0] == 0) continue;
        // For added[0] = 0.01 and inverseE = 1.1 the albedo is 1 - 0.1257 = 0.8743, and the lost
        // share 1 - 0.9618 = 0.038. With inverseE = 1.2 the product passes 1, and the clamp keeps
        // the weight from being lowered.
        const float lost = std::max(0.0f, 1 - (1 - 4 * kPiFloat * added[0]) * inverseE);
        for (float& w : weight[half]) w += lost;
    }
}

// Gives the crossing's terms before any share, medium or compensation. On false, out may hold a
// density below the cut, so the caller has to discard it.
bool BsdfMSA::transmissionPdfPair(BsdfValuePair& out, const float (&T)[8], float etaView,
                                  float etaFar, const double3& wi, const double3& wo,
                                  const double3& h, const BsdfRecord& record) const {
    if (!(wi.z <= -kPairCut && h.z >= 0 && double3::dot(wi, h) <= 0)) return false;
    if (std::fabs(etaView - etaFar) <= kPairCut) {
        out.pdf[0] = out.pdf[1] = 1;
        for (auto& half : out.value) std::fill(std::begin(half), std::end(half), 1.0f);
        return true;
    }
    const double d = double3::dot(wo, h);
    const double ratio = double(etaView) / etaFar;
    // The second test is total internal reflection: from 1.5 into 1 with d = 0.7, 0.51 x 2.25 =
    // 1.15 exceeds 1 and nothing crosses, while d = 0.8 gives 0.81 and passes. The last two demand
    // that wo mirrored about h stays above the surface and wi mirrored about it stays below, since
    // crossingPair also refuses a normal whose mirror dips under.
    if (double3::dot(wo, wi) > 0 || (1 - d * d) * ratio * ratio > 1 ||
        2 * d * h.z - wo.z < kPairCut || -2 * double3::dot(wi, h) * h.z + wi.z < kPairCut)
        return false;
    // The paired terms take the reflectance the crossing leaves.
    float reflected[8];
    // Built from T and not taken from F, because a measured transmittance need not equal 1 - F.
    for (int j = 0; j < 8; ++j) reflected[j] = 1 - T[j];
    for (auto& half : out.value) std::fill(std::begin(half), std::end(half), 0.0f);
    ggx::transmissionTermsPair(out.pdf, out.value[0], out.value[1], reflected, wi, wo, h,
                               record.lobe.roughness, etaView, etaFar);
    return out.pdf[0] >= kPairCut;
}

void BsdfMSA::evaluatePair(BsdfValuePair& out, const double3& wiIn, const double3& woIn,
                           const BsdfRecord& record, float reflectProbability,
                           PairLookup lookup) const {
    const MicrofacetRecord& r = record.lobe;
    clear(out);
    if (r.lambertian) {
        if (wiIn.z >= kPairCut && woIn.z >= kPairCut) {
            out.pdf[0] = wiIn.z * kOneOverPi;
            out.pdf[1] = woIn.z * kOneOverPi;
            for (auto& half : out.value) std::copy(std::begin(r.colour), std::end(r.colour), half);
        }
        return;
    }
    const PairFrame frame(r.rotation);
    const double3 wi = frame.into(wiIn), wo = frame.into(woIn);
    // So narrow a lobe evaluates to nothing for a given pair of directions. The samplers have no
    // such test and still draw from it.
    if (std::max(r.roughness.x, r.roughness.y) <= 0.005f) return;
    for (auto& half : out.value) std::fill(std::begin(half), std::end(half), 0.0f);
    float F[8];
    if (!lobe.transmissive) {
        const double3 h = unitOf(wi + wo);
        fresnelAt(F, float(double3::dot(wo, h)), record, true);
        if (!reflectionPair(out, F, wi, wo, h, record, 1, lookup)) clear(out);
        return;
    }
    if (wi.z < kPairCut) {
        // Directions within kPairCut of the horizon belong to neither branch and keep the cleared
        // densities. A failed crossing may have written some, hence the second clear.
        if (wi.z <= -kPairCut && !refractionPair(out, wi, wo, record, reflectProbability, lookup))
            clear(out);
        return;
    }
    const bool smooth = r.smoothness >= kSmooth && r.state->lobeBlend == 0;
    // Matches reflectShare, which gives the mirror a share of 0 in this case.
    if (smooth && !(r.state->flags & ShadingState::kNoInsideRecord)) return;
    const double3 h = unitOf(wi + wo);
    const double d = double3::dot(wo, h);
    fresnelAt(F, float(d), record, true);
    float P = reflectProbability;
    if (P < 0) {
        const float etaView = r.etaView[r.heroIndex], etaFar = r.etaFar[r.heroIndex];
        double3 t;
        // A half vector that refracts nothing can only have come from a reflection, so its share
        // is 1 and not the Fresnel-based probability.
        P = refractedAt(t, wo, h, d, double(etaView) / etaFar) ? lobeProbability(meanOf(F)) : 1;
    }
    if (P < kPairCut || !reflectionPair(out, F, wi, wo, h, record, P, lookup)) clear(out);
}

// Retries until acceptedCosine returns a nonzero cosine for m. The first attempt uses the caller's
// numbers and up to seven more draw their own; after the eighth it returns 0 without drawing
// again.
double BsdfMSA::sampleNormalPair(double3& m, uint32& attempts, RandomManager& random,
                                 const double3& wo, const BsdfRecord& record, float2 first) const {
    float2 u = first;
    for (attempts = 1;; ++attempts) {
        ggx::sampleVisibleNormal(m, wo, record.lobe.roughness, math::Vec2d(u.x, u.y));
        if (const double d = acceptedCosine(m, wo)) return d;
        if (attempts == 8) return 0;
        const math::Vec2f next = random.random2Float();
        u = float2(next.x, next.y);
    }
}

double BsdfMSA::sampleNormalPairFrom(double3& m, uint32& attempts, const float2 (&pairs)[8],
                                     const double3& wo, const BsdfRecord& record) const {
    for (attempts = 1; attempts <= 8; ++attempts) {
        const float2 u = pairs[attempts - 1];
        ggx::sampleVisibleNormal(m, wo, record.lobe.roughness, math::Vec2d(u.x, u.y));
        if (const double d = acceptedCosine(m, wo)) return d;
    }
    // The loop leaves 9 here; the count reported is of attempts made, as in sampleNormalPair.
    attempts = 8;
    return 0;
}

// Takes its random numbers ready made, so it needs no generator. Lambertian records belong to
// samplePair, which has the branch for them.
void BsdfMSA::samplePairFrom(BsdfDrawPair& out, float (&fresnel)[8], const float2 (&pairs)[8],
                             float u, const BsdfRecord& record, const double3& woIn,
                             PairLookup lookup) const {
    out.pdf[0] = out.pdf[1] = 0;
    const double3 wo = PairFrame(record.lobe.rotation).into(woIn);
    double3 m;
    uint32 attempts;
    const double d = sampleNormalPairFrom(m, attempts, pairs, wo, record);
    if (d < kPairCut) return;
    fresnelAt(fresnel, float(d), record, true);
    sampleWithFresnelPair(out, fresnel, wo, m, u, record, -1, lookup);
}

bool BsdfMSA::sampleReflectionPair(BsdfDrawPair& out, const float (&fresnel)[8], const double3& wo,
                                   const double3& m, const BsdfRecord& record,
                                   PairLookup lookup) const {
    out.pdf[0] = out.pdf[1] = 0;
    if (!mirrorPair(out, fresnel, wo, m, 1, record)) return false;
    compensateDrawPair(out, wo, record, lookup);
    return out.pdf[0] >= kPairCut;
}

void BsdfMSA::samplePair(BsdfDrawPair& out, float (&fresnel)[8], RandomManager& random,
                         const BsdfRecord& record, const double3& woIn, PairLookup lookup) const {
    out.pdf[0] = out.pdf[1] = 0;
    if (record.lobe.lambertian) {
        std::copy(std::begin(record.lobe.colour), std::end(record.lobe.colour), fresnel);
        BsdfDraw draw;
        sampleCosine(draw, random, record);
        if (draw.pdf < kPairCut || woIn.z < kPairCut) return;
        out.pdf[0] = draw.pdf;
        out.pdf[1] = woIn.z * kOneOverPi;
        for (auto& half : out.weight)
            std::copy(std::begin(draw.weight), std::end(draw.weight), half);
        out.direction = wide(draw.direction);
        out.farIor = nullptr;
        out.roughness = 0;
        out.lobe = 255;
        return;
    }
    const double3 wo = PairFrame(record.lobe.rotation).into(woIn);
    const math::Vec2f pair = random.sample2DFloat();
    // Drawn before the normal's retries, so a varying number of attempts does not change which
    // number picks the lobe. sample draws in this same order.
    const float u = random.sample1DFloat();
    double3 m;
    uint32 attempts;
    const double d = sampleNormalPair(m, attempts, random, wo, record, float2(pair.x, pair.y));
    if (d < kPairCut) return;
    fresnelAt(fresnel, float(d), record, true);
    sampleWithFresnelPair(out, fresnel, wo, m, u, record, -1, lookup);
}

void BsdfMSA::sampleWithNormalPair(BsdfDrawPair& out, const double3& wo, const double3& m, float u,
                                   const BsdfRecord& record, float reflectProbability,
                                   PairLookup lookup) const {
    float F[8];
    fresnelAt(F, float(double3::dot(wo, m)), record, true);
    sampleWithFresnelPair(out, F, wo, m, u, record, reflectProbability, lookup);
}

void BsdfMSA::sampleWithFresnelPair(BsdfDrawPair& out, const float (&fresnel)[8], const double3& wo,
                                    const double3& m, float u, const BsdfRecord& record,
                                    float reflectProbability, PairLookup lookup) const {
    sampleLobePair(out, fresnel, wo, m, u, record, reflectProbability);
    compensateDrawPair(out, wo, record, lookup);
}

void BsdfMSA::compensateDrawPair(BsdfDrawPair& out, const double3& wo, const BsdfRecord& record,
                                 PairLookup lookup) const {
    // The density is tested first because a failed draw leaves roughness unset. A roughness of -1
    // marks a straight crossing, which takes no compensation.
    if (out.pdf[0] < kPairCut || out.roughness == -1) return;
    compensatePair(out.pdf, out.weight, out.direction, wo, record, lookup);
    dropNonFinite(out);
}

void BsdfMSA::sampleLobePair(BsdfDrawPair& out, const float (&fresnel)[8], const double3& wo,
                             const double3& m, float u, const BsdfRecord& record,
                             float reflectProbability) const {
    // Needed up front: mirrorPair and crossingPair leave the densities alone when they fail, so
    // this 0 is what reports the failure.
    out.pdf[0] = out.pdf[1] = 0;
    float F[8];
    std::copy(std::begin(fresnel), std::end(fresnel), F);
    float P = 1;
    if (lobe.transmissive) {
        P = reflectShare(F, wo, m, record, reflectProbability);
        // With P = 0.04, u = 0.3 crosses and u = 0.03 reflects. As u stays below 1, P = 1 always
        // reflects and P = 0 always crosses.
        if (u >= P) {
            crossingPair(out, F, wo, m, P, record);
            return;
        }
    }
    mirrorPair(out, F, wo, m, P, record);
}

}  // namespace qm::vessa
