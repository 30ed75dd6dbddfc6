#pragma once

#include "core/geometry/frame.h"
#include "core/geometry/ray_records.h"
#include "corelib/math_types.h"

namespace qm::vessa {

// Emitted rays uniform over the cone of directions within `coneCosine` of the frame's normal
// (a spot light, an area light's projector): the ray's origin, direction and power (cosine
// over density); the density by solid angle, 0 for no sample.
double sampleCone(float (&power)[8], double3& origin, const double3& point, double3& direction,
                  const Frame& frame, const math::Vec2d& u, float coneCosine);
// The density sampleCone gives a local direction (z along the normal).
double conePdf(const double3& local, float coneCosine);

// The unit direction t sin(phi) sin(theta) + b cos(phi) sin(theta) + n cos(theta) of the frame.
double3 frameDirection(const Frame& frame, double cosTheta, double phi);

}  // namespace qm::vessa
