#pragma once

// What the closed-form surfaces share: the driver of their user-geometry callbacks, the
// interaction of a placed hit and the small matrix products they all use.
#include "core/world/intersector.h"

namespace qm::vessa {

// A candidate hit of a shape test, in the shape's local space.
struct LocalHit {
    float t = 0;
    float3 normal;
    float u = 0, v = 0;
};

// One lane's ray as a shape test reads it.
struct LaneRay {
    float3 origin;
    float3 direction;
    float tnear = 0;
    float tfar = 0;
};

// Runs `test` (bool(LocalHit&, const LaneRay&, uint32 primitive)) on every active lane of a user
// geometry's intersect call, single ray or stream alike, and offers each accepted hit to the
// filter before writing it.
template <class Test>
void intersectLanes(const RTCIntersectFunctionNArguments* arguments, const Test& test);

// Writes a candidate into lane `lane` of the ray-hit record once the filter accepts it.
void offerHit(const RTCIntersectFunctionNArguments* arguments, uint32 lane, const LocalHit& hit);

// Reads lane `lane` of the ray-hit record (field k at k N + lane).
LaneRay laneRay(const RTCIntersectFunctionNArguments* arguments, uint32 lane);

template <class Test>
void intersectLanes(const RTCIntersectFunctionNArguments* arguments, const Test& test) {
    const uint32 n = arguments->N;
    for (uint32 lane = 0; lane < n; ++lane) {
        const int valid = arguments->valid[lane];
        if (n == 1 ? valid == 0 : valid != -1) continue;
        LocalHit hit;
        if (test(hit, laneRay(arguments, lane), arguments->primID)) offerHit(arguments, lane, hit);
    }
}

// (Re)builds the surface's own scene of one user geometry with `count` primitives.
void buildUserScene(Intersector& surface, RTCDevice device, uint32 count, void* userData,
                    RTCBoundsFunction bounds, RTCIntersectFunctionN intersect);

// Row-major products with the instance matrices (translation in the last column).
float3 transformPoint(const math::Mat4f& m, const float3& p);
float3 transformVector(const math::Mat4f& m, const float3& v);
double3 transformPoint(const math::Mat4d& m, const double3& p);
double3 transformVector(const math::Mat4d& m, const double3& v);
// transpose(inverse) times a local normal, normalised: the world normal.
float3 normalToWorld(const math::Mat4f& inverse, const float3& n);
// The normalised third row of an inverse: the world normal of the local z = 0 plane.
double3 planeNormalOf(const math::Mat4d& inverse);
// The local z of a world point through an inverse.
double localZ(const math::Mat4d& inverse, const double3& p);
float localZ(const math::Mat4f& inverse, const float3& p);

inline double3 wide(const float3& v) {
    return {v.x, v.y, v.z};
}
inline float3 narrow(const double3& v) {
    return {float(v.x), float(v.y), float(v.z)};
}

// The origin, direction and far distance of a traced query.
float3 queryOrigin(const RTCRayHit& query);
float3 queryDirection(const RTCRayHit& query);

// Turns the world normal against the ray; true on the front side.
bool faceAgainst(float3& normal, const RTCRayHit& query);

// The shading point at `position` with the facing normal: offset origins on both sides.
void fillSurfaceHit(SurfaceHit& hit, const float3& position, const float3& facing, float tfar);

// All 16 channels the same.
void fillUvs(UvChannels uvs, const float2& uv);

// The light record's area table of one entry, total and inverse.
void storeArea(Instance& instance, float area);
// Frees the area table and zeroes total and inverse.
void clearAreas(Instance& instance);

// The smallest area, density or solid angle worth dividing by.
constexpr float kTinyArea = 1.0000000195414814e-24f;

}  // namespace qm::vessa

namespace qm::vessa {

// Facing and UVs of a hit on a flat shape: the instance's plane normal against the ray.
bool flatFacing(float3& normal, UvChannels uvs, const RTCRayHit& query, const Instance& instance,
                bool wantUvs, const float2& uv);
// The interaction at the local point `local` of a flat shape; the tangent is the local x axis.
bool flatInteraction(SurfaceHit& hit, Frame& frame, UvChannels uvs, const RTCRayHit& query,
                     const Instance& instance, const float3& local, const float2& uv);
// The local z of a point through the float inverse is positive.
bool inFrontOfPlane(const float3& point, const Instance& instance);

}  // namespace qm::vessa
