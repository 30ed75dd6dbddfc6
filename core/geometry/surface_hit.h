#pragma once

#include "core/geometry/embree.h"
#include "core/geometry/ray_records.h"

namespace qm::vessa {

class Instance;
struct LightSample;

// The shading point a surface's interaction fills: the hit, the origins of rays that leave on
// either side, and the normals that the side tests use.
struct SurfaceHit {
    // Which normal decides the side of a connection.
    enum SideMode : uint32 { kGeometricSides = 0, kShadingSides = 1, kNoSides = 2 };

    float3 point;
    float3 above;  // origin of rays that leave on the front side
    float3 below;  // origin of rays that leave on the back side
    float3 geometricNormal;
    float3 shadingNormal;
    uint32 sideMode = kGeometricSides;

    // The normal the side tests use.
    const float3& sideNormal() const {
        return sideMode == kShadingSides ? shadingNormal : geometricNormal;
    }

    // Connects `hit` along a given direction to a light (an image light at `distance`); false
    // when it grazes the surface, reaches no allowed side or meets the back of the light.
    static bool facing(LightSample& sample, const SurfaceHit& hit, const float3& direction,
                       const float3& lightNormal, const float2& uv, float distance, float pdf,
                       uint32 primitive);
};

// The connection from a shading point to a light point or along a direction. The main solver's
// path vertex is the same record.
struct LightSample {
    enum Flags : uint32 {
        kNoSides = 0x1,       // the shading point has no sides
        kAreaDensity = 0x2,   // the density is per unit area
        kFrontAllowed = 0x8,  // set by the caller: the front side may be used
        kBackAllowed = 0x10,  // set by the caller: the back side may be used
        kLeavesFront = 0x20,  // the connection leaves on the front side
        kUnbounded = 0x40,    // the connection has no far limit
    };
    // The far distance of a connection without a far limit.
    static constexpr float kUnboundedFar = 1e24f;

    // The placed light being sampled, set by the caller: its transform and light record.
    const Instance* light = nullptr;
    // Sampling writes the light point here; for a density query the caller puts the reference
    // point here and its unit normal in lightNormal.
    float3 target;
    float3 lightNormal;
    float3 direction;  // unit, from the shading point toward the target
    float2 uv;
    float pdf = 0;
    float geometricTerm = 0;  // cosine at the light over the squared distance
    float distance = 0;
    uint32 primitive = 0;
    uint32 flags = 0;

    // Along `direction` (a mesh light's sample) to the point `distance` away. A light behind a
    // surface that allows both sides is re-aimed from the back origin, rewriting `direction`.
    bool connectDirection(const SurfaceHit& hit, float3& direction, const float3& lightNormal,
                          const float2& uv, float distance, float pdf, uint32 primitive);
    // To the light point `lightPoint` with the normal `lightNormal` there.
    bool connectPoint(const SurfaceHit& hit, const float3& lightPoint, const float3& lightNormal,
                      const float2& uv, float pdf, uint32 primitive);
    // The query of the shadow or path ray of this connection leaving `hit`.
    void toRay(RTCRayHit& ray, const SurfaceHit& hit) const;
    // Where a light is seen from at `hit` before the side is known: the hit itself without
    // sides, else its front origin when the front is allowed, else its back origin.
    const float3& viewpoint(const SurfaceHit& hit) const;
};

using PathVertex = LightSample;

// A target point that a ray is aimed at from a surface.
struct PointTarget {
    float3 position;

    // The ray from `point` (pulled back by eps along `normal`) to the target; its far distance
    // is 0, to be skipped, when the target lies closer than 8 eps.
    void rayFrom(RTCRayHit& ray, const float3& point, const float3& normal, float eps) const;
};

}  // namespace qm::vessa
