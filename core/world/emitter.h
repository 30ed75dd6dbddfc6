#pragma once

#include "core/geometry/ray_records.h"
#include "core/world/material.h"
#include "corelib/math_types.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa {

struct LightHit;
struct LightSample;

// The base of every light: a material that emits. The render world makes one per light node,
// re-reads it when the node changes, writes the world's measures into it and prepares it; the
// solvers then sample emitted rays and ask for radiance and direction densities through the
// operations below, from every render thread at once. The operations' code and the classes live
// in core/lights/.
class Emitter : public Material {
public:
    // The light unit an emitter's energy is given in.
    enum LightUnit : uint8 {
        kLumen = 0,
        kLux = 1,
        kCandela = 2,
        kLuminance = 3,
        kWatts = 4,
        kExitance = 5,
        kIntensity = 6,
        kRadiance = 7,
        kSource = 8,
    };
    enum Falloff : uint32 { kQuadratic = 0, kLinear = 1, kConstant = 2 };

    explicit Emitter(const vessa_sdk::Node& node = vessa_sdk::Node());

    // Marks the material as a light and reads the material's and the emitter's common inputs
    // from `from` (the node the emitter was made for, or the one it follows now).
    bool update(const vessa_sdk::Node& from);
    // The common emitter inputs of `from`: caustics, radius ramp, falloff, fractions, flags, the
    // unit and its scale, the colour.
    void readEmitterInputs(const vessa_sdk::Node& from);

    // The emitter's shading set-up: the opacity and woLocal; false when wo is not at least 1e-6
    // above the frame. No normal map, no interface records.
    bool setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                      const float3& geometricNormal, const InterfaceRecord* outside,
                      const InterfaceRecord* inside, int32 wavelengthIndex,
                      bool normalOnly) const override;

    // ---- The emitter's operations ----
    // An emitted ray leaving `point` (with the light's frame there): its origin, its direction
    // and the power it carries per wavelength (its cosine over the density); the density of the
    // direction by solid angle, 0 for no sample. The base emits nothing.
    virtual double sampleEmission(float (&power)[8], double3& origin, const double3& point,
                                  double3& direction, const Frame& frame,
                                  const math::Vec2d& u) const;
    // Whether the colour is a texture.
    virtual bool isTextured() const;
    // The radiance toward the viewer of a set-up hit, arriving along `direction`.
    virtual void radiance(float (&out)[8], const ShadingState& state,
                          const float3& direction) const;
    // The radiance a ray that hit the light brings back.
    virtual void radianceAtHit(float (&out)[8], const WavelengthSet& wavelengths,
                               const LightHit& hit) const;
    // The radiance a sampled light point sends along `direction` (from the light toward the
    // receiver), with the point's 16 UV channels.
    virtual void radianceToward(float (&out)[8], const WavelengthSet& wavelengths,
                                const LightSample& sample, const float3& direction,
                                const float2* uvs) const;
    virtual bool isEmitter() const { return true; }
    // The solid-angle density sampleEmission gives the direction `local` (in `frame`) at `point`.
    virtual double directionPdf(const double3& local, const double3& point,
                                const Frame& frame) const;
    // The cosine of the cone the light emits into; 0 for the hemisphere.
    virtual float spreadCosine() const { return 0; }
    // The part of the light its cone reaches from `point`; the base has none to offer.
    virtual bool spreadFootprint(Footprint& footprint, const float3& point,
                                 const Instance& instance) const;
    // A directional emitter driven by a solar context; its instances keep their transform.
    virtual bool isSun() const { return false; }
    const Emitter* emitter() const final { return this; }
    // The angular diameter in radians of the disk a directional emitter shows; the sun's by
    // default.
    virtual double directionalLightSize() const {
        return 0.5327457906377089 * 0.017453292519943295;
    }

    vessa_sdk::Input colorInput;  // "color", empty when the node has none
    uint8 unit = kLuminance;
    // The radius ramp in metres.
    double radiusInStart = 0, radiusInEnd = 0, radiusOutStart = 1, radiusOutEnd = 1;
    // The photometric and radiometric values of the reference white (the radiometric one the
    // luminous one over the efficacy for emitter nodes).
    double luminousReference = 0;
    double radiometricReference = 0;
    // The world's measures, written by the render world before prepare().
    math::Vec3d worldCenter;
    double worldRadius = 0;
    double inverseWorldDiscArea = 0;  // 1 / (pi r^2)
    double worldDiagonal = 0;         // of the world box
    double cameraDistance = 0;
    float unitScale = 1;  // energy in the unit to radiance
    float diffuseFraction = 1, specularFraction = 1;
    math::Vec3f color{1, 1, 1};  // each component at most 1
    uint32 falloff = kQuadratic;
};

}  // namespace qm::vessa
