/*
 * Turns a transmittance colour over a depth, or a table of extinction, into attenuation
 * coefficients for 256-style spectral bins, and adds those of an optional scattering node. Set-up
 * fills the tables once; the const queries then pick the eight bins of a wavelength set. A
 * connected colour cannot be tabulated, so it is evaluated and converted at each hit. The sign of
 * inverseDepth tells the queries how to read attenuationTable.
 */
#include "core/materials/layer_medium.h"

#include <algorithm>
#include <cmath>

#include "core/camera/path_eval_ctx.h"
#include "core/sampling/spectral_bases.h"
#include "core/sampling/wavelength_sets.h"

namespace qm::vessa {

namespace {

constexpr float kOpaque = 1e24f;  // the coefficient of a colour that passes nothing

// The coefficient per unit length that leaves the transmittance t after the length 1 / u.
float coefficientOf(float t, float u) {
    // Half the light left after a length of 2 (u = 0.5) gives 0.693 * 0.5 = 0.347. Capping t just
    // below 1 leaves full transmittance a coefficient of about 1e-6 * u instead of 0, and a NaN
    // ends as 0 through the outer max.
    if (t < 1e-24f) return kOpaque;
    return std::max(0.0f, -std::log(std::min(t, 0.999999f)) * u);
}

// The set's bins of a table.
void atBins(float (&out)[8], const float (&table)[kSpectralBins], const WavelengthSet& set) {
    for (int j = 0; j < 8; ++j) out[j] = table[set.bin[j]];
}

}  // namespace

void LayerMedium::configure(vessa_sdk::Input transmittanceIn, float depthIn,
                            vessa_sdk::Node scattering) {
    transmittanceInput = std::move(transmittanceIn);
    depth = depthIn;
    scatteringNode = vessa_sdk::Node();
    lengthScale = 1;
    anisotropy = 0;
    std::fill(std::begin(transmittance), std::end(transmittance), 1.0f);
    std::fill(std::begin(scatteringTable), std::end(scatteringTable), 0.0f);
    std::fill(std::begin(attenuationTable), std::end(attenuationTable), 0.0f);
    active = false;
    // Everything is reset before the early returns below, so a medium configured a second time
    // keeps no table or node of its previous set-up.
    inverseDepth = 0;
    // A depth that is not a number gives no medium, never NaN coefficients.
    if (!std::isfinite(depth)) return;
    inverseDepth = depth > 1e-24f ? 1 / depth : 0;
    scatteringNode = std::move(scattering);
    if (!transmittanceInput) return;

    const bool connected = transmittanceInput.connected();
    const math::Rgba rgba = transmittanceInput.asRgba();
    const float colour[3] = {float(rgba.r), float(rgba.g), float(rgba.b)};
    const bool finite =
        std::all_of(std::begin(colour), std::end(colour), [](float c) { return std::isfinite(c); });
    // A connected colour is evaluated per hit: what it gives now only stands in for it.
    if (!finite && !connected) return;
    if (finite)
        for (int c = 0; c < 3; ++c) transmittance[c] = std::min(colour[c], 1.0f);
    // A constant white colour without scattering changes nothing, so the medium stays inactive and
    // hits skip it.
    if (!connected && !scatteringNode && transmittance[0] == 1 && transmittance[1] == 1 &&
        transmittance[2] == 1)
        return;
    active = true;
    if (scatteringNode) {
        const math::Vec3d scale = scatteringNode.scene().scale();
        const double s = (std::fabs(scale.x) + std::fabs(scale.y) + std::fabs(scale.z)) / 3;
        // The mean absolute scale sets the unit: a scene scale of 1 gives 10, one of 0.1 gives
        // 100. The floor keeps a zero scale from dividing by zero. This must precede
        // readScattering, which multiplies the density by it.
        lengthScale = 10 / std::max(s, 1e-8);
        readScattering();
    }
    if (connected) return;

    rgbToReflectance256(attenuationTable,
                        math::Vec3f(transmittance[0], transmittance[1], transmittance[2]));
    // Without a depth the table keeps the colour itself, which transmittanceColor returns and
    // attenuation passes over.
    if (inverseDepth == 0) return;
    for (uint32 i = 0; i < kSpectralBins; ++i) {
        attenuationTable[i] = coefficientOf(attenuationTable[i], inverseDepth);
        if (scatteringNode)
            attenuationTable[i] = std::min(attenuationTable[i] + scatteringTable[i], kOpaque);
    }
}

void LayerMedium::configureAbsorption(const ComplexIorSpectra& table) {
    transmittanceInput = vessa_sdk::Input();
    scatteringNode = vessa_sdk::Node();
    depth = kUnbounded;
    std::fill(std::begin(scatteringTable), std::end(scatteringTable), 0.0f);
    for (uint32 i = 0; i < kSpectralBins; ++i) {
        const double f = double(i) / (kSpectralBins - 1);
        // Bins run evenly from 380 nm at bin 0 to 725 nm at the last. An extinction of 0.01 at bin
        // 0 gives 4 pi * 0.01 / 3.8e-7, about 3.3e5 per metre.
        const double metres = (1 - f) * 3.8e-7 + f * 7.25e-7;
        // A negative extinction would amplify the light.
        attenuationTable[i] = float(std::max(0.0, 4 * M_PI * table.kTable[i] / metres));
    }
    // The negative mark sends attenuation straight to the table, whatever the emptied input would
    // say.
    inverseDepth = -1;
    active = true;
}

void LayerMedium::readScattering() {
    const math::Rgba rgba = scatteringNode.input("color").asRgba(false);
    float colour[kSpectralBins];
    rgbToReflectance256(colour,
                        math::Vec3f(std::min(float(rgba.r), 1.0f), std::min(float(rgba.g), 1.0f),
                                    std::min(float(rgba.b), 1.0f)));
    const double density = scatteringNode.input("albedo").asReal() * lengthScale;
    // A negative or NaN density scatters nothing. With a density input of 0.5 and a lengthScale of
    // 10, d is 5, and a bin of colour 0.8 gets the coefficient 4.
    const float d = density > 0 ? float(density) : 0.0f;
    const float g = float(scatteringNode.input("anisotropy").asReal(false));
    // A NaN fails the first comparison and becomes 0, isotropic; values outside the range go to
    // the nearer end, so -3 becomes -1.
    anisotropy = g > -1 ? std::min(g, 1.0f) : (std::isnan(g) ? 0.0f : -1.0f);
    for (uint32 i = 0; i < kSpectralBins; ++i) scatteringTable[i] = d * colour[i];
}

bool LayerMedium::scatteringCoefficients(float (&out)[8], const WavelengthSet& set) const {
    if (!scatteringNode) return false;
    atBins(out, scatteringTable, set);
    return true;
}

bool LayerMedium::transmittanceColor(float (&out)[8], PathEvalCtx* ctx,
                                     const WavelengthSet& set) const {
    if (!active) return false;
    if (!transmittanceInput.connected()) {
        atBins(out, attenuationTable, set);
        return true;
    }
    math::Rgbf rgb(1, 1, 1);
    if (ctx) {
        ctx->setInput(transmittanceInput);
        ctx->setForScalar(false);
        ctx->setForNormal(false);
        rgb = ctx->evalRgb();
    }
    // A colour that is not a number at this hit passes everything rather than nothing.
    if (!std::isfinite(rgb.r) || !std::isfinite(rgb.g) || !std::isfinite(rgb.b)) {
        std::fill(std::begin(out), std::end(out), 1.0f);
        return true;
    }
    reflectanceFromRgb(out, math::Vec3f(rgb.r, rgb.g, rgb.b), set);
    return true;
}

bool LayerMedium::attenuation(float (&out)[8], PathEvalCtx* ctx, const WavelengthSet& set) const {
    // Without a depth no absorption can be expressed per unit length, so scattering alone decides
    // both the result and the return value.
    if (!active || inverseDepth == 0) return scatteringCoefficients(out, set);
    if (inverseDepth < 0 || !transmittanceInput.connected()) {
        atBins(out, attenuationTable, set);
        return true;
    }
    transmittanceColor(out, ctx, set);
    // The conversion comes before the scattering is added, because only the colour is a
    // transmittance; scatteringTable already holds coefficients.
    for (float& t : out) t = coefficientOf(t, inverseDepth);
    if (scatteringNode)
        for (int j = 0; j < 8; ++j) out[j] += scatteringTable[set.bin[j]];
    return true;
}

}  // namespace qm::vessa
