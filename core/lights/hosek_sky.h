#pragma once

#include "core/engine/environment_makers.h"
#include "core/sampling/spectrum.h"
#include "core/world/environment.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

struct SkyModelData;

// The physical clear sky of every "skyDome" node: the spectral sky model with its ground albedo,
// one model state per spectral bin, and the solar disk of the same model.
class HosekSky : public Environment {
public:
    enum LowerDome : uint32 { kNone = 0, kGround = 1, kExtend = 2, kReflect = 3 };

    // A sky over the model data; null data (a damaged table) refuses every update.
    explicit HosekSky(const SkyModelData* model);

    // Re-reads turbidity, ground albedo and lower dome from `from`; false, with one error naming
    // the node, when the model data is damaged. NaN turbidity and albedo take the defaults.
    bool update(const vessa_sdk::Node& from);

    bool isProcedural() const override { return true; }
    void prepare(Scene& scene) override;
    uint32 radiance(float (&out)[8], const WavelengthSet& wavelengths,
                    const float3& direction) const override;
    void skyRadiance(float (&out)[8], const WavelengthSet& wavelengths, const float3& direction,
                     float scale) const override;

    RegularSpectrum groundAlbedo;  // 256 samples over 380-725 nm
    float turbidity = 3;
    uint32 lowerDome = kNone;

private:
    // (1 + s.z)^32 for a sun below the horizon, else 1.
    float belowHorizonScale() const;

    const SkyModelData* m_model;
};

// The maker of skies over the model data `model` gives when a sky is made; the library registers
// it over the embedded table.
EnvironmentMaker hosekSkyMaker(const SkyModelData* (*model)());

}  // namespace qm::vessa
