/*
 * Supplies layered hits with an interface's reflectance from either side and bends directions
 * through the first interface's mean plane by Snell's law. planeRatio gives the
 * inside-over-outside index that leavePlane and enterPlane take; with the same ratio the two undo
 * each other and report the same jacobian.
 */
#include "core/materials/layer_interfaces.h"

#include <algorithm>
#include <cmath>

#include "core/materials/optics/fresnel.h"
#include "core/sampling/wavelength_sets.h"

namespace qm::vessa {

void interfaceFresnel(float (&F)[8], const BsdfMSA& bsdf, const BsdfRecord& record, float c,
                      bool fromFar) {
    const MicrofacetRecord& r = record.lobe;
    float view[8], far[8];
    std::copy(r.etaView, r.etaView + 8, view);
    if (bsdf.ior > 0)
        std::fill(std::begin(far), std::end(far), bsdf.ior);
    else
        std::copy(r.etaFar, r.etaFar + 8, far);
    // Light from the far side gets a film thickness of 0, even where the record has a film.
    const bool film = bsdf.ior <= 0 && !fromFar;
    spectralFresnel(F, c, fromFar ? far : view, fromFar ? view : far, nullptr, nullptr,
                    r.state->spectral->wavelength, film ? r.filmThickness : 0, r.filmIor, false);
}

double planeRatio(const BsdfRecord& record, bool straight) {
    if (straight) return 1;
    const uint8 hero = record.lobe.heroIndex & 7;
    const double ratio = double(record.lobe.etaFar[hero]) / record.lobe.etaView[hero];
    return std::isfinite(ratio) && ratio > 0 ? ratio : 1;
}

bool leavePlane(double3& out, double& jacobian, const double3& inner, double eta) {
    // With eta 1.5, inner.z 0.8 gives s2 = 2.25 * 0.36 = 0.81 and leaves at z = 0.436, while
    // inner.z 0.6 gives 1.44 and is totally reflected. The negated tests below also reject NaN.
    const double s2 = eta * eta * std::max(0.0, 1 - inner.z * inner.z);
    if (!(s2 < 1) || !(inner.z >= 1e-6)) return false;
    const double z = std::sqrt(1 - s2);
    out = double3::normalized(double3(inner.x * eta, inner.y * eta, z));
    jacobian = out.z / (eta * eta * inner.z);
    return out.z >= 1e-6;
}

bool enterPlane(double3& inner, double& jacobian, const double3& out, double eta) {
    const double s2 = std::max(0.0, 1 - out.z * out.z) / (eta * eta);
    if (!(s2 < 1) || !(out.z >= 1e-6)) return false;
    const double z = std::sqrt(1 - s2);
    inner = double3::normalized(double3(out.x / eta, out.y / eta, z));
    jacobian = out.z / (eta * eta * inner.z);
    return inner.z >= 1e-6;
}

}  // namespace qm::vessa
