/*
 * Turns the two angles into half-angle quaternions, multiplies them so that the tilt about -x acts
 * before the turn about -z, and converts the product to a matrix.
 */
#include "sdk/solar/sun_direction.h"

#include <cmath>

#include "nodes/quat_matrix.h"

namespace qm::vessa_sdk::impl {

math::Mat3d sunDirectionFromAngles(const math::Vec2d& angles) {
    constexpr double kHalfPi = 1.5707963267948966;
    const double tilt = (angles.x + kHalfPi) * 0.5;
    const double turn = angles.y * 0.5;
    const math::Quatd aboutX(-std::sin(tilt), 0.0, 0.0, std::cos(tilt));
    const math::Quatd aboutZ(0.0, 0.0, -std::sin(turn), std::cos(turn));
    return math::rotationMatrix(math::hamiltonProduct(aboutZ, aboutX));
}

}  // namespace qm::vessa_sdk::impl
