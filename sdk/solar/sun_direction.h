#pragma once

#include "corelib/math_types.h"

namespace qm::vessa_sdk::impl {

// The rotation of the sun's angles (altitude, azimuth in radians, azimuth from the south towards
// the west): the z axis turned about -x by the altitude plus a quarter turn, then about -z by the
// azimuth. Its third row is the direction in which the sunlight travels.
math::Mat3d sunDirectionFromAngles(const math::Vec2d& angles);

}  // namespace qm::vessa_sdk::impl
