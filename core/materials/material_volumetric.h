#pragma once

#include "core/materials/shading_records.h"
#include "core/world/material.h"

namespace qm::vessa {

// A homogeneous participating medium behind an invisible, index-matched surface: every path
// passes the surface straight on, and the surface only announces the medium inside, with its
// spectral scattering and extinction and the anisotropy of its phase function.
class MaterialVolumetric : public Material {
public:
    // Volumes rank after every surface medium: a path in glass ignores a fog's boundary.
    static constexpr int32 kPriorityShift = 100000000;
    static constexpr float kDensityFloor = 1e-5f;

    // The per-hit record: the medium's two spectra at the hit and the interface record the
    // surface hands on (a copy of the outside one, as the surface is index-matched).
    struct HitRecord {
        float extinction[8];
        float scattering[8];
        InterfaceRecord interface;
    };

    explicit MaterialVolumetric(const vessa_sdk::Node& node);

    // Re-reads the material from `from`; always true.
    bool update(const vessa_sdk::Node& from);

    // The medium's scattering and extinction at the context's point and the set's wavelengths.
    void coefficients(float (&scattering)[8], float (&extinction)[8], PathEvalCtx& ctx,
                      const WavelengthSet& wavelengths) const;

    void prepare() override;
    bool setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                      const float3& geometricNormal, const InterfaceRecord* outside,
                      const InterfaceRecord* inside, int32 wavelengthIndex,
                      bool normalOnly) const override;
    bool mediumAttenuation(float (&attenuation)[8], PathEvalCtx& ctx,
                           const WavelengthSet& wavelengths) const override;
    bool ior(float (&out)[8], const float (&surrounding)[8], PathEvalCtx& ctx,
             const WavelengthSet& wavelengths) const override;
    float opacity(float (&tint)[8], PathEvalCtx& ctx) const override;
    void sample(BsdfSample& out, RandomManager& sampler, ShadingState& state) const override;
    void sampleOld(BsdfSampleOld& list, ShadingState& state) const override;
    void evaluateOld(MaterialEvaluateOld& list, const double3& wi, const double3& geometricNormal,
                     ShadingState& state) const override;
    bool isVolumetric() const override;
    void interiorMedium(MediumRecord& out, PathEvalCtx& ctx,
                        const WavelengthSet& wavelengths) const override;

    float scatteringDensity = kDensityFloor;
    float absorptionDensity = 0;
    float anisotropy = 0;
    math::Vec3f scatteringColour{1, 1, 1};      // each component at most 1
    math::Vec3f absorptionComplement{0, 0, 0};  // 1 - the absorption colour, in [0, 1]
    vessa_sdk::Input scatteringColourInput;
    vessa_sdk::Input scatteringDensityInput;
    vessa_sdk::Input absorptionColourInput;
    vessa_sdk::Input absorptionDensityInput;

private:
    void read(const vessa_sdk::Node& from);
    // Scales a density read from the node: the node's units are ten times the medium's.
    float densityScale() const { return node ? 0.1f : 1.0f; }
};

}  // namespace qm::vessa
