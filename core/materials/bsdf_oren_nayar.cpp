/*
 * Evaluates and samples a rough diffuse lobe as a cosine-distributed Lambert lobe whose colour is
 * scaled by one Oren-Nayar factor. Node setup reads the constants once, then the per-hit setup
 * resolves colour and sigma^2 into a record that the evaluate and sample calls read. The pdf never
 * depends on roughness, so the factor appears only in the values and weights. The float and double
 * paths share one templated formula.
 */
#include "core/materials/bsdf_oren_nayar.h"

#include <algorithm>
#include <cmath>

#include "core/materials/cosine_lobe.h"
#include "core/materials/hit_inputs.h"
#include "core/materials/node_inputs.h"

namespace qm::vessa {

namespace {

// sigma^2 of a roughness fraction s in [0, 1].
double sigma2Of(double s) {
    // The cube keeps low settings close to Lambert: s = 0.5 gives 0.5, s = 1 gives 4.
    return 4 * s * s * s;
}

template <class Real, class Vector>
Real factorOf(const Vector& wi, const Vector& wo, Real sigma2) {
    // Below this a is almost 1 and b almost 0, so the trigonometry is skipped.
    if (sigma2 < Real(1e-6)) return 1;
    // The clamp to 1 keeps acos from returning NaN when rounding makes |z| slightly larger than 1.
    const Real cosI = std::min(std::fabs(wi.z), Real(1)), cosO = std::min(std::fabs(wo.z), Real(1));
    const Real thetaI = std::acos(cosI), thetaO = std::acos(cosO);
    const Real a = 1 - Real(0.5) * sigma2 / (sigma2 + Real(0.33));
    const Real b = Real(0.45) * sigma2 / (sigma2 + Real(0.09));
    // The cosine between the two directions' projections on the surface; none at the normal.
    const Real projections = std::sqrt((wi.x * wi.x + wi.y * wi.y) * (wo.x * wo.x + wo.y * wo.y));
    const Real cosPhi = projections > 0 ? (wi.x * wo.x + wi.y * wo.y) / projections : Real(0);
    // Directions on opposite sides of the normal get no b term. With sigma2 = 0.5, a is about 0.70
    // and b about 0.38, so two coincident directions at 45 degrees give 0.70 + 0.38 * 0.707, about
    // 0.97.
    if (!(cosPhi > 0)) return a;
    return a + b * cosPhi * std::sin(std::max(thetaI, thetaO)) * std::tan(std::min(thetaI, thetaO));
}

void fillScaled(float (&out)[8], const float (&colour)[8], float factor) {
    for (int k = 0; k < 8; ++k) out[k] = factor * colour[k];
}

}  // namespace

float orenNayarFactor(const float3& wi, const float3& wo, float sigma2) {
    return factorOf<float>(wi, wo, sigma2);
}
double orenNayarFactor(const double3& wi, const double3& wo, double sigma2) {
    return factorOf<double>(wi, wo, sigma2);
}

bool BsdfOrenNayar::setupFromNode(const vessa_sdk::Node& node) {
    reflectanceInput = inputIfAny(node, "reflectance");
    gdInput = inputIfAny(node, "gd");
    m_reflectanceConnected = reflectanceInput.connected();
    m_gdConnected = gdInput.connected();
    const math::Rgba rgba = reflectanceInput.asRgba(true);
    m_colour = math::Vec3f(float(rgba.r), float(rgba.g), float(rgba.b));
    // A NaN or negative "gd" from a file reads as 0: the Lambertian lobe.
    if (!m_gdConnected) sigma2 = sigma2Of(fractionOfPercent(gdInput.asReal(true)));
    return true;
}

void BsdfOrenNayar::setup(void* out, ShadingState& state, const float (&)[8], const float*, uint8,
                          bool) const {
    OrenNayarRecord& record = *static_cast<OrenNayarRecord*>(out);
    // Only the pointer is kept, and evaluate and sample read woLocal through it, so the state must
    // outlive the record.
    record.state = &state;
    colourAtHit(record.colour, reflectanceInput, m_reflectanceConnected, m_colour, state);
    record.sigma2 =
        float(m_gdConnected && state.ctx ? sigma2Of(fractionAtHit(gdInput, state)) : sigma2);
}

void BsdfOrenNayar::evaluate(BsdfValue& out, const OrenNayarRecord& record,
                             const float3& wi) const {
    const float cosI = std::min(std::fabs(wi.z), 1.0f);
    // The negated test also rejects a NaN cosine. The value is then left unwritten, so callers
    // must check the pdf first.
    if (!(cosI >= 1e-6f)) {
        out.pdf = 0;
        return;
    }
    out.pdf = cosI * kInversePi;
    fillScaled(out.value, record.colour, orenNayarFactor(wi, record.state->woLocal, record.sigma2));
}

bool BsdfOrenNayar::evaluatePair(MaterialEvaluateOld::Entry& out, const OrenNayarRecord& record,
                                 const double3& wi, const double3& wo) const {
    const double cosI = std::min(std::fabs(wi.z), 1.0);
    if (!(cosI >= 1e-6)) {
        out.forwardPdf = out.reversePdf = 0;
        return false;
    }
    out.forwardPdf = cosI * kInversePiOld;
    out.reversePdf = std::min(std::fabs(wo.z), 1.0) * kInversePiOld;
    fillScaled(out.value, record.colour, float(orenNayarFactor(wi, wo, double(record.sigma2))));
    std::copy(std::begin(out.value), std::end(out.value), out.weight);
    return true;
}

bool BsdfOrenNayar::sample(BsdfDraw& out, const OrenNayarRecord& record,
                           const math::Vec2f& u) const {
    // Taking u.x as sin^2 gives a unit vector with density cos / pi: u.x = 0.25 yields sin 0.5 and
    // cos 0.866. u.x must lie in [0, 1].
    const float cosTheta = std::sqrt(1 - u.x), sinTheta = std::sqrt(u.x);
    const float phi = kTwoPi * u.y;
    out.direction = float3(std::sin(phi) * sinTheta, std::cos(phi) * sinTheta, cosTheta);
    out.pdf = cosTheta * kInversePi;
    // The cosine and 1 / pi cancel against the pdf, leaving factor x colour.
    fillScaled(out.weight, record.colour,
               orenNayarFactor(out.direction, record.state->woLocal, record.sigma2));
    out.farIor = nullptr;
    out.roughness = 0;
    out.lobe = 255;
    return out.pdf >= 1e-6f;
}

bool BsdfOrenNayar::samplePair(BsdfSampleOld::Entry& out, const OrenNayarRecord& record,
                               const double3& wo, const math::Vec2d& u) const {
    const double cosTheta = std::sqrt(1 - u.x), sinTheta = std::sqrt(u.x);
    const double phi = kTwoPiOld * u.y;
    out.direction = double3(std::sin(phi) * sinTheta, std::cos(phi) * sinTheta, cosTheta);
    out.forwardPdf = cosTheta * kInversePiOld;
    out.reversePdf = std::min(std::fabs(wo.z), 1.0) * kInversePiOld;
    fillScaled(out.value, record.colour,
               float(orenNayarFactor(out.direction, wo, double(record.sigma2))));
    std::copy(std::begin(out.value), std::end(out.value), out.weight);
    out.continuation = nullptr;
    out.smoothness = 0;
    out.lobe = 255;
    // A grazing wo also fails here, through the reverse pdf. The entry is filled in either case,
    // so the result decides whether it may be used.
    return out.forwardPdf >= 1e-6 && out.reversePdf >= 1e-6;
}

}  // namespace qm::vessa
