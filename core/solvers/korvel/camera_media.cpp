/*
 * Finds which volumetric instances surround the camera by following one ray out of the scene. The
 * centre ray supplies a start and direction, and the probe then crosses surface after surface,
 * stepping just past each hit. An instance whose first crossing is from the inside must contain
 * the start.
 */
#include "core/solvers/korvel/camera_media.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "core/camera/camera.h"
#include "core/engine/engine_scene.h"
#include "core/world/instance.h"
#include "core/world/intersector.h"
#include "core/world/material.h"
#include "corelib/log_dev.h"

namespace qm::vessa::korvel::cpu {

namespace {

enum Mark : uint8 { kUnseen = 0, kLeft = 1, kEntered = 2 };

// The step off a surface at p, reached at distance t: relative to the larger of both.
float stepOff(const float3& p, float t) {
    const float scale = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z), t});
    // The step grows with the coordinates because float spacing does; the floor keeps it above
    // zero at the origin.
    return std::max(scale * 3.814688e-6f, 1e-12f);
}

}  // namespace

bool cameraCentreRay(const Camera& camera, float3& origin, float3& direction) {
    const math::Vec2u size = camera.resolution();
    // Aims at a pixel's centre: a width of 5 gives 2.5, the exact middle, and a width of 4 also
    // gives 2.5, half a pixel past it.
    const float2 raster(std::floor(float(size.x) / 2) + 0.5f, std::floor(float(size.y) / 2) + 0.5f);
    float weights[8] = {};
    const float wavelengths[8] = {550, 550, 550, 550, 550, 550, 550, 550};
    const float weight = camera.generateRayFloat(origin, direction, weights, wavelengths, raster,
                                                 float2(0.5f, 0.5f), 0);
    return weight >= 1e-6f;
}

bool findCameraMedia(const Scene& world, const float3& origin, const float3& direction,
                     std::vector<const Instance*>& media) {
    media.clear();
    const SpacePartition& partition = world.spacePartition;
    // A start that changed only the camera and geometry does not wait for the build itself.
    while (partition.isBuilding()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // One mark per instance, so that only its first crossing decides. A sphere ahead is entered
    // first, and leaving it later does not list it.
    std::vector<uint8> marks(world.instances.size(), kUnseen);
    float3 from = origin;
    for (int crossing = 0; crossing < kMaxCameraMediaCrossings; ++crossing) {
        RTCRayHit query;
        partition.intersectRay(query, from, direction, 0, std::numeric_limits<float>::max());
        const uint32 id = query.hit.instID[0];
        // No hit, or an instance id outside the table, means the ray has left the instances, and
        // the probe is complete.
        if (query.hit.geomID == RTC_INVALID_GEOMETRY_ID || id >= marks.size()) return true;
        const Instance& instance = *world.instances[id];
        if (!instance.surface) return true;
        float3 facing;
        UvChannels uvs;
        const bool front = instance.surface->facingAt(facing, uvs, query, instance, false);
        if (marks[id] == kUnseen) {
            marks[id] = front ? kEntered : kLeft;
            // Media are listed in the order the ray leaves them: from the centre of two nested fog
            // spheres, the inner comes first.
            if (!front && instance.material && instance.material->isVolumetric())
                media.push_back(&instance);
        }
        // The facing normal is turned against the ray: the step goes the other way.
        const float t = query.ray.tfar;
        const float3 p = from + direction * t;
        // The next query starts at distance 0, so without this step it could hit the same surface
        // again.
        from = p - facing * stepOff(p, t);
    }
    logDevWarning("The camera media probe stopped after %d surface crossings.",
                  kMaxCameraMediaCrossings);
    return false;
}

}  // namespace qm::vessa::korvel::cpu
