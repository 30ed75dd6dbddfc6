// The BSDF at a hit with both densities, for the solvers that join paths from the light and from
// the eye: directions in double precision, spectra in single, each step the twin of the single
// precision one so that the forward half agrees with it. The conductor's compensation goes through
// the paired lookup; the dielectric's takes the lost share of each direction's own column, as the
// single-precision form does.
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

namespace qm::vessa {

namespace {

constexpr double kCut = 1e-6;
constexpr double kOneOverPi = 0.3183098861837907;
constexpr float kPiFloat = 3.14159265f;

using PairFrame = AnisotropyFrame<double>;

void scaleBoth(float (&w)[2][8], float s) {
    for (auto& half : w)
        for (float& x : half) x *= s;
}

void multiplyBoth(float (&w)[2][8], const float (&by)[8]) {
    for (auto& half : w)
        for (int j = 0; j < 8; ++j) half[j] *= by[j];
}

void clear(BsdfValuePair& out) {
    out.pdf[0] = out.pdf[1] = 0;
}

// A density that divided by a vanishing cosine or pdf is no contribution.
template <typename Pair>
void dropNonFinite(Pair& out) {
    if (!std::isfinite(out.pdf[0]) || !std::isfinite(out.pdf[1])) out.pdf[0] = out.pdf[1] = 0;
}

}  // namespace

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
        const bool far = half == 1 && crossed;
        float added[8] = {};
        const float3 view = narrow(views[half]);
        const float inverseE = msDielectric(added, view, view, r.roughness, far ? etaFar : etaView,
                                            far ? etaView : etaFar, ior, 1, multiScattering);
        pdf[half] *= inverseE;
        if (added[0] == 0) continue;
        const float lost = std::max(0.0f, 1 - (1 - 4 * kPiFloat * added[0]) * inverseE);
        for (float& w : weight[half]) w += lost;
    }
}

bool BsdfMSA::transmissionPdfPair(BsdfValuePair& out, const float (&T)[8], float etaView,
                                  float etaFar, const double3& wi, const double3& wo,
                                  const double3& h, const BsdfRecord& record) const {
    if (!(wi.z <= -kCut && h.z >= 0 && double3::dot(wi, h) <= 0)) return false;
    if (std::fabs(etaView - etaFar) <= kCut) {
        out.pdf[0] = out.pdf[1] = 1;
        for (auto& half : out.value) std::fill(std::begin(half), std::end(half), 1.0f);
        return true;
    }
    const double d = double3::dot(wo, h);
    const double ratio = double(etaView) / etaFar;
    if (double3::dot(wo, wi) > 0 || (1 - d * d) * ratio * ratio > 1 || 2 * d * h.z - wo.z < kCut ||
        -2 * double3::dot(wi, h) * h.z + wi.z < kCut)
        return false;
    // The paired terms take the reflectance the crossing leaves.
    float reflected[8];
    for (int j = 0; j < 8; ++j) reflected[j] = 1 - T[j];
    for (auto& half : out.value) std::fill(std::begin(half), std::end(half), 0.0f);
    ggx::transmissionTermsPair(out.pdf, out.value[0], out.value[1], reflected, wi, wo, h,
                               record.lobe.roughness, etaView, etaFar);
    return out.pdf[0] >= kCut;
}

void BsdfMSA::evaluatePair(BsdfValuePair& out, const double3& wiIn, const double3& woIn,
                           const BsdfRecord& record, float reflectProbability,
                           PairLookup lookup) const {
    const MicrofacetRecord& r = record.lobe;
    clear(out);
    if (r.lambertian) {
        if (wiIn.z >= kCut && woIn.z >= kCut) {
            out.pdf[0] = wiIn.z * kOneOverPi;
            out.pdf[1] = woIn.z * kOneOverPi;
            for (auto& half : out.value) std::copy(std::begin(r.colour), std::end(r.colour), half);
        }
        return;
    }
    const PairFrame frame(r.rotation);
    const double3 wi = frame.into(wiIn), wo = frame.into(woIn);
    if (std::max(r.roughness.x, r.roughness.y) <= 0.005f) return;
    for (auto& half : out.value) std::fill(std::begin(half), std::end(half), 0.0f);
    float F[8];
    if (!lobe.transmissive) {
        if (wi.z < kCut) return;
        const double3 h = unitOf(wi + wo);
        fresnelAt(F, float(double3::dot(wo, h)), record, true);
        ggx::reflectionTermsPair(out.pdf, out.value[0], out.value[1], F, wi, wo, h, r.roughness);
        if (out.pdf[0] < kCut) return clear(out);
        compensatePair(out.pdf, out.value, wi, wo, record, lookup);
        return dropNonFinite(out);
    }
    const bool smooth = r.smoothness >= kSmooth && r.state->lobeBlend == 0;
    const float etaView = r.etaView[r.heroIndex], etaFar = r.etaFar[r.heroIndex];
    if (wi.z < kCut) {
        if (wi.z > -kCut || smooth) return;
        double3 h = unitOf(wi * double(etaFar) + wo * double(etaView));
        if (etaView < etaFar) h = h * -1.0;
        const double d = double3::dot(wo, h);
        if (d < kCut) return;
        fresnelAt(F, float(d), record, true);
        const float P = reflectProbability < 0 ? lobeProbability(meanOf(F)) : reflectProbability;
        const float Pt = 1 - P;
        if (Pt < kCut) return;
        float T[8];
        crossing(T, F, float(d), record);
        if (!transmissionPdfPair(out, T, etaView, etaFar, wi, wo, h, record)) return clear(out);
        if (throughMedium(record)) multiplyBoth(out.value, record.mediumTransmittance);
        out.pdf[0] *= Pt;
        out.pdf[1] *= Pt;
        scaleBoth(out.value, 1 / Pt);
        compensatePair(out.pdf, out.value, wi, wo, record, lookup);
        return dropNonFinite(out);
    }
    if (smooth && !(r.state->flags & ShadingState::kNoInsideRecord)) return;
    const double3 h = unitOf(wi + wo);
    const double d = double3::dot(wo, h);
    fresnelAt(F, float(d), record, true);
    float P = reflectProbability;
    if (P < 0) {
        double3 t;
        P = refractedAt(t, wo, h, d, double(etaView) / etaFar) ? lobeProbability(meanOf(F)) : 1;
    }
    if (P < kCut) return;
    ggx::reflectionTermsPair(out.pdf, out.value[0], out.value[1], F, wi, wo, h, r.roughness);
    if (out.pdf[0] < kCut) return clear(out);
    out.pdf[0] *= P;
    out.pdf[1] *= P;
    scaleBoth(out.value, 1 / P);
    compensatePair(out.pdf, out.value, wi, wo, record, lookup);
    dropNonFinite(out);
}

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
    attempts = 8;
    return 0;
}

void BsdfMSA::samplePairFrom(BsdfDrawPair& out, float (&fresnel)[8], const float2 (&pairs)[8],
                             float u, const BsdfRecord& record, const double3& woIn,
                             PairLookup lookup) const {
    out.pdf[0] = out.pdf[1] = 0;
    const double3 wo = PairFrame(record.lobe.rotation).into(woIn);
    double3 m;
    uint32 attempts;
    const double d = sampleNormalPairFrom(m, attempts, pairs, wo, record);
    if (d < kCut) return;
    fresnelAt(fresnel, float(d), record, true);
    sampleWithNormalPair(out, fresnel, wo, m, u, record, -1, lookup);
}

bool BsdfMSA::sampleReflectionPair(BsdfDrawPair& out, const float (&fresnel)[8], const double3& wo,
                                   const double3& m, const BsdfRecord& record,
                                   PairLookup lookup) const {
    out.pdf[0] = out.pdf[1] = 0;
    const double3 mirror = m * (2 * double3::dot(wo, m)) - wo;
    if (mirror.z < kCut) return false;
    for (auto& half : out.weight) std::fill(std::begin(half), std::end(half), 0.0f);
    ggx::reflectionTermsPair(out.pdf, out.weight[0], out.weight[1], fresnel, mirror, wo, m,
                             record.lobe.roughness);
    if (out.pdf[0] < kCut) {
        out.pdf[0] = out.pdf[1] = 0;
        return false;
    }
    out.direction = PairFrame(record.lobe.rotation).back(mirror);
    out.farIor = nullptr;
    out.lobe = 255;
    out.roughness = smoothnessOf(record.lobe.roughness);
    compensatePair(out.pdf, out.weight, out.direction, wo, record, lookup);
    dropNonFinite(out);
    return out.pdf[0] >= kCut;
}

void BsdfMSA::samplePair(BsdfDrawPair& out, float (&fresnel)[8], RandomManager& random,
                         const BsdfRecord& record, const double3& woIn, PairLookup lookup) const {
    out.pdf[0] = out.pdf[1] = 0;
    if (record.lobe.lambertian) {
        std::copy(std::begin(record.lobe.colour), std::end(record.lobe.colour), fresnel);
        BsdfDraw draw;
        sampleCosine(draw, random, record);
        if (draw.pdf < kCut || woIn.z < kCut) return;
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
    const float u = random.sample1DFloat();
    double3 m;
    uint32 attempts;
    const double d = sampleNormalPair(m, attempts, random, wo, record, float2(pair.x, pair.y));
    if (d < kCut) return;
    fresnelAt(fresnel, float(d), record, true);
    sampleWithNormalPair(out, fresnel, wo, m, u, record, -1, lookup);
}

void BsdfMSA::sampleWithNormalPair(BsdfDrawPair& out, const float (&fresnel)[8], const double3& wo,
                                   const double3& m, float u, const BsdfRecord& record,
                                   float reflectProbability, PairLookup lookup) const {
    sampleLobePair(out, fresnel, wo, m, u, record, reflectProbability);
    if (out.pdf[0] < kCut || out.roughness == -1) return;
    compensatePair(out.pdf, out.weight, out.direction, wo, record, lookup);
    dropNonFinite(out);
}

void BsdfMSA::sampleLobePair(BsdfDrawPair& out, const float (&fresnel)[8], const double3& wo,
                             const double3& m, float u, const BsdfRecord& record,
                             float reflectProbability) const {
    const MicrofacetRecord& r = record.lobe;
    const PairFrame frame(r.rotation);
    out.pdf[0] = out.pdf[1] = 0;
    const double d = double3::dot(wo, m);
    const double3 mirror = m * (2 * d) - wo;
    float P = 1;
    float F[8];
    std::copy(std::begin(fresnel), std::end(fresnel), F);
    if (!lobe.transmissive) {
        if (mirror.z < kCut) return;
    } else {
        P = reflectProbability < 0 ? lobeProbability(meanOf(F)) : reflectProbability;
        const float etaView = r.etaView[r.heroIndex], etaFar = r.etaFar[r.heroIndex];
        const bool smooth = r.smoothness >= kSmooth && r.state->lobeBlend == 0;
        if (smooth || std::fabs(etaView - etaFar) <= kCut) {
            if (smooth && !(r.state->flags & ShadingState::kNoInsideRecord)) {
                P = 0;
                std::fill(std::begin(F), std::end(F), 0.0f);
            }
            if (u >= P) {
                out.direction = frame.back(wo * -1.0);
                crossing(out.weight[0], F, float(d), record);
                if (throughMedium(record))
                    for (int j = 0; j < 8; ++j) out.weight[0][j] *= record.mediumTransmittance[j];
                std::copy(std::begin(out.weight[0]), std::end(out.weight[0]), out.weight[1]);
                out.pdf[0] = out.pdf[1] = 1 - P;
                scaleBoth(out.weight, 1 / (1 - P));
                out.farIor = r.etaFar;
                out.roughness = -1;
                out.lobe = 255;
                return;
            }
        }
        if (mirror.z < kCut) return;
        // As in the single-precision sampler: a normal that refracts nothing reflects whichever
        // lobe u picks.
        double3 t;
        if (!refractedAt(t, wo, m, d, double(etaView) / etaFar)) P = 1;
        if (u >= P) {
            float T[8];
            crossing(T, F, float(d), record);
            BsdfValuePair crossed;
            if (!transmissionPdfPair(crossed, T, etaView, etaFar, t, wo, m, record)) return;
            if (throughMedium(record)) multiplyBoth(crossed.value, record.mediumTransmittance);
            std::copy(&crossed.value[0][0], &crossed.value[0][0] + 16, &out.weight[0][0]);
            scaleBoth(out.weight, 1 / (1 - P));
            out.pdf[0] = crossed.pdf[0] * (1 - P);
            out.pdf[1] = crossed.pdf[1] * (1 - P);
            out.direction = frame.back(t);
            out.farIor = r.etaFar;
            out.lobe = lobe.dispersive ? r.heroIndex : 255;
            out.roughness = smoothnessOf(r.roughness);
            return;
        }
    }
    for (auto& half : out.weight) std::fill(std::begin(half), std::end(half), 0.0f);
    ggx::reflectionTermsPair(out.pdf, out.weight[0], out.weight[1], F, mirror, wo, m, r.roughness);
    if (out.pdf[0] < kCut) {
        out.pdf[0] = out.pdf[1] = 0;
        return;
    }
    out.direction = frame.back(mirror);
    scaleBoth(out.weight, 1 / P);
    out.pdf[0] *= P;
    out.pdf[1] *= P;
    out.farIor = nullptr;
    out.roughness = smoothnessOf(r.roughness);
    out.lobe = 255;
}

}  // namespace qm::vessa
