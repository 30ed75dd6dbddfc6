// What the path stages share: taking a warp from a queue, ending a path, turning a path's eight
// spectral values into CIE XYZ and adding light to a Live Lights group's images.
#pragma once

#include <algorithm>
#include <cmath>

#include "core/shapes/ground_surface.h"
#include "core/solvers/korvel/korvel_thread.h"
#include "core/solvers/korvel/light_selection.h"
#include "core/solvers/korvel/path_pool.h"
#include "core/world/instance.h"
#include "corelib/math_vectors.h"
#include "corelib/types.h"

namespace qm::vessa {
class Emitter;
}  // namespace qm::vessa

namespace qm::vessa::korvel::cpu {

class Solver;

// The queues of the path stages, by what they hold.
enum StageQueueId : uint32 {
    kFreeQueue = 0,
    kTraceQueue = 1,
    kShadowTraceQueue = 2,
    kMissQueue = 3,
    kHitQueue = 4,
    kBevelQueue = 5,
    kShadeQueue = 6,
    kLightSelectionQueue = 7,
    kShadowResultQueue = 8,
    kMaterialSamplingQueue = 9,
};

// The kernel's "no geometry" id, which a miss and a clipped hit's primitive carry.
inline constexpr uint32 kNoId = RTC_INVALID_GEOMETRY_ID;
// The smallest normal float: a ray's near distance that keeps a hit at the origin out.
inline constexpr float kTiny = 1.1754944e-38f;
// Accumulated smoothness from which a path counts as smooth.
inline constexpr float kSmoothPath = 0.39999998f;

// How many entries a stage takes from a queue of `count`: none while a full warp has not
// gathered and the loop is not flushing.
inline uint32 warpSize(uint32 count, bool flush) {
    if (count == 0 || (count < PathPool::kWarp && !flush)) return 0;
    return std::min(count, PathPool::kWarp);
}

inline math::Vec3f spectrumToXyz(const float (&value)[8], const WavelengthSet& set) {
    math::Vec3f xyz;
    for (uint32 i = 0; i < 8; ++i) {
        xyz.x += value[i] * set.cmfX[i];
        xyz.y += value[i] * set.cmfY[i];
        xyz.z += value[i] * set.cmfZ[i];
    }
    return xyz;
}

// Light a material, emitter or environment answered that no pixel may take: not a number,
// infinite or negative in any component.
inline bool unusableLight(const math::Vec3f& xyz) {
    return !(std::isfinite(xyz.x) && std::isfinite(xyz.y) && std::isfinite(xyz.z)) || xyz.x < 0 ||
           xyz.y < 0 || xyz.z < 0;
}

// Replaces the query's hit by the ground's when the ground lies between the ray's near and far
// ends. Below a slope of 1e-6 the ray is taken as parallel to the ground: its crossing is too
// far to trust.
inline bool groundHit(RTCRayHit& query, const GroundSurface& ground, const Instance& instance) {
    const RTCRay& ray = query.ray;
    if (std::fabs(ray.dir_z) < 1e-6f) return false;
    const float t = (ground.height - ray.org_z) / ray.dir_z;
    if (!(t > ray.tnear && t < ray.tfar)) return false;
    query.ray.tfar = t;
    query.hit.u = ray.org_x + t * ray.dir_x;
    query.hit.v = ray.org_y + t * ray.dir_y;
    query.hit.primID = 0;
    query.hit.geomID = 0;
    query.hit.instID[0] = instance.index;
    return true;
}

// The medium the path is in.
inline const MediumRecord& innermostMedium(const PathRecord& record) {
    return record.media.entries[record.media.current];
}

// The shading state of a slot; null while the pool has no block of them.
inline ShadingState* shadingStateOf(const Thread& thread, uint16 slot) {
    if (!thread.paths.shadingStates) return nullptr;
    return reinterpret_cast<ShadingState*>(
        reinterpret_cast<std::byte*>(thread.paths.shadingStates) +
        uint64(slot) * thread.paths.shadingStride);
}

// The emitter's own scaling of its light as a lobe of `smoothness` sees it from `distance`: the
// falloff (nothing for the inverse-square law, the distance for the linear one, its square for
// none at all) and, for a light of partial contributions, its specular fraction for smooth lobes
// and its diffuse fraction for rough ones, blended between.
float emitterViewScale(const Emitter& emitter, float smoothness, float distance);

// The query of a light the path met, seen from the vertex it left: that vertex's point, normal
// and the sides its material scatters on.
LightQuery previousVertexQuery(const PathRecord& record, const LightRecord& light);

// Outputs the path's sample and frees its slot.
void endPath(Solver& solver, Thread& thread, uint16 slot);
// Adds Y to group `group`'s luminance at the path's sub-pixel and XYZ to its colour at the
// pixel; nothing for no group (-1) or one the render does not keep.
void addToLightGroup(Solver& solver, int32 group, const PathRecord& record, const math::Vec3f& xyz);

}  // namespace qm::vessa::korvel::cpu
