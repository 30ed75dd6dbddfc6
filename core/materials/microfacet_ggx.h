// The microfacet lobe of the multiple-scattering BSDFs: the GGX distribution together with what
// the lobe knows of its surface (the complex index per spectral bin from a colour, a scalar index
// with optional dispersion or a table, the roughness pair with its anisotropy and rotation, a thin
// film or coating curves), set up from a material's inputs and filled into a hit's record.
#pragma once

#include "core/materials/microfacet_record.h"
#include "core/materials/optics/complex_ior_spectra.h"
#include "core/materials/thin_film.h"
#include "core/sampling/spectral_grid.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

class PathEvalCtx;
struct WavelengthSet;

// A distribution of microfacet normals. Directions are unit vectors of the shading frame and a
// roughness pair is perceptual.
class Microfacet {
public:
    virtual double distribution(const double3& m, float2 roughness) const = 0;
    // G1(a) G1(b) at facets of normal m.
    virtual double masking(const double3& a, const double3& b, const double3& m,
                           float2 roughness) const = 0;
    // A normal drawn from those wo sees; returns 1.
    virtual double sampleVisibleNormal(double3& m, const double3& wo, float2 roughness,
                                       const math::Vec2d& u) const = 0;

protected:
    ~Microfacet() = default;
};

class MicrofacetGGX final : public Microfacet, public ThinFilm {
public:
    static constexpr float kNoIndex = -3.4028235e38f;  // every bin of iorN: no scalar index
    static constexpr float kUnset = 3.4028235e38f;     // the roughness before the first set-up

    double distribution(const double3& m, float2 roughness) const override;
    double masking(const double3& a, const double3& b, const double3& m,
                   float2 roughness) const override;
    double sampleVisibleNormal(double3& m, const double3& wo, float2 roughness,
                               const math::Vec2d& u) const override;

    // ---- Set-up from a material's inputs (never while rendering) ----
    // Each takes the roughness ("roughness" in percent), anisotropy (percent) and rotation
    // (degrees) inputs and the film node (null: no film), and releases its handles on return.
    // A conductor of a tabulated index, opaque or transmissive.
    void setupTabulatedConductor(const ComplexIorSpectra& table, vessa_sdk::Input roughnessIn,
                                 vessa_sdk::Input anisotropyIn, vessa_sdk::Input rotationIn,
                                 vessa_sdk::Node film, bool transmissive);
    // An opaque conductor whose index comes from a reflectance colour.
    void setupColourConductor(vessa_sdk::Input colourIn, vessa_sdk::Input roughnessIn,
                              vessa_sdk::Input anisotropyIn, vessa_sdk::Input rotationIn,
                              vessa_sdk::Node film);
    // A dielectric of a tabulated index.
    void setupTabulatedDielectric(const ComplexIorSpectra& table, vessa_sdk::Input roughnessIn,
                                  vessa_sdk::Input anisotropyIn, vessa_sdk::Input rotationIn,
                                  vessa_sdk::Node film, bool dispersiveIn);
    // A dielectric of a scalar index, dispersed by its Abbe number when `dispersiveIn`.
    void setupDielectric(vessa_sdk::Input roughnessIn, vessa_sdk::Input anisotropyIn,
                         vessa_sdk::Input rotationIn, vessa_sdk::Input iorIn,
                         vessa_sdk::Input abbeIn, vessa_sdk::Node film, bool dispersiveIn);
    // The roughness pair, anisotropy and rotation of the constant inputs, and whether a hit needs
    // to evaluate any of them.
    void readConstants();

    // ---- At a hit (any render thread; nothing allocates, locks or logs) ----
    // The real index at the bin of the set's wavelength j.
    float iorAt(const WavelengthSet& set, uint32 j) const;
    // The roughness pair at the hit, from the connected inputs evaluated in ctx (roughness and
    // anisotropy as fractions, rotation as a fraction of a turn); returns the rotation (radians).
    // A connected value that is NaN reads as 0 before its limits, an infinite rotation as 0.
    float roughnessAt(float2& out, PathEvalCtx& ctx) const;
    // Fills the lobe's part of the record, whose state the caller has set: indices on both sides
    // (etaFar null: the lobe's own), colours, roughness after the path's floor, film, hero
    // wavelength, or the Lambertian fallback of an opaque lobe on a path that allows no gloss.
    void setupRecord(MicrofacetRecord& record, const float (&etaView)[8], const float* etaFar,
                     uint8 heroIndex) const;
    // The coating's transmittance at the cosine x in [0, 1] for the eight bins, between the two
    // nearest angle samples; false without transmittance curves.
    bool transmittanceAt(float (&out)[8], const uint32 (&bins)[8], float x) const;
    // The same of any of the coating's curves.
    bool curveAt(float (&out)[8], const CurveTable& curves, const uint32 (&bins)[8], float x) const;

    bool transmissive = false;  // a dielectric that refracts or passes light
    bool colourDriven = false;  // an opaque lobe whose index comes from a reflectance colour
    bool dispersive = false;    // the scalar index varies with the wavelength
    float iorN[kSpectralBins] = {};
    float iorK[kSpectralBins] = {};
    float2 roughness{kUnset, kUnset};  // perceptual, after the constant anisotropy
    float anisotropy = 0;              // in [0, 1]
    float rotation = 0;                // radians
    float abbe = 100;                  // in [5, 100]; 100: no dispersion
    bool roughnessIsConstant = false;
    ComplexIorSpectra tabulatedIor;  // empty unless the index is tabulated
    vessa_sdk::Input colourInput, roughnessInput, anisotropyInput, rotationInput, iorInput,
        filmThicknessInput;

private:
    void storeRoughnessInputs(vessa_sdk::Input roughnessIn, vessa_sdk::Input anisotropyIn,
                              vessa_sdk::Input rotationIn);
    void setupConductorFilm(const vessa_sdk::Node& film);
    void setupDielectricFilm(const vessa_sdk::Node& film, const vessa_sdk::Input& abbeIn);
    // The film node's thickness input and range; false without a film node (the film cleared).
    bool readFilmThickness(const vessa_sdk::Node& film, float& thickness, float& min, float& max);
    // The spectra of the index at the set's eight bins.
    void indexAtBins(float (&n)[8], float (&k)[8], const WavelengthSet& set) const;
    void colourAt(math::Vec3f& rgb, PathEvalCtx* ctx) const;

    // What a hit evaluates, as the set-up found the inputs.
    math::Vec3f m_colour{0, 0, 0};  // the colour while colourInput is not connected
    bool m_colourConnected = false, m_roughnessConnected = false, m_anisotropyConnected = false,
         m_rotationConnected = false, m_filmThicknessConnected = false;
};

}  // namespace qm::vessa
