/*
 * Describes a scattering and absorbing medium whose boundary bends no light. The constructor and
 * update both go through read, which keeps constant values next to the inputs they came from.
 * Whatever needs spectra then calls coefficients, which evaluates connected inputs at the
 * context's point and uses the kept constants for the rest. setupShading, mediumAttenuation and
 * interiorMedium hand those spectra on, while sample lets the path continue straight through the
 * surface.
 */
#include "core/materials/material_volumetric.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/camera/path_eval_ctx.h"
#include "core/materials/hit_inputs.h"
#include "core/materials/material_boolean.h"
#include "core/materials/medium_record.h"
#include "core/materials/node_inputs.h"
#include "core/sampling/wavelength_sets.h"
#include "core/world/material_makers.h"

namespace qm::vessa {

namespace {

// Every "volumetricMaterial" node the render world makes or refreshes is this class.
const ScopedMaterialMaker g_volumetricMaker(
    MaterialClass::Volumetric,
    {[](const vessa_sdk::Node& node) { return std::make_unique<MaterialVolumetric>(node); },
     [](Material& material, const MaterialUpdate& update) {
         return static_cast<MaterialVolumetric&>(material).update(update.source(material));
     }});

// Keeps extinction sums and albedos finite however large a scene's density is.
constexpr float kDensityLimit = 1e30f;

// A scattering density: NaN, negative and tiny ones take the floor, so a medium always scatters.
float scatteringDensityOf(double density) {
    // A comparison with NaN is false, so NaN lands on the floor along with zero and negative
    // densities.
    return density > MaterialVolumetric::kDensityFloor ? std::min(float(density), kDensityLimit)
                                                       : MaterialVolumetric::kDensityFloor;
}

// An absorption density: NaN and negative ones absorb nothing.
float absorptionDensityOf(double density) {
    return density > 0 ? std::min(float(density), kDensityLimit) : 0.0f;
}

// Each component at most 1; a NaN one scatters nothing.
math::Vec3f scatteringColourOf(const math::Vec3f& c) {
    // The NaN test has to come first, because std::min(v, 1.0f) hands a NaN v straight back.
    const auto limited = [](float v) { return std::isnan(v) ? 0.0f : std::min(v, 1.0f); };
    return {limited(c.x), limited(c.y), limited(c.z)};
}

// 1 - the colour clamped to [0, 1], a NaN component counting as black.
math::Vec3f complementOf(const math::Vec3f& c) {
    // NaN fails v > 0 and so gives 1, full absorption. A component of 0.25 gives 0.75, and 2 is
    // cut to 1 and gives 0.
    const auto complement = [](float v) { return v > 0 ? 1 - std::min(v, 1.0f) : 1.0f; };
    return {complement(c.x), complement(c.y), complement(c.z)};
}

math::Vec3f rgbOf(const vessa_sdk::Input& input) {
    const math::Rgba rgba = input.asRgba(true);
    return {float(rgba.r), float(rgba.g), float(rgba.b)};
}

}  // namespace

// The base is built before the body runs, so read and the densityScale it calls work with the
// base's own node, not the parameter.
MaterialVolumetric::MaterialVolumetric(const vessa_sdk::Node& volumeNode) : Material(volumeNode) {
    read(node);
}

bool MaterialVolumetric::update(const vessa_sdk::Node& from) {
    read(from);
    return true;
}

// Overwrites every value and input taken from a node, so construction and update end in the same
// state. The order matters: readCommon fills the shared fields first, and the lines after it
// adjust what it left.
void MaterialVolumetric::read(const vessa_sdk::Node& from) {
    // readCommon leaves the priority alone for a node that is no material: start from 0 so
    // that updates never add the shift twice.
    priority = 0;
    readCommon(from);
    priority += kPriorityShift;
    smoothnessMin = smoothnessMax = 0;
    // Set after readCommon, so these two flags hold whatever the node's common inputs say.
    kindFlags = (kindFlags | kSeeThrough) & ~uint32(kClearThin);
    layerFlag = 1;
    contributionCount = 0;
    // Reserves room for the HitRecord that setupShading fills; the two must name the same type.
    shadingRecordSize = ShadingState::kHeaderSize + sizeof(HitRecord);

    // The inputs are kept as well as their values, because coefficients must ask a connected one
    // again at each point.
    scatteringColourInput = inputIfAny(from, "scatteringColor");
    scatteringDensityInput = inputIfAny(from, "scatteringDensity");
    absorptionColourInput = inputIfAny(from, "absorptionColor");
    absorptionDensityInput = inputIfAny(from, "absorptionDensity");
    const float f = densityScale();
    scatteringColour = scatteringColourOf(rgbOf(scatteringColourInput));
    // Scaling comes before the limits: a node density of 50 becomes 5, and 0 becomes the floor
    // 1e-5 itself, not a tenth of it.
    scatteringDensity = scatteringDensityOf(scatteringDensityInput.asReal(true) * f);
    const double readAnisotropy = inputIfAny(from, "anisotropy").asReal(true);
    // std::clamp would let NaN through, hence the separate test. No input is kept for the
    // anisotropy, so this one value serves the whole medium until the next update.
    anisotropy = std::isnan(readAnisotropy) ? 0.0f : std::clamp(float(readAnisotropy), -1.0f, 1.0f);
    absorptionComplement = complementOf(rgbOf(absorptionColourInput));
    absorptionDensity = absorptionDensityOf(absorptionDensityInput.asReal(true) * f);
}

// Each of the four quantities chooses on its own between the kept constant and a fresh evaluation,
// and fresh values pass through the same limits as in read. With densities 5 and 2 and a black
// absorption colour, extinction is about 2 plus the scattering.
void MaterialVolumetric::coefficients(float (&scattering)[8], float (&extinction)[8],
                                      PathEvalCtx& ctx, const WavelengthSet& wavelengths) const {
    const float f = densityScale();
    const math::Vec3f scatterColour =
        scatteringColourInput.connected()
            ? scatteringColourOf(evaluatedColour(ctx, scatteringColourInput))
            : scatteringColour;
    const float scatterDensity =
        scatteringDensityInput.connected()
            ? scatteringDensityOf(evaluatedReal(ctx, scatteringDensityInput) * f)
            : scatteringDensity;
    const math::Vec3f complement = absorptionColourInput.connected()
                                       ? complementOf(evaluatedColour(ctx, absorptionColourInput))
                                       : absorptionComplement;
    const float absorbDensity =
        absorptionDensityInput.connected()
            ? absorptionDensityOf(evaluatedReal(ctx, absorptionDensityInput) * f)
            : absorptionDensity;

    float scatterSpectrum[8], absorbSpectrum[8];
    reflectanceFromRgb(scatterSpectrum, scatterColour, wavelengths);
    // The complement is taken in RGB before this conversion, so a white absorption colour adds
    // nothing to the extinction.
    reflectanceFromRgb(absorbSpectrum, complement, wavelengths);
    for (uint32 j = 0; j < 8; ++j) {
        // Scattering is stored first because the extinction on the next line includes it.
        scattering[j] = scatterDensity * scatterSpectrum[j];
        extinction[j] = absorbDensity * absorbSpectrum[j] + scattering[j];
    }
}

void MaterialVolumetric::prepare() {
    kindFlags |= kPrepared;
}

// A non-null inside record means the path is leaving. Otherwise it enters, and the state receives
// pointers into its own hit record, which stay good only as long as that record does.
bool MaterialVolumetric::setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                                      const float3& geometricNormal, const InterfaceRecord* outside,
                                      const InterfaceRecord* inside, int32 wavelengthIndex,
                                      bool normalOnly) const {
    if (!Material::setupShading(state, sampler, wo, geometricNormal, outside, inside,
                                wavelengthIndex, normalOnly))
        return false;
    // Set before the split, so both entering and leaving hits carry it.
    state.flags |= ShadingState::kSubsurface;
    if (inside) {
        // The path leaves the medium: nothing lies behind the surface but what it arrived from.
        state.interfaceSpectra[0] = nullptr;
        return true;
    }
    HitRecord& hit = state.record<HitRecord>();
    if (outside)
        hit.interface = *outside;
    else
        std::fill(std::begin(hit.interface.ior), std::end(hit.interface.ior), 1.0f);
    state.insideInterface = &hit.interface;
    state.interfaceSpectra[0] = hit.extinction;
    state.interfaceSpectra[1] = hit.scattering;
    // Without a context the inputs are evaluated with an empty one; state.spectral is needed
    // either way.
    if (state.ctx) {
        coefficients(hit.scattering, hit.extinction, *state.ctx, *state.spectral);
    } else {
        PathEvalCtx unbound;
        coefficients(hit.scattering, hit.extinction, unbound, *state.spectral);
    }
    state.interfaceKind = 3;
    state.interfaceValue = anisotropy;
    return true;
}

bool MaterialVolumetric::mediumAttenuation(float (&attenuation)[8], PathEvalCtx& ctx,
                                           const WavelengthSet& wavelengths) const {
    float scattering[8];
    // The attenuation is the full extinction, scattering included; the separate scattering is
    // dropped.
    coefficients(scattering, attenuation, ctx, wavelengths);
    return true;
}

bool MaterialVolumetric::ior(float (&out)[8], const float (&surrounding)[8], PathEvalCtx&,
                             const WavelengthSet&) const {
    // Handing back the surrounding indices makes the boundary index-matched, so it does not
    // refract.
    std::copy(std::begin(surrounding), std::end(surrounding), out);
    return true;
}

float MaterialVolumetric::opacity(float (&tint)[8], PathEvalCtx& ctx) const {
    std::fill(std::begin(tint), std::end(tint), 1.0f);
    return opacityAt(&ctx);
}

void MaterialVolumetric::sample(BsdfSample& out, RandomManager&, ShadingState& state) const {
    // The direction is fixed, so no random number is drawn.
    samplePassThrough(out, state);
}

// Leaves the list as it came, so a caller's count stays unchanged.
void MaterialVolumetric::sampleOld(BsdfSampleOld&, ShadingState&) const {}

void MaterialVolumetric::evaluateOld(MaterialEvaluateOld&, const double3&, const double3&,
                                     ShadingState&) const {}

bool MaterialVolumetric::isVolumetric() const {
    return true;
}

void MaterialVolumetric::interiorMedium(MediumRecord& out, PathEvalCtx& ctx,
                                        const WavelengthSet& wavelengths) const {
    out.flags = MediumRecord::kInUse | MediumRecord::kEntered | MediumRecord::kHasExtinction |
                MediumRecord::kHasScattering;
    std::fill(std::begin(out.indices), std::end(out.indices), 1.0f);
    coefficients(out.scattering, out.extinction, ctx, wavelengths);
    // Needs the spectra from coefficients, as the albedo is scattering divided by extinction.
    out.setAlbedo();
    out.anisotropy = anisotropy;
}

}  // namespace qm::vessa
