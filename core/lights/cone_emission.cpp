/*
 * Draws directions uniformly inside a cone about a frame's normal and reports their density.
 * conePdf answers with the same constant density and the same lower limit on it as sampleCone, so
 * the two must change together.
 */
#include "core/lights/cone_emission.h"

#include <algorithm>
#include <cmath>

#include "core/lights/emission_constants.h"

namespace qm::vessa {

double3 frameDirection(const Frame& frame, double cosTheta, double phi) {
    const double sinTheta = std::sqrt(std::max(0.0, 1 - cosTheta * cosTheta));
    return wide(frame.tangent) * (std::sin(phi) * sinTheta) +
           wide(frame.bitangent) * (std::cos(phi) * sinTheta) + wide(frame.normal) * cosTheta;
}

double sampleCone(float (&power)[8], double3& origin, const double3& point, double3& direction,
                  const Frame& frame, const math::Vec2d& u, float coneCosine) {
    // Linear in the cosine, which makes it uniform in solid angle: with coneCosine 0.5, u.x = 0.5
    // gives 0.75 and a density of about 0.318.
    const double cosTheta = u.x * coneCosine + (1 - u.x);
    direction = frameDirection(frame, cosTheta, kFullTurn * u.y);
    const double pdf = kOneOverTwoPi / (1 - double(coneCosine));
    if (!(pdf >= kSmallestEmission) || !(cosTheta >= kSmallestEmission)) return 0;
    origin = point;
    std::fill(std::begin(power), std::end(power), float(cosTheta / pdf));
    return pdf;
}

double conePdf(const double3& local, float coneCosine) {
    if (!(local.z >= coneCosine)) return 0;
    const double inside = kOneOverTwoPi / (1 - double(coneCosine));
    return inside >= kSmallestEmission ? inside : 0;
}

}  // namespace qm::vessa
