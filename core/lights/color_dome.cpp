#include "core/lights/color_dome.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "core/engine/environment_makers.h"
#include "core/materials/node_inputs.h"
#include "core/sampling/spectral_bases.h"
#include "core/sampling/wavelength_sets.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa {

namespace {

// Every colour dome, the default one of each slot among them, is this class.
const ScopedEnvironmentMaker g_colorDomeMaker(
    EnvironmentClass::ColorDome,
    {[]() -> std::unique_ptr<Environment> { return std::make_unique<ColorDome>(); },
     [](Environment& environment, const EnvironmentUpdate& update) {
         static_cast<ColorDome&>(environment).update(update.node);
         return true;
     },
     {},
     {}});

// The luminance of the emission basis' white, which the luminance input is relative to.
float emissionWhiteLuminance() {
    static const float white = [] {
        RegularSpectrum spectrum;
        if (!spectrum.init(kSpectralBins, kSpectralFirstNm, kSpectralLastNm)) return 0.0f;
        Spectrum64::fromRgb(spectrum, math::Vec3f(1, 1, 1));
        return spectrum.luminance();
    }();
    return white;
}

// A colour input with each component at most 1; a NaN component reads as black.
math::Vec3f domeColour(const vessa_sdk::Node& node, const char* name) {
    const math::Rgba rgba = inputIfAny(node, name).asRgba(true);
    const auto component = [](double c) { return std::isnan(c) ? 0.0f : float(std::min(c, 1.0)); };
    return math::Vec3f(component(rgba.r), component(rgba.g), component(rgba.b));
}

// The emitted values of a colour at the set's wavelengths, never negative.
void emittedOf(float (&out)[8], const math::Vec3f& c, const WavelengthSet& set) {
    for (int j = 0; j < 8; ++j)
        out[j] = std::max(0.0f, c.x * set.emitR[j] + c.y * set.emitG[j] + c.z * set.emitB[j]);
}

}  // namespace

ColorDome::ColorDome() {
    update(vessa_sdk::Node());
}

void ColorDome::update(const vessa_sdk::Node& from) {
    node = from;
    const bool dome = from.isTypeOf("colorDome");
    double read = 0, multiplier = 1, altitude = 45;
    horizon = zenith = math::Vec3f(0, 0, 0);
    hemispherical = false;
    if (dome) {
        read = inputIfAny(from, "luminance").asReal(true);
        multiplier = inputIfAny(from, "multiplier").asReal(true);
        altitude = inputIfAny(from, "altitude").asReal(true);
        horizon = domeColour(from, "horizon");
        zenith = domeColour(from, "zenith");
        hemispherical = inputIfAny(from, "hemispherical").asBool(true);
    }
    average = (horizon + zenith) * 0.5f;
    // std::clamp passes NaN through; it takes the lowest altitude.
    const double fraction = altitude * 0.011111111;
    altitudeFraction = std::isnan(fraction) ? 1e-5f : float(std::clamp(fraction, 1e-5, 0.99999));
    power = float(-0.6931472 / std::log(double(altitudeFraction)));
    // Checked in single precision: a product that is finite only as a double overflows there.
    const float scaled = float(read * multiplier);
    luminance = std::isfinite(scaled) ? scaled : 0.0f;
    whiteLuminance = emissionWhiteLuminance();
    scaledHorizon = horizon;
    scaledZenith = zenith;
    if (whiteLuminance > 1e-16f) {
        const float scale = luminance / whiteLuminance;
        scaledHorizon = horizon * scale;
        scaledZenith = zenith * scale;
    }
}

void ColorDome::prepare(Scene&) {
    prepareSunStates();
}

uint32 ColorDome::radiance(float (&out)[8], const WavelengthSet& wavelengths,
                           const float3& direction) const {
    if (hemispherical && direction.z < 0) {
        std::fill(std::begin(out), std::end(out), 0.0f);
        return kNoCell;
    }
    const float elevation =
        float(std::numbers::pi / 2) - std::acos(std::clamp(std::fabs(direction.z), 0.0f, 1.0f));
    const float c =
        std::clamp(std::pow(std::clamp(elevation * 0.6366198f, 0.0f, 1.0f), power), 0.0f, 1.0f);
    float low[8], high[8];
    emittedOf(low, scaledHorizon, wavelengths);
    emittedOf(high, scaledZenith, wavelengths);
    for (int j = 0; j < 8; ++j) out[j] = (1 - c) * low[j] + c * high[j];
    return kNoCell;
}

void ColorDome::skyRadiance(float (&out)[8], const WavelengthSet& wavelengths,
                            const float3& direction, float scale) const {
    sunDiskRadiance(out, wavelengths, direction, scale);
}

}  // namespace qm::vessa
