// The microfacet BSDF of the glossy and transparent materials: one GGX lobe (a conductor or a
// dielectric) with the medium below its interface, compensated for the light that bounces
// between facets through the multiple-scattering tables, set up from a material's nodes and
// evaluated and sampled for the eight wavelengths of a path.
#pragma once

#include "core/materials/bsdf.h"
#include "core/materials/layer_medium.h"
#include "core/materials/microfacet_ggx.h"
#include "core/materials/shading_records.h"

namespace qm::vessa {

// What the BSDF keeps of one hit: the lobe's part, then the medium's spectra.
struct alignas(16) BsdfRecord {
    MicrofacetRecord lobe;
    float mediumTransmittance[8];  // the interior's colour, for media without depth
    float mediumSpectrum[8];       // the interior's scattering coefficients
};
static_assert(sizeof(BsdfRecord) <= 192);

// An evaluated direction: the density and the weight value x cosine / pdf.
struct BsdfValue {
    float pdf = 0;
    float value[8] = {};
};

// A drawn direction. The weight is value x cosine / pdf; a pdf below 1e-6 is no sample.
struct BsdfDraw {
    float pdf = 0;
    float weight[8] = {};
    float3 direction;
    const float* farIor = nullptr;  // the indices entered on transmission; null on reflection
    float roughness = 0;            // -1: a straight (delta) crossing
    uint8 lobe = 255;               // 255: all wavelengths, else the one the sample stands for
};

// An evaluated direction pair for the solvers that connect paths from both ends: the density of
// wi drawn from wo (forward) and of wo drawn from wi (reverse), each with its weight.
struct BsdfValuePair {
    double pdf[2] = {0, 0};
    float value[2][8] = {};
};

// A drawn direction with both densities and weights; pdf[0] below 1e-6 is no sample.
struct BsdfDrawPair {
    double pdf[2] = {0, 0};
    float weight[2][8] = {};
    double3 direction;
    const float* farIor = nullptr;
    float roughness = 0;  // -1: a straight (delta) crossing
    uint8 lobe = 255;
};

// How the paired lookups apply the tables' compensation: `swap` names the value that takes the
// ratio of the two E values, `cosineTable` the table with the light's cosine (the single-precision
// form's lobe blend 1; the plain table is its blend 0).
struct PairLookup {
    bool swap = false;
    bool cosineTable = false;
};

class BsdfMSA final : public Bsdf {
public:
    static constexpr uint32 kRecordSize = 192;
    static constexpr float kSmooth =
        0.995f;  // at or above it a dielectric is a mirror and a window

    // ---- The interface ----
    bool reflects() const override { return true; }
    bool transmits() const override { return lobe.transmissive; }
    bool isThinTransmitter() const override { return lobe.transmissive && ior == 0; }
    bool refracts() const override { return ior > 0; }
    float minSmoothness() const override { return m_minSmoothness; }
    float maxSmoothness() const override { return m_maxSmoothness; }
    bool isTextured() const override;
    uint32 recordSize() const override { return kRecordSize; }
    void setup(void* record, ShadingState& state, const float (&etaView)[8], const float* etaFar,
               uint8 heroIndex, bool withMedium) const override;

    // ---- Set-up from a material's nodes (never while rendering) ----
    // Mode 0: a layer with a real depth (no medium, no stored index); 1, 2 and 4: other layers
    // and sheets (an unbounded medium, the "ior" value stored); 3: the material's own conductor
    // or dielectric node. A "complexIor" node is set up by its tabulated index in every mode.
    void setupFromNode(const vessa_sdk::Node& node, uint32 mode);
    void setupTabulatedConductor(const ComplexIorSpectra& table, vessa_sdk::Input roughnessIn,
                                 vessa_sdk::Input anisotropyIn, vessa_sdk::Input rotationIn,
                                 vessa_sdk::Node film, bool transmissive);
    void setupTabulatedDielectric(const ComplexIorSpectra& table, vessa_sdk::Input roughnessIn,
                                  vessa_sdk::Input anisotropyIn, vessa_sdk::Input rotationIn,
                                  vessa_sdk::Node film, bool dispersive);
    void setupColourConductor(vessa_sdk::Input reflectanceIn, vessa_sdk::Input roughnessIn,
                              vessa_sdk::Input anisotropyIn, vessa_sdk::Input rotationIn,
                              vessa_sdk::Node film);
    void setupDielectric(const ComplexIorSpectra* table, vessa_sdk::Input roughnessIn,
                         vessa_sdk::Input anisotropyIn, vessa_sdk::Input rotationIn,
                         vessa_sdk::Input iorIn, vessa_sdk::Input abbeIn, vessa_sdk::Node film,
                         vessa_sdk::Input transmittanceIn, float depth, vessa_sdk::Node scattering,
                         bool dispersive, bool multiScatteringIn);

    // ---- At a hit (any render thread; nothing allocates, locks or logs) ----
    // Directions are unit vectors of the shading frame, wo toward the viewer. A negative
    // reflectProbability is computed from the Fresnel.
    void evaluate(BsdfValue& out, const float3& wi, const float3& wo, const BsdfRecord& record,
                  float reflectProbability = -1) const;
    // `fresnel` receives the reflectance at the drawn normal.
    void sample(BsdfDraw& out, float (&fresnel)[8], RandomManager& random, const BsdfRecord& record,
                const float3& wo) const;
    // The continuation at the normal m (wo already in the anisotropy frame), the lobe chosen by
    // u; with the multiple-scattering compensation.
    void sampleWithNormal(BsdfDraw& out, const float (&fresnel)[8], const float3& wo,
                          const float3& m, float u, const BsdfRecord& record,
                          float reflectProbability) const;
    // The same without the compensation.
    void sampleLobe(BsdfDraw& out, const float (&fresnel)[8], const float3& wo, const float3& m,
                    float u, const BsdfRecord& record, float reflectProbability) const;
    // The mirror of wo about m alone, compensated; false where it leaves no light.
    bool sampleReflection(BsdfDraw& out, const float (&fresnel)[8], const float3& wo,
                          const float3& m, const BsdfRecord& record) const;
    // The Lambertian fallback's cosine-distributed direction.
    void sampleCosine(BsdfDraw& out, RandomManager& random, const BsdfRecord& record) const;
    // A visible normal m for wo whose mirror leaves above the surface, from `first` and up to
    // seven more pairs; returns wo.m, 0 when eight tries fail. `attempts` counts the tries.
    float sampleNormal(float3& m, uint32& attempts, RandomManager& random, const float3& wo,
                       const BsdfRecord& record, float2 first) const;
    float sampleNormalFrom(float3& m, uint32& attempts, const float2 (&pairs)[8], const float3& wo,
                           const BsdfRecord& record) const;
    // The lobe's reflectance at the cosine x; `swap` orders a dielectric's indices (view, far).
    void fresnelAt(float (&out)[8], float x, const BsdfRecord& record, bool swap) const;
    // The refraction of wo into wi (below the surface) at the half vector h; false where it
    // carries nothing.
    // T is the interface's transmittance there.
    bool transmissionPdf(BsdfValue& out, const float (&T)[8], float etaView, float etaFar,
                         const float3& wi, const float3& wo, const float3& h,
                         const BsdfRecord& record) const;

    // ---- The same with both densities, in double precision ----
    // The forward half equals `evaluate` and the reverse half is the forward of the call seen
    // from wi (across a dielectric: from its other side).
    void evaluatePair(BsdfValuePair& out, const double3& wi, const double3& wo,
                      const BsdfRecord& record, float reflectProbability = -1,
                      PairLookup lookup = {}) const;
    void samplePair(BsdfDrawPair& out, float (&fresnel)[8], RandomManager& random,
                    const BsdfRecord& record, const double3& wo, PairLookup lookup = {}) const;
    // The normal sampler of `sampleNormal` with the lobe's double visible-normal sampler.
    double sampleNormalPair(double3& m, uint32& attempts, RandomManager& random, const double3& wo,
                            const BsdfRecord& record, float2 first) const;
    double sampleNormalPairFrom(double3& m, uint32& attempts, const float2 (&pairs)[8],
                                const double3& wo, const BsdfRecord& record) const;
    // `samplePair` from eight given pairs and the lobe selector u.
    void samplePairFrom(BsdfDrawPair& out, float (&fresnel)[8], const float2 (&pairs)[8], float u,
                        const BsdfRecord& record, const double3& wo, PairLookup lookup = {}) const;
    // The mirror of wo (in the anisotropy frame) about m alone, compensated; false where it
    // leaves no light.
    bool sampleReflectionPair(BsdfDrawPair& out, const float (&fresnel)[8], const double3& wo,
                              const double3& m, const BsdfRecord& record,
                              PairLookup lookup = {}) const;
    // The continuation at m with the reflectance at wo.m computed here, or given (`fresnel`).
    void sampleWithNormalPair(BsdfDrawPair& out, const double3& wo, const double3& m, float u,
                              const BsdfRecord& record, float reflectProbability,
                              PairLookup lookup = {}) const;
    void sampleWithFresnelPair(BsdfDrawPair& out, const float (&fresnel)[8], const double3& wo,
                               const double3& m, float u, const BsdfRecord& record,
                               float reflectProbability, PairLookup lookup = {}) const;
    void sampleLobePair(BsdfDrawPair& out, const float (&fresnel)[8], const double3& wo,
                        const double3& m, float u, const BsdfRecord& record,
                        float reflectProbability) const;
    bool transmissionPdfPair(BsdfValuePair& out, const float (&T)[8], float etaView, float etaFar,
                             const double3& wi, const double3& wo, const double3& h,
                             const BsdfRecord& record) const;

    // ---- The branches of the paired forms, for callers that follow each on its own ----
    // Directions are in the anisotropy frame unless said otherwise; each returns false where the
    // branch carries nothing (forward pdf below 1e-6).
    // The lobe's reflection of wo into wi about h with the reflectance F, uncompensated.
    bool reflectionPdfPair(BsdfValuePair& out, const float (&F)[8], const double3& wi,
                           const double3& wo, const double3& h, const BsdfRecord& record) const;
    // The same compensated; a dielectric's densities take the reflection share (negative:
    // computed from the mean of F) and its weights the inverse.
    bool reflectionPair(BsdfValuePair& out, const float (&F)[8], const double3& wi,
                        const double3& wo, const double3& h, const BsdfRecord& record,
                        float reflectProbability = -1, PairLookup lookup = {}) const;
    // The reflection and the refraction parts of `evaluatePair` (shading-frame directions).
    bool evaluateReflectionPair(BsdfValuePair& out, const double3& wi, const double3& wo,
                                const BsdfRecord& record, PairLookup lookup = {}) const;
    bool evaluateTransmissionPair(BsdfValuePair& out, const double3& wi, const double3& wo,
                                  const BsdfRecord& record, PairLookup lookup = {}) const;
    // The crossing at m of a lobe without stored index, as `sampleLobePair` draws it; the
    // second form adds the compensation.
    bool sampleTransmissionPair(BsdfDrawPair& out, const float (&fresnel)[8], const double3& wo,
                                const double3& m, const BsdfRecord& record,
                                float reflectProbability = -1) const;
    bool sampleTransmissionPairMs(BsdfDrawPair& out, const float (&fresnel)[8], const double3& wo,
                                  const double3& m, const BsdfRecord& record,
                                  float reflectProbability = -1, PairLookup lookup = {}) const;
    // Both branches at one normal: out[0] the mirror, out[1] the crossing, each weight times the
    // branch's share so that the two together stand for the lobe; the second form compensated.
    void sampleSplitPair(BsdfDrawPair (&out)[2], const float (&fresnel)[8], const double3& wo,
                         const double3& m, const BsdfRecord& record,
                         float reflectProbability = -1) const;
    void sampleSplitPairWithMs(BsdfDrawPair (&out)[2], const float (&fresnel)[8], const double3& wo,
                               const double3& m, const BsdfRecord& record,
                               float reflectProbability = -1, PairLookup lookup = {}) const;

    MicrofacetGGX lobe;
    LayerMedium medium;
    float ior = 0;  // the stored scalar index; 0: the lobe does not refract
    bool multiScattering = false;

private:
    void setSmoothnessRange();
    // The multiple-scattering compensation of a reflection or refraction into wi of density pdf
    // and weight (both with the lobe's probability).
    void compensate(float& pdf, float (&weight)[8], const float3& wi, const float3& wo,
                    const BsdfRecord& record) const;
    void compensatePair(double (&pdf)[2], float (&weight)[2][8], const double3& wi,
                        const double3& wo, const BsdfRecord& record, PairLookup lookup) const;
    // A paired draw's compensation, skipped for straight crossings.
    void compensateDrawPair(BsdfDrawPair& out, const double3& wo, const BsdfRecord& record,
                            PairLookup lookup) const;
    // The refraction part of `evaluatePair` (anisotropy-frame directions, wi below).
    bool refractionPair(BsdfValuePair& out, const double3& wi, const double3& wo,
                        const BsdfRecord& record, float reflectProbability,
                        PairLookup lookup) const;
    // Whether a transmissive lobe crosses straight: a window or an index-matched interface.
    bool crossesStraight(const BsdfRecord& record) const;
    // The share of a transmissive lobe's draws at m that reflect; clears F for a window whose
    // inside is recorded (it only passes) and is 1 where m refracts nothing.
    float reflectShare(float (&F)[8], const double3& wo, const double3& m, const BsdfRecord& record,
                       float reflectProbability) const;
    // The uncompensated mirror and crossing draws at m, with the reflection share P.
    bool mirrorPair(BsdfDrawPair& out, const float (&F)[8], const double3& wo, const double3& m,
                    float P, const BsdfRecord& record) const;
    bool crossingPair(BsdfDrawPair& out, const float (&F)[8], const double3& wo, const double3& m,
                      float P, const BsdfRecord& record) const;
    // Both branches at m; `compensated` null: without the compensation.
    void splitPair(BsdfDrawPair (&out)[2], const float (&fresnel)[8], const double3& wo,
                   const double3& m, const BsdfRecord& record, float reflectProbability,
                   const PairLookup* compensated) const;
    // What the interface passes at the cosine x: the coating's transmittance, or 1 - F.
    void crossing(float (&out)[8], const float (&F)[8], float x, const BsdfRecord& record) const;
    // Whether a crossing also takes the medium's colour: a medium without depth, on a path that
    // brings no record of the inside.
    bool throughMedium(const BsdfRecord& record) const;

    float m_minSmoothness = 0, m_maxSmoothness = 1;
};

}  // namespace qm::vessa
