/*
 * Turns random values into a flake's tilt about (0, 0, 1), either by passing flakeConcentration's
 * result to vonMisesFisherTilt or by blending a random direction towards the normal.
 */
#include "nodes/textures/flake_tilts.h"

#include <cmath>

namespace qm::vessa_sdk::nodes {

float flakeConcentration(double deviation) {
    const auto root = float(std::sqrt(std::sqrt(deviation)));
    const float base = 1.0f - 0.6f * root;
    const float b2 = base * base;
    const float b4 = b2 * b2;
    const float b8 = b4 * b4;
    // The 0.25 keeps the result above zero, as vonMisesFisherTilt divides by it.
    return 500000.0f * (b8 * b8) + 0.25f;
}

math::Vec3 vonMisesFisherTilt(uint32 r1, uint32 r2, float kappa) {
    const float u = cells::fractionOf(r2);
    // For large kappa the exponential vanishes, leaving log(u) / kappa + 1: u = 0.5 and kappa =
    // 690 give 0.999, a tilt of about 2.6 degrees.
    float cosTilt = std::log(std::exp(-2.0f * kappa) * (1.0f - u) + u) / kappa + 1.0f;
    // At u = 0 the exponential underflows and the logarithm is -infinity where it should be
    // -2 kappa: the cosine is -1 there.
    if (cosTilt < -1.0f) cosTilt = -1.0f;
    const float sinSquared = 1.0f - cosTilt * cosTilt;
    // A cosine rounded above 1 would otherwise make the square root NaN.
    const float sinTilt = sinSquared > 0.0f ? std::sqrt(sinSquared) : 0.0f;
    // 2 pi / 2^32: the raw value as an angle.
    const double angle = float(r1) * 1.462918e-09f;
    return math::Vec3(std::cos(angle) * sinTilt, std::sin(angle) * sinTilt, cosTilt);
}

math::Vec3 cellNoiseTilt(cells::CellStream& stream, double deviation) {
    const double z = stream.nextFraction();
    const double x = 2.0 * stream.nextFraction() - 1.0;
    const double y = 2.0 * stream.nextFraction() - 1.0;
    const double length = std::sqrt(x * x + y * y + z * z);
    // Draws of 0, 0.5 and 0.5 have no direction to divide out.
    if (!(length > 0.0)) return math::Vec3(0.0, 0.0, 1.0);
    return math::Vec3(deviation * y / length, deviation * x / length,
                      deviation * z / length + 1.0 - deviation);
}

}  // namespace qm::vessa_sdk::nodes
