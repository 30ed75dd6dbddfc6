#pragma once

#include <vector>

#include "sdk/mesh/obb_vectors.h"

// The orientations of oriented boxes; obb.cpp fits the box to the points along them.
namespace qm::vessa_sdk::impl::obb {

// The axes of the Gaussian fit: the eigenvectors of the points' covariance. False when the
// covariance is not finite.
bool gaussianAxes(const std::vector<Vec3>& points, Axes& axes);

// The axes of the least-volume box around `points` over the orientations that can be least: a
// box face flush with a hull face, and two adjacent faces flush with hull edges. Never a larger
// box than along any of `alsoTried`. For a flat set, the box of the least rectangle in its plane.
Axes minimumVolumeAxes(const std::vector<Vec3>& points, const std::vector<Axes>& alsoTried);

}  // namespace qm::vessa_sdk::impl::obb
