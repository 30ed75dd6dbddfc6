/*
 * Turns the material inputs of a microfacet lobe into the constants that a hit reads. Each public
 * set-up first stores its input handles and flags, then runs the conductor or dielectric film
 * step, which reads the film and the index and ends up in readConstants. That order matters,
 * because the later steps read the stored members and not the arguments. The same lobe can be set
 * up again, so each path also clears the table or handles that an earlier set-up could have left.
 * The distribution methods forward to the ggx functions and touch no member.
 */
#include "core/materials/microfacet_ggx.h"

#include <algorithm>
#include <cmath>

#include "core/materials/node_inputs.h"
#include "core/materials/optics/ggx.h"
#include "core/sampling/spectral_bases.h"
#include "core/sampling/wavelength_sets.h"
#include "corelib/log.h"
#include "sdk/api/output_handle.h"

namespace qm::vessa {

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// v limited to [lo, hi]; NaN gives lo.
float limited(double v, float lo, float hi) {
    // Limiting happens in double, before the narrowing, so a huge input becomes hi and never
    // reaches a float conversion it would overflow.
    return v > lo ? float(std::min(v, double(hi))) : lo;
}

// The pair of a roughness r stretched by an anisotropy g in (0, 1]: (c r, r / c) with
// c = (1 - 0.9 g)^(1/4), each limited to [0.001, 1].
float2 anisotropic(float2 pair, float g) {
    // The factor 0.9 keeps c at 0.562 or more, so the division below cannot hit zero. With r = 0.5
    // and g = 1 the pair is (0.281, 0.889).
    const float c = std::sqrt(std::sqrt(1 - 0.9f * g));
    return {limited(c * pair.x, 0.001f, 1), limited(pair.y / c, 0.001f, 1)};
}

}  // namespace

// The pair comes from the caller, not from the member roughness, so a hit can pass its own
// evaluated and floored pair.
double MicrofacetGGX::distribution(const double3& m, float2 pair) const {
    return ggx::distribution(m, pair);
}

double MicrofacetGGX::masking(const double3& a, const double3& b, const double3& m,
                              float2 pair) const {
    return ggx::masking(a, b, m, pair);
}

double MicrofacetGGX::sampleVisibleNormal(double3& m, const double3& wo, float2 pair,
                                          const math::Vec2d& u) const {
    return ggx::sampleVisibleNormal(m, wo, pair, u);
}

void MicrofacetGGX::storeRoughnessInputs(vessa_sdk::Input roughnessIn,
                                         vessa_sdk::Input anisotropyIn,
                                         vessa_sdk::Input rotationIn) {
    roughnessInput = std::move(roughnessIn);
    anisotropyInput = std::move(anisotropyIn);
    rotationInput = std::move(rotationIn);
}

void MicrofacetGGX::setupTabulatedConductor(const ComplexIorSpectra& table,
                                            vessa_sdk::Input roughnessIn,
                                            vessa_sdk::Input anisotropyIn,
                                            vessa_sdk::Input rotationIn, vessa_sdk::Node film,
                                            bool transmissiveIn) {
    // A failed copy is only logged; the rest of the set-up still runs.
    if (!tabulatedIor.assign(table)) logError("MicrofacetGGX: no memory for the index table");
    colourInput = vessa_sdk::Input();
    storeRoughnessInputs(std::move(roughnessIn), std::move(anisotropyIn), std::move(rotationIn));
    colourDriven = false;
    transmissive = transmissiveIn;
    setupConductorFilm(film);
}

void MicrofacetGGX::setupColourConductor(vessa_sdk::Input colourIn, vessa_sdk::Input roughnessIn,
                                         vessa_sdk::Input anisotropyIn, vessa_sdk::Input rotationIn,
                                         vessa_sdk::Node film) {
    // iorAt and setupRecord prefer the table whenever it is not empty, so an old one has to go
    // before a colour can count.
    tabulatedIor.clear();
    colourInput = std::move(colourIn);
    storeRoughnessInputs(std::move(roughnessIn), std::move(anisotropyIn), std::move(rotationIn));
    transmissive = false;
    colourDriven = true;
    setupConductorFilm(film);
}

void MicrofacetGGX::setupTabulatedDielectric(const ComplexIorSpectra& table,
                                             vessa_sdk::Input roughnessIn,
                                             vessa_sdk::Input anisotropyIn,
                                             vessa_sdk::Input rotationIn, vessa_sdk::Node film,
                                             bool dispersiveIn) {
    if (!tabulatedIor.assign(table)) logError("MicrofacetGGX: no memory for the index table");
    storeRoughnessInputs(std::move(roughnessIn), std::move(anisotropyIn), std::move(rotationIn));
    // Without this handle setupDielectricFilm fills iorN with kNoIndex, and the index comes from
    // the table alone.
    iorInput = vessa_sdk::Input();
    transmissive = true;
    colourDriven = false;
    dispersive = dispersiveIn;
    setupDielectricFilm(film, vessa_sdk::Input());
}

void MicrofacetGGX::setupDielectric(vessa_sdk::Input roughnessIn, vessa_sdk::Input anisotropyIn,
                                    vessa_sdk::Input rotationIn, vessa_sdk::Input iorIn,
                                    vessa_sdk::Input abbeIn, vessa_sdk::Node film,
                                    bool dispersiveIn) {
    tabulatedIor.clear();
    storeRoughnessInputs(std::move(roughnessIn), std::move(anisotropyIn), std::move(rotationIn));
    iorInput = std::move(iorIn);
    transmissive = true;
    colourDriven = false;
    // Has to be set before the film step, which reads it to decide whether iorN is spread over the
    // bins.
    dispersive = dispersiveIn;
    setupDielectricFilm(film, abbeIn);
}

// On false the three outputs are left unwritten, so callers read them only after true.
bool MicrofacetGGX::readFilmThickness(const vessa_sdk::Node& film, float& thickness, float& min,
                                      float& max) {
    if (!film) {
        filmThicknessInput = vessa_sdk::Input();
        m_filmThicknessConnected = false;
        clear();
        return false;
    }
    filmThicknessInput = inputIfAny(film, "thickness");
    m_filmThicknessConnected = filmThicknessInput.connected();
    thickness = float(filmThicknessInput.asReal(true));
    // The range a connected thickness is mapped to at a hit; it stays 0 to 1 unless the source is
    // a thicknessMap.
    min = 0;
    max = 1;
    if (m_filmThicknessConnected) {
        const vessa_sdk::Node map = filmThicknessInput.output().node();
        if (map.isTypeOf("thicknessMap")) {
            min = float(inputIfAny(map, "min").asReal(true));
            max = float(inputIfAny(map, "max").asReal(true));
        }
    }
    return true;
}

void MicrofacetGGX::setupConductorFilm(const vessa_sdk::Node& film) {
    m_colourConnected = colourInput.connected();
    // A constant colour is converted to n and k per bin once, here. A connected one is evaluated
    // and converted at each hit by setupRecord.
    if (!m_colourConnected) {
        const math::Rgba rgba = colourInput.asRgba(true);
        m_colour = math::Vec3f(float(std::min(rgba.r, 1.0)), float(std::min(rgba.g, 1.0)),
                               float(std::min(rgba.b, 1.0)));
        float reflectance[kSpectralBins];
        rgbToReflectance256(reflectance, m_colour);
        complexIorFromReflectance(iorN, iorK, reflectance);
    }
    float thickness, min, max;
    if (readFilmThickness(film, thickness, min, max))
        set(float(inputIfAny(film, "ior").asReal(true)), thickness, min, max);
    readConstants();
    dispersive = false;
}

void MicrofacetGGX::setupDielectricFilm(const vessa_sdk::Node& film,
                                        const vessa_sdk::Input& abbeIn) {
    float thickness, min, max;
    if (readFilmThickness(film, thickness, min, max)) {
        const vessa_sdk::Input filmIndex = inputIfAny(film, "ior");
        if (!filmIndex.connected()) {
            set(float(filmIndex.asReal(true)), thickness, min, max);
        } else if (const vessa_sdk::Node source = filmIndex.output().node();
                   source.isTypeOf("complexIor")) {
            // Coating curves take the place of the film: setupRecord sets the film thickness to 0
            // when the lobe has them.
            if (source.output("outHaveTabulatedData").asBool()) readCoatingCurves(source);
        } else {
            logWarning("expected complexIor node at %s, found %s", filmIndex.path().buf(),
                       source.name().buf());
        }
    }
    readConstants();
    if (!abbeIn) {
        abbe = 100;
    } else {
        const double value = abbeIn.asReal(true);
        // The comparison is false for NaN, which therefore gives 5, as does 3; 500 gives 100,
        // which means no dispersion.
        abbe = value > 5 ? float(std::min(value, 100.0)) : 5;
    }
    if (!iorInput) {
        // The marker is negative, which setupRecord recognises and answers by copying the view
        // side's index.
        std::fill(std::begin(iorN), std::end(iorN), kNoIndex);
        return;
    }
    const float c = limited(iorInput.asReal(true), 0.1f, 8);
    // Filled before the early return because lobes without dispersion read iorN[0].
    std::fill(std::begin(iorN), std::end(iorN), c);
    if (!dispersive || !(abbe < 100)) return;
    // Cauchy's n = B / lambda^2 + A through n = c at 589.3 nm, with the Abbe number's spread
    // c - 1 between 486.1 and 656.3 nm.
    const float b = (c - 1) / abbe * 523453.78f;
    // For c = 1.5 and an Abbe number of 30, b is about 8724, which gives about 1.535 in the first
    // bin and 1.491 in the last.
    for (uint32 bin = 0; bin < kSpectralBins; ++bin) {
        const float lambda = kSpectralFirstNm + 345.0f * float(bin) / 255.0f;
        iorN[bin] = b / (lambda * lambda) + (c - 2.8795666e-6f * b);
    }
}

void MicrofacetGGX::readConstants() {
    m_roughnessConnected = roughnessInput.connected();
    m_anisotropyConnected = anisotropyInput.connected();
    m_rotationConnected = rotationInput.connected();
    const float r = limited(roughnessInput.asReal(true) * 0.01, 0.001f, 1);
    roughness = {r, r};
    rotation = 0;
    // The pair stays unstretched here, since roughnessAt applies the evaluated anisotropy to it;
    // stretching now would count twice.
    if (m_anisotropyConnected) {
        roughnessIsConstant = false;
        rotation = float(rotationInput.asReal(true) * kRadiansPerDegree);
        return;
    }
    roughnessIsConstant = !m_roughnessConnected;
    anisotropy = limited(anisotropyInput.asReal(true) * 0.01, 0, 1);
    // With equal axes a rotation has no effect, so it stays 0 and even a connected one does not
    // make the hit evaluate anything.
    if (anisotropy == 0) return;
    rotation = float(rotationInput.asReal(true) * kRadiansPerDegree);
    if (roughnessIsConstant) roughnessIsConstant = !m_rotationConnected;
    // If the roughness is connected, roughnessAt replaces this pair and stretches the new one
    // itself.
    roughness = anisotropic(roughness, anisotropy);
}

// A table wins over the scalar index. Without dispersion all bins of a dielectric hold the same
// value, so the first one serves.
float MicrofacetGGX::iorAt(const WavelengthSet& set, uint32 j) const {
    const uint32 bin = set.bin[j];
    if (!tabulatedIor.empty()) return tabulatedIor.nTable[bin];
    return dispersive && abbe < 100 ? iorN[bin] : iorN[0];
}

}  // namespace qm::vessa
