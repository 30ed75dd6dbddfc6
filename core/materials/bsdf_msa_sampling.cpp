// The BSDF at a hit: evaluation and sampling of its lobe in single precision, with the
// multiple-scattering compensation.
//
// The tables' weight M is an addition to the value x cosine of the lobe (its white furnace is the
// single-scattering albedo plus M over the light directions), and their 1/E renormalises the
// density of the visible normals whose mirror leaves above the surface. A conductor hands the
// lookup its value x cosine (weight x pdf), scales the density, and takes the weight back as the
// compensated value x cosine over the scaled density. A dielectric's refraction density vanishes
// toward directions the interface barely reaches, where M over it would have no bound: its weight
// takes the lost share itself, 1 - albedo / E with the albedo 1 - 4 pi M of the slice, which is
// white for the same density.
#include <algorithm>
#include <cmath>

#include "core/materials/anisotropy_frame.h"
#include "core/materials/bsdf_msa.h"
#include "core/materials/microfacet_geometry.h"
#include "core/materials/ms_lookups.h"
#include "core/materials/optics/fresnel.h"
#include "core/materials/optics/ggx.h"
#include "core/materials/optics/microfacet_terms.h"
#include "core/sampling/random_manager.h"
#include "core/sampling/wavelength_sets.h"

namespace qm::vessa {

namespace {

// Gives a density and eight weights for a pair of directions, either supplied to evaluate or drawn
// by sample. A draw runs in stages that can be entered separately: a visible normal is found in up
// to 8 attempts, fresnelAt reads the reflectance at its cosine, sampleLobe lets u choose mirror or
// crossing, and compensate corrects the outcome. Evaluation starts from the other end, rebuilding
// the normal as a half vector, and must apply the same share rules as sampleLobe or the two
// densities part. In evaluate and sample a density of 0 means no result.
constexpr float kMin = 1e-6f;
constexpr float kInvPi = 0.31830987f;
constexpr float kPi = 3.14159265f;

using AnisotropyTurn = AnisotropyFrame<float>;

void scale(float (&v)[8], float s) {
    for (float& x : v) x *= s;
}

void multiply(float (&v)[8], const float (&by)[8]) {
    for (int j = 0; j < 8; ++j) v[j] *= by[j];
}

}  // namespace

// Decides whether a crossing is multiplied by record.mediumTransmittance at the interface. A
// nonzero inverseDepth rules that out.
bool BsdfMSA::throughMedium(const BsdfRecord& record) const {
    return (record.lobe.state->flags & ShadingState::kNoInsideRecord) && medium.inverseDepth == 0;
}

// Fills the reflectance at cosine x from the first source that applies: the conductor's spectrum,
// a fixed ior in place of the far indices, the measured curves, then the two dielectric indices.
// swap matters only for the last; true goes from the view side to the far side, as the callers
// here ask, and false the other way.
void BsdfMSA::fresnelAt(float (&out)[8], float x, const BsdfRecord& record, bool swap) const {
    const MicrofacetRecord& r = record.lobe;
    const float* wavelengths = r.state->spectral->wavelength;
    // Views the stored indices as arrays of eight, so both pointers must lead to at least eight
    // floats.
    const float(&view)[8] = *reinterpret_cast<const float(*)[8]>(r.etaView);
    const float(&far)[8] = *reinterpret_cast<const float(*)[8]>(r.etaFar);
    if (!lobe.transmissive) {
        spectralFresnel(out, x, view, far, nullptr, r.kSpectrum, wavelengths, r.filmThickness,
                        r.filmIor, lobe.colourDriven);
        return;
    }
    if (ior > 0) {
        float stored[8];
        std::fill(std::begin(stored), std::end(stored), ior);
        spectralFresnel(out, x, view, stored, nullptr, nullptr, wavelengths, r.filmThickness,
                        r.filmIor, false);
        return;
    }
    // The coating's measured reflectance by angle, outside or inside.
    const CurveTable& curves =
        (r.state->flags & ShadingState::kNoInsideRecord) ? lobe.ercCurves : lobe.ircCurves;
    // A curve that answers ends the search, so neither the film nor the indices play a part then.
    if (lobe.curveAt(out, curves, r.state->spectral->bin, x)) return;
    if (swap)
        spectralFresnel(out, x, view, far, nullptr, nullptr, wavelengths, r.filmThickness,
                        r.filmIor, false);
    else
        spectralFresnel(out, x, far, view, nullptr, nullptr, wavelengths, r.filmThickness,
                        r.filmIor, false);
}

// The measured transmittance wins over 1 - F, so reflected and transmitted parts need not add up
// to 1. Energy reasoning elsewhere should use T itself.
void BsdfMSA::crossing(float (&out)[8], const float (&F)[8], float x,
                       const BsdfRecord& record) const {
    if (lobe.transmittanceAt(out, record.lobe.state->spectral->bin, x)) return;
    for (int j = 0; j < 8; ++j) out[j] = 1 - F[j];
}

// Corrects density and weight in place, after the branch's share is in both. A conductor divides
// by pdf, so the callers let through only densities of at least kMin.
void BsdfMSA::compensate(float& pdf, float (&weight)[8], const float3& wi, const float3& wo,
                         const BsdfRecord& record) const {
    const MicrofacetRecord& r = record.lobe;
    if (!lobe.transmissive) {
        float value[8], msColour[8];
        for (int j = 0; j < 8; ++j) value[j] = weight[j] * pdf;
        normalReflectance8(msColour, r.colour, r.colour2);
        pdf *= msConductor(value, msColour, wi, wo, r.roughness, r.state->lobeBlend);
        // Say weight 0.5 and pdf 2, so value 1. If the lookup raises value to 1.2 and returns
        // 1.25, pdf becomes 2.5 and the weight 1.2 / 2.5 = 0.48; their product is again the value
        // x cosine.
        for (int j = 0; j < 8; ++j) weight[j] = value[j] / pdf;
        return;
    }
    // The lost share of the slab, 1 - albedo / E, added to the weight keeps it bounded where the
    // refraction's density vanishes (an addition to the value x cosine would not be).
    float added[8] = {};
    const float inverseE = msDielectric(added, wi, wo, r.roughness, r.etaView[r.heroIndex],
                                        r.etaFar[r.heroIndex], ior, 1, multiScattering);
    pdf *= inverseE;
    // The density has been renormalised by now even when there is nothing to add.
    if (added[0] == 0) return;
    // One number for the whole spectrum, since only added[0] is read. The clamp matters when the
    // table values put albedo / E slightly above 1.
    const float lost = std::max(0.0f, 1 - (1 - 4 * kPi * added[0]) * inverseE);
    for (float& w : weight) w += lost;
}

// Returns the bare crossing terms. Its caller supplies the share, the medium and the compensation.
bool BsdfMSA::transmissionPdf(BsdfValue& out, const float (&T)[8], float etaView, float etaFar,
                              const float3& wi, const float3& wo, const float3& h,
                              const BsdfRecord& record) const {
    if (!(wi.z <= -kMin && h.z >= 0 && float3::dot(wi, h) <= 0)) return false;
    if (std::fabs(etaView - etaFar) <= kMin) {
        // An index-matched interface passes the light unchanged.
        out.pdf = 1;
        std::fill(std::begin(out.value), std::end(out.value), 1.0f);
        return true;
    }
    const float d = float3::dot(wo, h);
    const float ratio = etaView / etaFar;
    // Turns away directions that no accepted normal could have produced: both on one side, beyond
    // the critical angle, or with a mirror on the wrong side of the surface. Sampling passes its
    // own refracted direction through the same tests, so both keep the same set.
    if (float3::dot(wo, wi) > 0 || (1 - d * d) * ratio * ratio > 1 || 2 * d * h.z - wo.z < kMin ||
        -2 * float3::dot(wi, h) * h.z + wi.z < kMin)
        return false;
    out.pdf =
        ggx::transmissionTerms(out.value, T, wi, wo, h, record.lobe.roughness, etaView, etaFar);
    return out.pdf >= kMin;
}

void BsdfMSA::evaluate(BsdfValue& out, const float3& wiIn, const float3& woIn,
                       const BsdfRecord& record, float reflectProbability) const {
    const MicrofacetRecord& r = record.lobe;
    // Set before the early returns, which leave value unwritten or unfinished.
    out.pdf = 0;
    if (r.lambertian) {
        if (wiIn.z >= kMin) {
            out.pdf = wiIn.z * kInvPi;
            // The cosine over pi cancels between value x cosine and density, so the weight is the
            // colour itself.
            std::copy(std::begin(r.colour), std::end(r.colour), out.value);
        }
        return;
    }
    const AnisotropyTurn frame(r.rotation);
    const float3 wi = frame.into(wiIn), wo = frame.into(woIn);
    if (std::max(r.roughness.x, r.roughness.y) <= 0.005f) return;
    std::fill(std::begin(out.value), std::end(out.value), 0.0f);
    float F[8];
    if (!lobe.transmissive) {
        if (wi.z < kMin) return;
        const float3 h = unitOf(wi + wo);
        fresnelAt(F, float3::dot(wo, h), record, true);
        const float pdf = ggx::reflectionTerms(out.value, F, wi, wo, h, r.roughness);
        if (pdf < kMin) return;
        out.pdf = pdf;
        compensate(out.pdf, out.value, wi, wo, record);
        return;
    }
    const bool smooth = r.smoothness >= kSmooth && r.state->lobeBlend == 0;
    const float etaView = r.etaView[r.heroIndex], etaFar = r.etaFar[r.heroIndex];
    if (wi.z < kMin) {
        if (wi.z > -kMin || smooth) return;
        float3 h = unitOf(wi * etaFar + wo * etaView);
        // Brings h to wo's side. The sum leans toward wi, below the surface, when the far index is
        // the larger.
        if (etaView < etaFar) h = h * -1.0f;
        const float d = float3::dot(wo, h);
        if (d < kMin) return;
        fresnelAt(F, d, record, true);
        const float P = reflectProbability < 0 ? lobeProbability(meanOf(F)) : reflectProbability;
        const float Pt = 1 - P;
        if (Pt < kMin) return;
        float T[8];
        crossing(T, F, d, record);
        // Held in a local because transmissionPdf can write a small density and still return
        // false; out has to keep its 0 then.
        BsdfValue crossed;
        if (!transmissionPdf(crossed, T, etaView, etaFar, wi, wo, h, record)) return;
        if (throughMedium(record)) multiply(crossed.value, record.mediumTransmittance);
        out = crossed;
        // Taking a share leaves the product alone: pdf 2 and weight 0.9 with Pt = 0.9 become 1.8
        // and 1, and both pairs multiply to 1.8.
        out.pdf *= Pt;
        scale(out.value, 1 / Pt);
        compensate(out.pdf, out.value, wi, wo, record);
        return;
    }
    // sampleLobe sets the probability of reflecting to 0 here, so no mirror direction can have
    // been drawn.
    if (smooth && !(r.state->flags & ShadingState::kNoInsideRecord)) return;
    const float3 h = unitOf(wi + wo);
    const float d = float3::dot(wo, h);
    fresnelAt(F, d, record, true);
    float P = reflectProbability;
    if (P < 0) {
        float3 t;
        // Mirrors the sampler's rule for a normal that refracts nothing. Leaving it at the
        // Fresnel-based value would understate the density of such directions.
        P = refractedAt(t, wo, h, d, etaView / etaFar) ? lobeProbability(meanOf(F)) : 1;
    }
    // Keeps 1 / P bounded further down.
    if (P < kMin) return;
    const float pdf = ggx::reflectionTerms(out.value, F, wi, wo, h, r.roughness);
    if (pdf < kMin) return;
    out.pdf = P * pdf;
    scale(out.value, 1 / P);
    compensate(out.pdf, out.value, wi, wo, record);
}

// Works through prepared pairs instead of a generator. A return of 0 with attempts at 8 means that
// all of them were rejected and m is not to be used.
float BsdfMSA::sampleNormalFrom(float3& m, uint32& attempts, const float2 (&pairs)[8],
                                const float3& wo, const BsdfRecord& record) const {
    for (attempts = 1; attempts <= 8; ++attempts) {
        ggx::sampleVisibleNormalFloat(m, wo, record.lobe.roughness, pairs[attempts - 1]);
        if (const float d = acceptedCosine(m, wo)) return d;
    }
    attempts = 8;
    return 0;
}

float BsdfMSA::sampleNormal(float3& m, uint32& attempts, RandomManager& random, const float3& wo,
                            const BsdfRecord& record, float2 first) const {
    float2 u = first;
    for (attempts = 1;; ++attempts) {
        ggx::sampleVisibleNormalFloat(m, wo, record.lobe.roughness, u);
        if (const float d = acceptedCosine(m, wo)) return d;
        // Tested before the next draw, so a failed search takes seven extra pairs and not eight.
        if (attempts == 8) return 0;
        const math::Vec2f next = random.random2Float();
        u = float2(next.x, next.y);
    }
}

void BsdfMSA::sampleCosine(BsdfDraw& out, RandomManager& random, const BsdfRecord& record) const {
    const math::Vec2f u = random.sample2DFloat();
    // Squared cosine and squared radius add up to 1, which makes the direction unit length. For
    // u.x = 0.36 the cosine is 0.8, the radius 0.6 and the density 0.8 / pi = 0.255.
    const float cosine = std::sqrt(1 - u.x);
    out.pdf = 0;
    // A direction along the surface has almost no density. Only pdf is written then, and the rest
    // of out stays as it was.
    if (cosine < kMin) return;
    const float radius = std::sqrt(u.x), phi = 6.2831855f * u.y;
    out.pdf = cosine * kInvPi;
    std::copy(std::begin(record.lobe.colour), std::end(record.lobe.colour), out.weight);
    out.direction = float3(std::sin(phi) * radius, std::cos(phi) * radius, cosine);
    out.farIor = nullptr;
    out.lobe = 255;
    out.roughness = 0;
}

// Also hands back the reflectance at the drawn normal, which the caller can pass on to
// sampleReflection. For a Lambertian record it is the colour, and after a failed normal it is not
// written.
void BsdfMSA::sample(BsdfDraw& out, float (&fresnel)[8], RandomManager& random,
                     const BsdfRecord& record, const float3& woIn) const {
    if (record.lobe.lambertian) {
        std::copy(std::begin(record.lobe.colour), std::end(record.lobe.colour), fresnel);
        sampleCosine(out, random, record);
        return;
    }
    const float3 wo = AnisotropyTurn(record.lobe.rotation).into(woIn);
    const math::Vec2f pair = random.sample2DFloat();
    // Taken ahead of any retries, so the number that picks the lobe does not depend on how many
    // normals were rejected.
    const float u = random.sample1DFloat();
    float3 m;
    uint32 attempts;
    const float d = sampleNormal(m, attempts, random, wo, record, float2(pair.x, pair.y));
    if (d < kMin) {
        out.pdf = 0;
        return;
    }
    fresnelAt(fresnel, d, record, true);
    sampleWithNormal(out, fresnel, wo, m, u, record, -1);
}

// Expects wo and m in the lobe's frame and turns the direction back at the end. Every early return
// without a draw relies on the density having been set to 0 first.
void BsdfMSA::sampleLobe(BsdfDraw& out, const float (&fresnel)[8], const float3& wo,
                         const float3& m, float u, const BsdfRecord& record,
                         float reflectProbability) const {
    const MicrofacetRecord& r = record.lobe;
    const AnisotropyTurn frame(r.rotation);
    out.pdf = 0;
    const float d = float3::dot(wo, m);
    const float3 mirror = m * (2 * d) - wo;
    float P = 1;
    float F[8];
    std::copy(std::begin(fresnel), std::end(fresnel), F);
    if (!lobe.transmissive) {
        if (mirror.z < kMin) return;
    } else {
        P = reflectProbability < 0 ? lobeProbability(meanOf(F)) : reflectProbability;
        const float etaView = r.etaView[r.heroIndex], etaFar = r.etaFar[r.heroIndex];
        const bool smooth = r.smoothness >= kSmooth && r.state->lobeBlend == 0;
        // Comes before the mirror test because a straight crossing does not depend on where the
        // mirror goes. A u below P falls through to the reflection.
        if (smooth || std::fabs(etaView - etaFar) <= kMin) {
            if (smooth && !(r.state->flags & ShadingState::kNoInsideRecord)) {
                P = 0;
                // Makes the crossing take everything, since 1 - F becomes 1 where no transmittance
                // was measured.
                std::fill(std::begin(F), std::end(F), 0.0f);
            }
            if (u >= P) {
                out.direction = frame.back(wo * -1.0f);
                crossing(out.weight, F, d, record);
                if (throughMedium(record)) multiply(out.weight, record.mediumTransmittance);
                out.pdf = 1 - P;
                // With F and P both 0.04 the weight is 0.96 / 0.96 = 1 and the density 0.96, so
                // their product is the transmitted part.
                scale(out.weight, 1 / out.pdf);
                out.farIor = r.etaFar;
                // No lobe has this value; sampleWithNormal tests for it to skip the compensation.
                out.roughness = -1;
                out.lobe = 255;
                return;
            }
        }
        if (mirror.z < kMin) return;
        // A normal that refracts nothing reflects all it gets, whichever lobe u picks, so that
        // every accepted normal carries the slab's lost share; evaluation finds the same
        // probability for the mirror.
        float3 t;
        if (!refractedAt(t, wo, m, d, etaView / etaFar)) P = 1;
        if (u >= P) {
            float T[8];
            crossing(T, F, d, record);
            BsdfValue crossed;
            if (!transmissionPdf(crossed, T, etaView, etaFar, t, wo, m, record)) return;
            if (throughMedium(record)) multiply(crossed.value, record.mediumTransmittance);
            std::copy(std::begin(crossed.value), std::end(crossed.value), out.weight);
            // Reached only with u at or above P, so with u below 1 the divisor stays above 0.
            scale(out.weight, 1 / (1 - P));
            out.pdf = crossed.pdf * (1 - P);
            out.direction = frame.back(t);
            out.farIor = r.etaFar;
            // The direction holds for the hero's indices, so a dispersive lobe reports which
            // wavelength that was.
            out.lobe = lobe.dispersive ? r.heroIndex : 255;
            out.roughness = smoothnessOf(r.roughness);
            return;
        }
    }
    std::fill(std::begin(out.weight), std::end(out.weight), 0.0f);
    const float pdf = ggx::reflectionTerms(out.weight, F, mirror, wo, m, r.roughness);
    if (pdf < kMin) return;
    out.direction = frame.back(mirror);
    // Cannot divide by 0: a conductor has P = 1, and a transmissive lobe arrives here only with u
    // below P.
    scale(out.weight, 1 / P);
    out.pdf = pdf * P;
    out.farIor = nullptr;
    out.roughness = smoothnessOf(r.roughness);
    out.lobe = 255;
}

void BsdfMSA::sampleWithNormal(BsdfDraw& out, const float (&fresnel)[8], const float3& wo,
                               const float3& m, float u, const BsdfRecord& record,
                               float reflectProbability) const {
    sampleLobe(out, fresnel, wo, m, u, record, reflectProbability);
    // The order of the tests matters, as roughness is not set when the draw failed.
    if (out.pdf < kMin || out.roughness == -1) return;
    // The lookups read cosines alone, which the turn back leaves as they were.
    compensate(out.pdf, out.weight, out.direction, wo, record);
}

// Reflects about a given normal without any choice of lobe, so the density holds no share. The
// return value decides whether there is a draw: a mirror below the surface returns before out is
// touched.
bool BsdfMSA::sampleReflection(BsdfDraw& out, const float (&fresnel)[8], const float3& wo,
                               const float3& m, const BsdfRecord& record) const {
    const float3 mirror = m * (2 * float3::dot(wo, m)) - wo;
    if (mirror.z < kMin) return false;
    std::fill(std::begin(out.weight), std::end(out.weight), 0.0f);
    out.pdf = ggx::reflectionTerms(out.weight, fresnel, mirror, wo, m, record.lobe.roughness);
    if (out.pdf < kMin) return false;
    out.direction = AnisotropyTurn(record.lobe.rotation).back(mirror);
    out.farIor = nullptr;
    out.lobe = 255;
    out.roughness = smoothnessOf(record.lobe.roughness);
    compensate(out.pdf, out.weight, out.direction, wo, record);
    return true;
}

}  // namespace qm::vessa
