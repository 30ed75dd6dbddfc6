/*
 * Shades an ideal diffuse surface by storing its reflectance once per hit and answering later
 * queries from that record. Construction or update reads the node, prepare then fixes the constant
 * colour or notes a connection, and setupShading writes the eight-wavelength record. Sampling,
 * evaluation and albedo read that record, so they need a hit whose set-up succeeded. The newer
 * calls hand over to shared cosine-lobe helpers, while the old solver's calls work in double
 * precision here.
 */
#include "core/materials/material_lambert.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/camera/path_eval_ctx.h"
#include "core/materials/cosine_lobe.h"
#include "core/materials/hit_inputs.h"
#include "core/materials/node_inputs.h"
#include "core/sampling/wavelength_sets.h"
#include "core/world/material_makers.h"

namespace qm::vessa {

namespace {

// Every Lambert material the render world makes or refreshes is this class.
const ScopedMaterialMaker g_lambertMaker(MaterialClass::Lambert,
                                         {[](const vessa_sdk::Node& node) {
                                              return std::make_unique<MaterialLambert>(node);
                                          },
                                          [](Material& material, const MaterialUpdate& update) {
                                              // The cast relies on the registration: this pair of
                                              // functions serves only materials of the Lambert
                                              // class.
                                              return static_cast<MaterialLambert&>(material).update(
                                                  update.source(material), update.fallbackColour);
                                          }});

}  // namespace

// u1 is the squared sine of the polar angle, which yields the density cos / pi: u1 = 0.36 gives
// sine 0.6, cosine 0.8 and a density of about 0.255.
bool sampleCosineOld(BsdfSampleOld::Entry& entry, const double3& view, const float (&spectrum)[8],
                     double u1, double u2) {
    const double cosTheta = std::sqrt(1 - u1);
    // Written as a negation so that NaN, which the root gives for u1 above 1, is refused as well.
    if (!(cosTheta >= 1e-6)) return false;
    const double sinTheta = std::sqrt(u1);
    const double phi = kTwoPiOld * u2;
    entry.forwardPdf = cosTheta * kInversePiOld;
    entry.reversePdf = view.z * kInversePiOld;
    std::copy(std::begin(spectrum), std::end(spectrum), entry.value);
    // The weight is value times cosine over density, (r / pi) * cos / (cos / pi) = r, so just the
    // reflectance is left.
    std::copy(std::begin(spectrum), std::end(spectrum), entry.weight);
    entry.direction = double3(std::cos(phi) * sinTheta, std::sin(phi) * sinTheta, cosTheta);
    entry.continuation = nullptr;
    entry.smoothness = 0;
    entry.lobe = 255;
    return true;
}

MaterialLambert::MaterialLambert(const vessa_sdk::Node& lambertNode)
    : Material(lambertNode), colour(0, 0, 0), reflectanceInput(inputIfAny(node, "reflectance")) {
    readCommon(node);
    setConstants();
}

// Prepare has to follow: until then the colour is the fallback and m_reflectanceConnected still
// describes the earlier input.
bool MaterialLambert::update(const vessa_sdk::Node& from, const math::Vec3f& fallback) {
    reflectanceInput = inputIfAny(from, "reflectance");
    colour = fallback;
    readCommon(from);
    setConstants();
    return true;
}

void MaterialLambert::setConstants() {
    smoothnessMin = smoothnessMax = 0;
    sides = kFrontScatters;
    contributionCount = 1;
    // The record behind the header is eight floats, 32 bytes.
    shadingRecordSize = ShadingState::kHeaderSize + sizeof(HitRecord);
}

void MaterialLambert::prepare() {
    m_reflectanceConnected = reflectanceInput.connected();
    // A node without the input keeps the colour it has, the fallback after an update or black
    // after construction.
    if (reflectanceInput && !m_reflectanceConnected) {
        const math::Rgba rgba = reflectanceInput.asRgba(true);
        colour = math::Vec3f(float(rgba.r), float(rgba.g), float(rgba.b));
    }
    kindFlags |= kPrepared;
}

bool MaterialLambert::setupShading(ShadingState& state, RandomManager& sampler, const float3& wo,
                                   const float3& geometricNormal, const InterfaceRecord* outside,
                                   const InterfaceRecord* inside, int32 wavelengthIndex,
                                   bool normalOnly) const {
    // The common set-up goes first; if it refuses the hit, the record is left unwritten.
    if (!Material::setupShading(state, sampler, wo, geometricNormal, outside, inside,
                                wavelengthIndex, normalOnly))
        return false;
    // The reflectance is spectral: without the path's wavelengths there is nothing to shade.
    if (!state.spectral) return false;
    colourAtHit(state.record<HitRecord>().reflectance, reflectanceInput, m_reflectanceConnected,
                colour, state);
    return true;
}

void MaterialLambert::sample(BsdfSample& out, RandomManager& sampler, ShadingState& state) const {
    sampleCosine(out, sampler, state, state.record<HitRecord>().reflectance);
}

void MaterialLambert::evaluate(MaterialEvaluate& list, ShadingState& state, const float3& wi,
                               const float3& geometricNormal) const {
    evaluateCosine(list, state, wi, geometricNormal, sides, state.record<HitRecord>().reflectance);
}

void MaterialLambert::sampleOld(BsdfSampleOld& list, ShadingState& state) const {
    // An entry already in the list is kept, and a front-only request from the horizon or behind
    // adds nothing.
    if (list.count != 0 || (list.frontViewOnly && !(state.woLocal.z >= 1e-6f))) return;
    if (!sampleCosineOld(list.entry, wide(state.woLocal), state.record<HitRecord>().reflectance,
                         list.random[0], list.random[1]))
        return;
    list.entry.state = &state;
    // Counted last, so a refused direction leaves the list empty.
    list.count = 1;
}

void MaterialLambert::evaluateOld(MaterialEvaluateOld& list, const double3& wi,
                                  const double3& geometricNormal, ShadingState& state) const {
    const double view = list.signedView ? state.woLocal.z : std::fabs(state.woLocal.z);
    if (!(view >= 1e-6)) return;
    const double3 local = double3::normalized(toLocal(state.frame, wi));
    const double c = local.z;
    const bool front = c >= 1e-6 && (sides & kFrontScatters);
    const bool back = c <= -1e-6 && (sides & kBackScatters);
    // The product is negative when the light lies on different sides of the geometric and the
    // shading normal, as with -0.05 and 0.1; such light would leak through the surface.
    if (!(front || back) || double3::dot(geometricNormal, wi) * c < 0 || !(c >= 1e-6)) return;
    const double forward = c * kInversePiOld, reverse = state.woLocal.z * kInversePiOld;
    // The limit applies to the densities, after the division by pi, so each cosine must reach
    // about 3.14e-6.
    if (!(forward >= 1e-6) || !(reverse >= 1e-6)) return;
    MaterialEvaluateOld::Entry* entry = list.append();
    // When append gives no entry, the contribution is dropped.
    if (!entry) return;
    const float(&reflectance)[8] = state.record<HitRecord>().reflectance;
    entry->forwardPdf = forward;
    entry->reversePdf = reverse;
    std::copy(std::begin(reflectance), std::end(reflectance), entry->value);
    std::copy(std::begin(reflectance), std::end(reflectance), entry->weight);
    entry->state = &state;
    entry->tag = 0;
}

bool MaterialLambert::albedo(float (&out)[8], const ShadingState& state) const {
    const float(&reflectance)[8] = state.record<HitRecord>().reflectance;
    std::copy(std::begin(reflectance), std::end(reflectance), out);
    return true;
}

}  // namespace qm::vessa
