// The standard material's preparation and the operations the medium stack asks of it: the slab's
// absorption and scattering tabulated once, the interior of a closed transmissive substrate, and
// its indices.
#include <algorithm>
#include <cmath>

#include "core/materials/material_std.h"
#include "core/materials/medium_record.h"
#include "core/materials/node_inputs.h"
#include "core/sampling/spectral_bases.h"
#include "core/sampling/wavelength_sets.h"

namespace qm::vessa {

namespace {

// -ln T of a crossing, a transmittance below 1e-12 counting as the opaque value; NaN gives 0.
float absorptionOf(float transmittance) {
    const float a =
        transmittance < 1e-12f ? MaterialStd::kOpaqueAbsorption : -std::log(transmittance);
    return a > 0 ? a : 0.0f;
}

float clampedOrZero(double value, float low, float high) {
    return std::isnan(value) ? 0.0f : std::clamp(float(value), low, high);
}

}  // namespace

void MaterialStd::prepare() {
    shadingRecordSize = layered()
                            ? kLayeredHeaderSize + layerBsdf.recordSize() + current->recordSize()
                            : ShadingState::kHeaderSize + (current ? current->recordSize() : 0);
    kindFlags |= kPrepared;
    hasAbsorption = hasScattering = false;
    scatteringAnisotropy = 0;
    if (!layered()) return;

    if (transmittanceInput.connected()) {
        hasAbsorption = true;
    } else if (mediumMode != MediumMode::Disabled) {
        const math::Rgba rgba = mediumMode == MediumMode::Opaque ? math::Rgba(0, 0, 0, 1)
                                                                 : transmittanceInput.asRgba(true);
        const math::Vec3f t(float(rgba.r), float(rgba.g), float(rgba.b));
        if (!(t == math::Vec3f(1, 1, 1) && !scatteringNode)) {
            hasAbsorption = true;
            float spectrum[kSpectralBins];
            rgbToReflectance256(spectrum, t);
            // An opaque substrate sends the light through the slab twice.
            const float crossings = current->transmits() ? 1.0f : 0.5f;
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

const BsdfMSA* MaterialStd::transmissiveSubstrate() const {
    return current == &substrateBsdf && substrateBsdf.transmits() ? &substrateBsdf : nullptr;
}

bool MaterialStd::interfaceSpectra(float (&a)[8], float (&b)[8], const ShadingState& state) const {
    if (layered() || !transmissiveSubstrate()) return false;
    const auto copy = [](float(&out)[8], const float* spectrum) {
        if (spectrum)
            std::copy(spectrum, spectrum + 8, out);
        else
            out[0] = -1;
    };
    copy(a, state.interfaceSpectra[0]);
    copy(b, state.interfaceSpectra[1]);
    return true;
}

bool MaterialStd::mediumAttenuation(float (&attenuation)[8], PathEvalCtx& ctx,
                                    const WavelengthSet& wavelengths) const {
    if (!hasSubstrate || !transmissiveSubstrate()) return false;
    if (!substrateBsdf.medium.attenuation(attenuation, &ctx, wavelengths)) attenuation[0] = -1;
    return true;
}

bool MaterialStd::ior(float (&out)[8], const float (&)[8], PathEvalCtx&,
                      const WavelengthSet& wavelengths) const {
    if (!transmissiveSubstrate()) return false;
    for (uint32 j = 0; j < 8; ++j) out[j] = substrateBsdf.lobe.iorAt(wavelengths, j);
    return true;
}

float MaterialStd::transparency(PathEvalCtx&) const {
    return substrateBsdf.transmits() && substrateBsdf.ior == 0 &&
                   substrateBsdf.minSmoothness() >= BsdfMSA::kSmooth
               ? 1.0f
               : 0.0f;
}

void MaterialStd::interiorMedium(MediumRecord& out, PathEvalCtx& ctx,
                                 const WavelengthSet& wavelengths) const {
    out.flags = MediumRecord::kInUse | MediumRecord::kEntered;
    for (uint32 j = 0; j < 8; ++j) out.indices[j] = substrateBsdf.lobe.iorAt(wavelengths, j);
    if (substrateBsdf.medium.attenuation(out.extinction, &ctx, wavelengths) &&
        !(out.extinction[0] < 0))
        out.flags |= MediumRecord::kHasExtinction;
}

}  // namespace qm::vessa
