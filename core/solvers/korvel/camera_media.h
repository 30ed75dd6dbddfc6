#pragma once

#include <vector>

#include "core/geometry/ray_records.h"

namespace qm::vessa {
class Camera;
class Instance;
class Scene;
}  // namespace qm::vessa

namespace qm::vessa::korvel::cpu {

// The centre ray of the camera's image (lens sample at the lens centre, time 0); false when the
// camera gives none there (a weight below 1e-6).
bool cameraCentreRay(const Camera& camera, float3& origin, float3& direction);

// The volumetric instances a ray starts inside: along the ray, an instance is listed when its
// surface is first crossed from the inside. Waits for a running build of the world's space
// partition first, so that it traces the world as it is now. A degenerate world (coincident
// surfaces, a step too small to leave a surface) could cross for ever: after kMaxCrossings the
// probe stops with one developer-log line and answers false, keeping what it found.
constexpr int kMaxCameraMediaCrossings = 1024;
bool findCameraMedia(const Scene& world, const float3& origin, const float3& direction,
                     std::vector<const Instance*>& media);

}  // namespace qm::vessa::korvel::cpu
