/*
 * Makes the procedural sky environment and answers how much light arrives from a direction.
 * update() turns a node into turbidity, an albedo spectrum and a lower dome mode; prepare() builds
 * one model state per spectral bin from them and the sun's elevation; radiance() and skyRadiance()
 * only read those states. The sun must be set before prepare(), and a later change of sun or node
 * needs another prepare() to reach the states.
 */
#include "core/lights/hosek_sky.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "core/lights/hosek_model.h"
#include "core/lights/sky_model_data.h"
#include "core/materials/node_inputs.h"
#include "core/sampling/colour_spaces.h"
#include "core/sampling/spectral_bases.h"
#include "core/sampling/wavelength_sets.h"
#include "corelib/log.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa {

namespace {

constexpr double kDefaultTurbidity = 3;
constexpr double kDefaultAlbedo = 0.2;
// Directions lower than this are lit as the lower dome says.
constexpr float kLowestView = 0.025f;

// Every sky dome is this class, over the table the library carries.
const ScopedEnvironmentMaker g_skyMaker(EnvironmentClass::HosekSky,
                                        hosekSkyMaker(embeddedSkyModel));

// Matching ignores case, so "GROUND" gives kGround; an empty or unknown word gives kNone.
uint32 lowerDomeOf(const vessa_sdk::Node& node) {
    std::string mode = inputIfAny(node, "lowerDome").asString(false).buf();
    for (char& c : mode) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (mode == "extend") return HosekSky::kExtend;
    if (mode == "ground") return HosekSky::kGround;
    if (mode == "reflect") return HosekSky::kReflect;
    return HosekSky::kNone;
}

double powerOf(double x, int n) {
    double result = 1;
    for (int i = 0; i < n; ++i) result *= x;
    return result;
}

}  // namespace

// The function is called each time a sky is made, not when the maker is built. The update entry
// can cast without a check because the first entry creates nothing but HosekSky.
EnvironmentMaker hosekSkyMaker(const SkyModelData* (*model)()) {
    return {
        [model]() -> std::unique_ptr<Environment> { return std::make_unique<HosekSky>(model()); },
        [](Environment& environment, const EnvironmentUpdate& update) {
            return static_cast<HosekSky&>(environment).update(update.node);
        },
        {},
        {}};
}

HosekSky::HosekSky(const SkyModelData* model) : m_model(model) {}

bool HosekSky::update(const vessa_sdk::Node& from) {
    node = from;
    if (!m_model) {
        logError("Cannot set up sky '%s': the sky model data is damaged.", from.name().buf());
        return false;
    }
    double haze = kDefaultTurbidity;
    math::Vec3f albedo(kDefaultAlbedo, kDefaultAlbedo, kDefaultAlbedo);
    // Other node types keep turbidity 3 and albedo 0.2.
    if (from.isTypeOf("skyDome")) {
        // A clamp passes NaN through to every state: NaN reads as the input's default.
        const double read = inputIfAny(from, "turbidity").asReal(true);
        haze = std::isnan(read) ? kDefaultTurbidity : std::clamp(read, 1.0, 10.0);
        const math::Rgba rgba = inputIfAny(from, "groundAlbedo").asRgba(true);
        const auto component = [](double c) {
            return float(std::isnan(c) ? kDefaultAlbedo : std::min(c, 1.0));
        };
        albedo = math::Vec3f(component(rgba.r), component(rgba.g), component(rgba.b));
    }
    turbidity = float(haze);
    lowerDome = lowerDomeOf(from);
    if (!groundAlbedo.init(kSpectralBins, kSpectralFirstNm, kSpectralLastNm)) return false;
    Spectrum64::fromRgbReflectance(groundAlbedo, albedo);
    return true;
}

void HosekSky::prepare(Scene&) {
    skyModel = m_model;
    // Before a completed update() the spectrum may lack its kStates values, and the loop below
    // would read past its end.
    if (!m_model || groundAlbedo.values.size() != kStates) return;
    const double elevation = sunElevation();
    for (int i = 0; i < kStates; ++i)
        skyStates[i].init(*m_model, elevation, turbidity, groundAlbedo.values[i], sunSizeRatio);
}

// The factor meets 1 at the horizon, so a setting sun dims without a jump; 10 degrees down, z is
// about -0.174 and 0.826^32 about 0.0022.
float HosekSky::belowHorizonScale() const {
    return sunDirection.z < 0 ? float(powerOf(1 + double(sunDirection.z), 32)) : 1.0f;
}

uint32 HosekSky::radiance(float (&out)[8], const WavelengthSet& wavelengths,
                          const float3& direction) const {
    const float z = direction.z;
    float scale = sunMultiplier;
    float viewZ = z;
    const bool faded = z < kLowestView && (lowerDome == kExtend || lowerDome == kGround);
    // The cap keeps 1 - depth positive: straight down depth would be 1.025, and the squared
    // remainder would start growing again.
    const float depth = std::min(kLowestView - z, 0.99f);
    if (faded) {
        const float brightness = (1 - depth) * (1 - depth);
        // At z = -0.5 depth is 0.525 and brightness 0.475^2, about 0.226. Extend scales by that,
        // ground by 0.75 * 0.226 + 0.25, about 0.42, so ground keeps at least a quarter.
        scale *= lowerDome == kExtend ? brightness : 0.75f * brightness + 0.25f;
        viewZ = kLowestView;
    } else if (z < 0) {
        if (lowerDome != kReflect) {
            std::fill(std::begin(out), std::end(out), 0.0f);
            return kNoCell;
        }
        viewZ = -z;
    }
    if (!skyModel) {
        std::fill(std::begin(out), std::end(out), 0.0f);
        return kNoCell;
    }
    const double theta = std::acos(std::clamp(double(viewZ), -1.0, 1.0));
    // Lifting z leaves x and y alone, so this vector may be slightly longer than 1; the clamp
    // below keeps acos defined.
    const math::Vec3f view(direction.x, direction.y, viewZ);
    // Directions beyond 90 degrees from the sun count as 90 degrees.
    const double gamma =
        std::acos(std::clamp(double(math::Vec3f::dot(view, sunDirection)), 0.0, 1.0));
    scale *= belowHorizonScale();
    const SkyView shared(theta, gamma);
    for (int j = 0; j < 8; ++j)
        out[j] = float(hosekSkyRadiance(skyStates[wavelengths.bin[j] & 255], shared,
                                        wavelengths.wavelength[j]) *
                       scale);
    if (faded) {
        // Below the horizon the sky fades into a grey of its own luminance.
        math::Vec3f xyz(0, 0, 0);
        for (int j = 0; j < 8; ++j)
            xyz = xyz + math::Vec3f(wavelengths.cmfX[j], wavelengths.cmfY[j], wavelengths.cmfZ[j]) *
                            out[j];
        const math::Vec3f rgb = xyzToRgb(xyz);
        const float grey = 0.2126f * rgb.x + 0.7152f * rgb.y + 0.0722f * rgb.z;
        // The sky's share in the blend with grey is 1 at z = 0.025, so the fade starts without a
        // seam; at z = -0.5 it is about 0.05 for extend and 0.29 for ground.
        const float below = 1 - (kLowestView - z);
        const float kept = lowerDome == kExtend ? below * below * below * below
                                                : 0.75f * float(powerOf(1 - depth, 4)) + 0.25f;
        for (int j = 0; j < 8; ++j)
            out[j] = (1 - kept) * wavelengths.emitWhite[j] * grey + kept * out[j];
    }
    return kNoCell;
}

void HosekSky::skyRadiance(float (&out)[8], const WavelengthSet& wavelengths,
                           const float3& direction, float scale) const {
    // Below the horizon only a lower dome shows the disk, at the horizon.
    if (!skyModel || (direction.z < 0 && lowerDome == kNone)) {
        std::fill(std::begin(out), std::end(out), 0.0f);
        return;
    }
    const double z = std::clamp(double(direction.z), 0.0, 1.0);
    // The floor of 0.001 holds the view just above the horizon, even for directions below it,
    // while gamma uses the unlifted direction and so still measures the true angle to the sun.
    const double theta = std::acos(std::max(z, 0.001));
    const double gamma =
        std::acos(std::clamp(double(math::Vec3f::dot(direction, sunDirection)), 0.0, 1.0));
    hosekSunRadiance8(*skyModel, skyStates, out, wavelengths.wavelength, wavelengths.bin,
                      std::numbers::pi / 2 - theta, gamma);
    // The caller's scale applies here, not sunMultiplier as in radiance().
    const float factor = scale * belowHorizonScale();
    for (float& value : out) value *= factor;
}

}  // namespace qm::vessa
