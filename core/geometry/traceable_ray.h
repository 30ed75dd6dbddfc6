#pragma once

#include <cmath>

#include "core/geometry/embree.h"

namespace qm::vessa {

// The largest origin or direction component the kernel traces. Its checked builds stop the
// process on a ray beyond it, on one that is not a number, and on a negative or NaN near
// distance or a NaN far one, so the world queries refuse such rays before the kernel sees them.
constexpr float kLargestRayComponent = 1.844e18f;

// Whether the kernel may be handed `ray`.
inline bool traceable(const RTCRay& ray) {
    const auto inRange = [](float x) { return std::fabs(x) <= kLargestRayComponent; };
    return inRange(ray.org_x) && inRange(ray.org_y) && inRange(ray.org_z) && inRange(ray.dir_x) &&
           inRange(ray.dir_y) && inRange(ray.dir_z) && ray.tnear >= 0 && !std::isnan(ray.tfar);
}

// The kernel searches forwards from the origin only: a negative near distance starts there.
// NaN stays NaN, so the ray is refused.
inline float forwardNear(float near) {
    return near < 0 ? 0.0f : near;
}

// Counts one refused ray, for the developer statistics.
void countRefusedRay();
// The rays refused by the world queries of this process so far.
uint64 refusedRays();
// The rays refused since the last call; the first call counts from the start.
uint64 takeNewlyRefusedRays();

}  // namespace qm::vessa
