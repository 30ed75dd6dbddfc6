#pragma once

#include "core/sampling/spectral_grid.h"
#include "core/world/emitter.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// The light of every emitting surface: "emitter" material nodes, and the emitter node the
// surface factory makes for an "areaLight". Its radiance is its colour (or the spectrum of a
// "temperature" or "spd" node behind it) times its energy in its unit, optionally held to a cone
// about the normal by an "emitterProjector" that focuses the energy into the cone or wastes what
// falls outside. Its emitted rays aim at the world when it lies far outside it.
class EmitterArea : public Emitter {
public:
    // The per-hit record: the radiance emitted at the hit before the projector's factor.
    struct HitRecord {
        float emitted[8];
    };

    explicit EmitterArea(const vessa_sdk::Node& node);

    // Re-reads the emitter from `from`.
    bool update(const vessa_sdk::Node& from);

    void prepare() override;
    bool setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                      const float3& geometricNormal, const InterfaceRecord* outside,
                      const InterfaceRecord* inside, int32 wavelengthIndex,
                      bool normalOnly) const override;
    double sampleEmission(float (&power)[8], double3& origin, const double3& point,
                          double3& direction, const Frame& frame,
                          const math::Vec2d& u) const override;
    void radiance(float (&out)[8], const ShadingState& state,
                  const float3& direction) const override;
    void radianceAtHit(float (&out)[8], const WavelengthSet& wavelengths,
                       const LightHit& hit) const override;
    void radianceToward(float (&out)[8], const WavelengthSet& wavelengths,
                        const LightSample& sample, const float3& direction,
                        const float2* uvs) const override;
    double directionPdf(const double3& local, const double3& point,
                        const Frame& frame) const override;
    float spreadCosine() const override;
    bool spreadFootprint(Footprint& footprint, const float3& point,
                         const Instance& instance) const override;

    bool hasProjector = false;
    float coneCosine = 0;  // of half the projector's aperture
    bool focus = false;    // the projector focuses the energy into its cone
    vessa_sdk::Node temperatureNode, spdNode;
    vessa_sdk::Input energyInput;
    bool energyConnected = false;
    float spectrum[kSpectralBins] = {};  // when a temperature or spd node gives the colour
    float energy = 0;

private:
    // Whether a hit must evaluate inputs at all: the colour, the opacity or the energy is
    // connected (as the last update found them).
    bool m_colourTextured = false;
    bool m_evaluatesInputs = false;

    // Whether the point lies far outside the world's sphere (at least sqrt 2 radii from its
    // centre), where emitted rays aim at the world; `span` is then the radius of the disk
    // through the centre that spans the cone the sphere subtends.
    bool farFromWorld(const double3& point, float& span) const;
    // The projector's factor for the cosine between the emission and the normal.
    double projectorFactor(double cosine) const;
    // The emitted values at the set's wavelengths before the energy: the spectrum's, or the
    // colour's (evaluated in ctx when it is a texture and ctx is given).
    void emittedValues(float (&out)[8], const WavelengthSet& wavelengths, PathEvalCtx* ctx) const;
    // The energy in radiance units (evaluated in ctx when connected and ctx is given), shared
    // over the instance's area for the total units.
    float radianceScale(PathEvalCtx* ctx, const Instance* instance) const;
    // Reads the spectrum of the temperature or spd node behind "color"; warnings name `owner`.
    void readSpectrum(const vessa_sdk::Node& source, const vessa_sdk::Node& owner);
};

}  // namespace qm::vessa
