/*
 * Reads a layer node into the slab that layered materials cross: coat opacity, absorption per
 * crossing and optional scattering. bindLayer fetches the inputs and the medium mode,
 * prepareMedium then tabulates whatever is constant, and readAtHit combines those tables with
 * connected inputs evaluated at the hit. prepareMedium relies on bindLayer having emptied the
 * inputs that the mode switches off.
 */
#include "core/materials/layer_slab.h"

#include <algorithm>
#include <cmath>

#include "core/materials/hit_inputs.h"
#include "core/materials/node_inputs.h"
#include "core/sampling/random_manager.h"
#include "core/sampling/spectral_bases.h"
#include "corelib/string.h"

namespace qm::vessa {

namespace {

// A complex layer's thickness from a file, in micrometres: [0, 10000], NaN as 0.
float thicknessOf(double micrometres) {
    return micrometres > 0 ? float(std::min(micrometres, 10000.0)) : 0.0f;
}

// -ln T of a crossing, a transmittance below 1e-12 counting as the opaque value; NaN gives 0.
float absorptionOf(float transmittance) {
    // A transmittance of 0.5 gives 0.693. The opaque value equals -ln 1e-12, so the result does
    // not jump at the threshold, and a transmittance above 1 gives 0 rather than a gain.
    const float a =
        transmittance < 1e-12f ? LayerSlab::kOpaqueAbsorption : -std::log(transmittance);
    return a > 0 ? a : 0.0f;
}

// NaN is tested first because std::clamp would let it through.
float clampedOrZero(double value, float low, float high) {
    return std::isnan(value) ? 0.0f : std::clamp(float(value), low, high);
}

}  // namespace

LayerSlab::MediumMode LayerSlab::mediumModeOf(const String& text) {
    if (text.compareNoCase(String("inherit")) == 0) return MediumMode::Inherit;
    if (text.compareNoCase(String("ignore")) == 0) return MediumMode::Ignore;
    if (text.compareNoCase(String("opaque")) == 0) return MediumMode::Opaque;
    return MediumMode::Disabled;
}

void LayerSlab::releaseLayer() {
    layerNode = vessa_sdk::Node();
    scatteringNode = vessa_sdk::Node();
    surfaceOpacityInput = thicknessInput = transmittanceInput = scatteringColourInput =
        scatteringAlbedoInput = scatteringAnisotropyInput = vessa_sdk::Input();
}

void LayerSlab::bindLayer() {
    scatteringNode = inputIfAny(layerNode, "scattering").asNode(true);
    if (scatteringNode) {
        scatteringAlbedoInput = inputIfAny(scatteringNode, "albedo");
        scatteringAnisotropyInput = inputIfAny(scatteringNode, "anisotropy");
    }
    surfaceOpacityInput = inputIfAny(layerNode, "surfaceOpacity");
    transmittanceInput = inputIfAny(layerNode, "transmittance");
    layerOpacity = fractionOfPercent(surfaceOpacityInput.asReal(true));
    mediumMode = mediumModeOf(inputIfAny(layerNode, "mediumOpacity").asString(true));
    // Both modes drop the layer's own colour and scattering; prepareMedium later puts black in
    // place of the colour for Opaque and leaves Disabled without absorption.
    if (mediumMode == MediumMode::Disabled || mediumMode == MediumMode::Opaque) {
        transmittanceInput = vessa_sdk::Input();
        scatteringNode = vessa_sdk::Node();
    }
    if (layerNode.isTypeOf("complexIor")) {
        thicknessInput = inputIfAny(layerNode, "thickness");
        thicknessMicrometres = thicknessOf(thicknessInput.asReal(true));
    }
}

bool LayerSlab::sheetIsSeeThrough() const {
    // A layer covers the whole sheet when its constant opacity is full, or when its medium acts
    // regardless of the coat's opacity. Connected inputs may vary over the surface, so they never
    // count as full here.
    const bool fullLayer = (!surfaceOpacityInput.connected() && layerOpacity >= 1) ||
                           mediumMode != MediumMode::Inherit;
    const bool scattersAll = scatteringNode && !scatteringAlbedoInput.connected() &&
                             scatteringAlbedoInput.asReal(true) >= 1;
    return !(fullLayer && scattersAll);
}

void LayerSlab::prepareMedium(bool transmits) {
    hasAbsorption = hasScattering = false;
    scatteringAnisotropy = 0;
    if (!layerNode) return;

    if (transmittanceInput.connected()) {
        hasAbsorption = true;
    } else if (mediumMode != MediumMode::Disabled) {
        const math::Rgba rgba = mediumMode == MediumMode::Opaque ? math::Rgba(0, 0, 0, 1)
                                                                 : transmittanceInput.asRgba(true);
        const math::Vec3f t(float(rgba.r), float(rgba.g), float(rgba.b));
        // White without scattering needs no medium. White with scattering still sets
        // hasAbsorption, since the scattering set-up below is reached only with that flag on.
        if (!(t == math::Vec3f(1, 1, 1) && !scatteringNode)) {
            hasAbsorption = true;
            float spectrum[kSpectralBins];
            rgbToReflectance256(spectrum, t);
            // An opaque substrate sends the light through the slab twice.
            const float crossings = transmits ? 1.0f : 0.5f;
            // Over an opaque substrate a colour of 0.25 stores 1.386 * 0.5 = 0.693 per crossing,
            // so the way down and back together give 0.25 again.
            double sum = 0;
            for (uint32 i = 0; i < kSpectralBins; ++i) {
                absorption[i] = absorptionOf(spectrum[i]) * crossings;
                sum += absorption[i];
            }
            meanAbsorption = float(sum / kSpectralBins);
        }
    }

    if (!hasAbsorption || !scatteringNode) return;
    scatteringColourInput = inputIfAny(scatteringNode, "color");
    scatteringAnisotropy = clampedOrZero(scatteringAnisotropyInput.asReal(true), -1, 1);
    scatteringAlbedo = clampedOrZero(scatteringAlbedoInput.asReal(true), 0, 1);
    // An inherited medium under a constant opacity of 0 would be inert wherever the layer is
    // skipped, so its scattering is not set up.
    const bool active =
        mediumMode != MediumMode::Inherit || surfaceOpacityInput.connected() || layerOpacity != 0;
    if ((scatteringAlbedoInput.connected() || scatteringAlbedo != 0) && active) {
        hasScattering = true;
        if (!scatteringColourInput.connected()) {
            const math::Rgba rgba = scatteringColourInput.asRgba(true);
            rgbToReflectance256(scatteringColour,
                                math::Vec3f(float(rgba.r), float(rgba.g), float(rgba.b)));
        }
    }
}

void LayerSlab::readAtHit(SlabAtHit& hit, const ShadingState& state, RandomManager& sampler,
                          bool transmits) const {
    const bool evaluable = state.ctx != nullptr;
    hit.layerOpacity = surfaceOpacityInput.connected() && evaluable
                           ? fractionAtHit(surfaceOpacityInput, state)
                           : layerOpacity;
    // A number is drawn only when the opacity is below 1, so full layers leave the sampler's
    // sequence untouched. At opacity 0.3 a draw of 0.5 skips the layer and one of 0.2 keeps it.
    hit.layerSkipped = hit.layerOpacity < 1 && sampler.sample1DFloat() >= hit.layerOpacity;
    // A connected input is read as a fraction and spread over [-1, 1], so 0.5 means 0 and 0.75
    // means 0.5; the constant is already in that range.
    hit.anisotropy =
        scatteringAnisotropyInput.connected() && evaluable
            ? std::clamp(2 * fractionAtHit(scatteringAnisotropyInput, state) - 1, -1.0f, 1.0f)
            : scatteringAnisotropy;
    // Without a thickness input the slab is one unit thick, and path lengths count in thicknesses.
    hit.thickness = 1;
    if (thicknessInput) {
        // The constant is in micrometres, while a connected value is taken as metres and held
        // between 1e-8 and 0.01, with NaN at the lower end.
        float metres = thicknessMicrometres * 1e-6f;
        if (thicknessInput.connected() && evaluable) {
            const double read = evaluatedReal(*state.ctx, thicknessInput);
            metres = std::isnan(read) ? 1e-8f : float(std::clamp(read, 1e-8, 0.01));
        }
        hit.thickness = metres;
    }
    // The cap scales with the thickness, which keeps grazing paths finite: a slab of 2e-6 allows
    // at most 2.111e-5.
    hit.thicknessPath = hit.thickness * kPathCap;

    absorptionAtHit(hit.absorption, hit.meanAbsorption, state, transmits);
    hit.scatteringAlbedo = 0;
    std::fill(std::begin(hit.scatteringColour), std::end(hit.scatteringColour), 0.0f);
    if (hasScattering) {
        // Connected values may be anything a texture gives: clamped, NaN as 0, like the
        // constants.
        hit.scatteringAlbedo = scatteringAlbedoInput.connected() && evaluable
                                   ? fractionAtHit(scatteringAlbedoInput, state)
                                   : scatteringAlbedo;
        if (!(hit.scatteringAlbedo >= 0)) hit.scatteringAlbedo = 0;
        hit.scatteringAlbedo = std::min(hit.scatteringAlbedo, 1.0f);
        if (scatteringColourInput.connected() && evaluable)
            colourAtHit(hit.scatteringColour, scatteringColourInput, true, math::Vec3f(0, 0, 0),
                        state);
        else
            for (int j = 0; j < 8; ++j)
                hit.scatteringColour[j] =
                    std::clamp(scatteringColour[state.spectral->bin[j]], 0.0f, 1.0f);
    }
}

void LayerSlab::absorptionAtHit(float (&out)[8], float& mean, const ShadingState& state,
                                bool transmits) const {
    std::fill(std::begin(out), std::end(out), 0.0f);
    mean = 0;
    if (!hasAbsorption) return;
    if (transmittanceInput.connected()) {
        float T[8];
        // Without a context colourAtHit falls back to the white constant given here.
        colourAtHit(T, transmittanceInput, true, math::Vec3f(1, 1, 1), state);
        const float crossings = transmits ? 1.0f : 0.5f;
        float sum = 0;
        for (int j = 0; j < 8; ++j) {
            out[j] = absorptionOf(T[j]) * crossings;
            sum += out[j];
        }
        mean = sum * 0.125f;
    } else {
        // The table already contains the crossing factor chosen in prepareMedium, so `transmits`
        // has no effect here and must agree with the value given there. The mean is then over all
        // bins, not over the eight wavelengths.
        for (int j = 0; j < 8; ++j) out[j] = absorption[state.spectral->bin[j]];
        mean = meanAbsorption;
    }
}

}  // namespace qm::vessa
