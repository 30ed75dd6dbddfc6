/*
 * Turns a node's radius, scale, colour and anisotropy into a scattering medium, and samples the
 * cosine-distributed entry into it. setupFromNode or setInputs runs first and caches the
 * constants; setup then fills a record for one hit and publishes pointers to its spectra in the
 * shading state, so the record must stay in place while that state is read. Evaluation depends on
 * directions alone, and the samplers take only the far side from the record.
 */
#include "core/materials/bssdf_rw.h"

#include <algorithm>
#include <cmath>

#include "core/materials/cosine_lobe.h"
#include "core/materials/hit_inputs.h"
#include "core/materials/node_inputs.h"

namespace qm::vessa {

namespace {

constexpr float kAnisotropyLimit = 0.999999f;

// A colour channel read from a file: at most 1, NaN as 0.
float atMostOne(double channel) {
    // The NaN test is needed because std::min would hand a NaN channel through; negative channels
    // pass unchanged.
    return std::isnan(channel) ? 0.0f : float(std::min(channel, 1.0));
}

math::Vec3f constantColour(const vessa_sdk::Input& input) {
    const math::Rgba rgba = input.asRgba(false);
    return {atMostOne(rgba.r), atMostOne(rgba.g), atMostOne(rgba.b)};
}

// The mean free path, never shorter than the floor; NaN takes the floor.
float floored(float length) {
    return length > BssdfRW::kRadiusFloor ? length : BssdfRW::kRadiusFloor;
}

// The interface record of the far side: the caller's spectrum is the head of one, as is the
// record's own copy.
const InterfaceRecord* farRecord(const BssdfRecord& record) {
    return reinterpret_cast<const InterfaceRecord*>(record.etaFar);
}

}  // namespace

float singleScatteringAlbedo(float a) {
    // At a = 1 the polynomial is -6.80023, which gives 0.998887; at a = 0 it is 0, which gives 0.
    // The clamp keeps the exponential finite in single precision.
    const float p =
        std::clamp(((2.61188f - 4.31805f * a) * a - 5.09406f) * a, -88.37626f, 88.37626f);
    return 1 - std::exp(p);
}

void BssdfRW::setupFromNode(const vessa_sdk::Node& node) {
    setInputs(inputIfAny(node, "radius"), inputIfAny(node, "scale"), inputIfAny(node, "color"),
              inputIfAny(node, "anisotropy"));
}

void BssdfRW::setInputs(vessa_sdk::Input radiusIn, vessa_sdk::Input scaleIn,
                        vessa_sdk::Input colourIn, vessa_sdk::Input anisotropyIn) {
    radiusInput = std::move(radiusIn);
    scaleInput = std::move(scaleIn);
    colourInput = std::move(colourIn);
    anisotropyInput = std::move(anisotropyIn);
    // A NaN or negative scale from a file is no length: the radius floor applies.
    const double s = scaleInput.asReal(true);
    scale = s > 0 ? float(s) : 0.0f;
    refresh();
}

void BssdfRW::refresh() {
    colour = constantColour(colourInput);
    radius = constantColour(radiusInput);
    const double g = anisotropyInput.asReal(true);
    // std::clamp would pass a NaN on, so it is caught first.
    anisotropy = std::isnan(g) ? 0.0f : std::clamp(float(g), -kAnisotropyLimit, kAnisotropyLimit);
    m_colourConnected = colourInput.connected();
    m_radiusConnected = radiusInput.connected();
}

void BssdfRW::setup(void* out, ShadingState& state, const float (&etaView)[8], const float* etaFar,
                    uint8, bool) const {
    BssdfRecord& record = *static_cast<BssdfRecord*>(out);
    record.state = &state;
    state.flags |= ShadingState::kSubsurface;
    record.kSpectrum = nullptr;
    record.etaView = etaView;
    state.interfaceKind = 1;
    state.interfaceValue = anisotropy;
    if (etaFar) {
        // With a far side passed in, viewIor, the albedo and both sigma spectra are left
        // unwritten; the null pointers clear whatever the state held before.
        record.etaFar = etaFar;
        state.interfaceSpectra[0] = state.interfaceSpectra[1] = nullptr;
        return;
    }
    std::copy(std::begin(etaView), std::end(etaView), record.viewIor.ior);
    // Points into the record itself, so a copy of the record would still refer to the original.
    record.etaFar = record.viewIor.ior;

    colourAtHit(record.albedo, colourInput, m_colourConnected, colour, state);
    float radii[8];
    colourAtHit(radii, radiusInput, m_radiusConnected, radius, state);
    // Centimetres to metres: a radius of 0.5 with scale 2 gives 0.5 * 0.02 = 0.01 m, hence a
    // sigmaT of 100 per metre.
    const float d = scale * 0.01f;
    for (int i = 0; i < 8; ++i) {
        // The floor avoids a division by zero when radius or scale is 0 and caps sigmaT at 1e6.
        record.sigmaT[i] = 1 / floored(radii[i] * d);
        record.sigmaS[i] = record.sigmaT[i] * singleScatteringAlbedo(record.albedo[i]);
    }
    state.interfaceSpectra[0] = record.sigmaT;
    state.interfaceSpectra[1] = record.sigmaS;
}

void BssdfRW::evaluate(BsdfValue& out, const float3& wi) const {
    // The values are 1 even where the pdf is 0, so only the pdf tells a caller that wi is
    // rejected.
    out.pdf = wi.z < -1e-6f ? -wi.z * kInversePi : 0;
    std::fill(std::begin(out.value), std::end(out.value), 1.0f);
}

bool BssdfRW::evaluatePair(MaterialEvaluateOld::Entry& out, const double3& wi,
                           const double3& wo) const {
    if (!(wi.z < -1e-6)) return false;
    out.forwardPdf = -wi.z * kInversePiOld;
    out.reversePdf = wo.z * kInversePiOld;
    std::fill(std::begin(out.value), std::end(out.value), 1.0f);
    std::fill(std::begin(out.weight), std::end(out.weight), 1.0f);
    return true;
}

void BssdfRW::sampleEntry(BsdfDraw& out, const BssdfRecord& record, const math::Vec2f& u) const {
    // The square roots yield the density cos / pi: u = (0.36, 0.25) gives sin 0.6, cos 0.8 and phi
    // pi / 2, so the direction is (-0.6, 0, -0.8) and the pdf 0.8 / pi.
    const float sinTheta = std::sqrt(u.x), cosTheta = std::sqrt(1 - u.x);
    const float phi = kTwoPi * u.y;
    out.direction = float3(-std::sin(phi) * sinTheta, -std::cos(phi) * sinTheta, -cosTheta);
    // Reached when u.x is 1; only direction and pdf are set then, and the other fields keep their
    // old contents.
    if (!(out.direction.z <= -1e-6f)) {
        out.pdf = 0;
        return;
    }
    out.pdf = cosTheta * kInversePi;
    std::fill(std::begin(out.weight), std::end(out.weight), 1.0f);
    out.farIor = record.etaFar;
    out.roughness = 0;
    out.lobe = 255;
}

bool BssdfRW::sampleEntryPair(BsdfSampleOld::Entry& out, const BssdfRecord& record,
                              const math::Vec2d& u, bool drawNothing) const {
    if (drawNothing) return false;
    const double sinTheta = std::sqrt(u.x), cosTheta = std::sqrt(1 - u.x);
    const double phi = kTwoPiOld * u.y;
    out.direction = double3(-std::sin(phi) * sinTheta, -std::cos(phi) * sinTheta, -cosTheta);
    if (!(out.direction.z <= -1e-6)) {
        out.forwardPdf = out.reversePdf = 0;
        return false;
    }
    out.forwardPdf = cosTheta * kInversePiOld;
    // This method gets no outgoing direction, from which evaluatePair computes its reverse
    // density.
    out.reversePdf = 0;
    std::fill(std::begin(out.value), std::end(out.value), 1.0f);
    std::fill(std::begin(out.weight), std::end(out.weight), 1.0f);
    out.continuation = farRecord(record);
    out.smoothness = 0;
    out.lobe = 255;
    return true;
}

}  // namespace qm::vessa
