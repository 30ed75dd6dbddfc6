#pragma once

// What the closed-form surfaces share: the driver of their user-geometry callbacks, the
// interaction of a placed hit and the small matrix products they all use.
#include "core/world/intersector.h"

namespace qm::vessa {

struct LightRecord;

// A candidate hit of a shape test, in the shape's local space.
struct LocalHit {
    float t = 0;
    float3 normal;
    float u = 0, v = 0;
    uint32 primitive = ~uint32(0);  // the primitive id to report; none: the call's own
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
template <class T>
math::VecT<3, T> transformVector(const math::MatT<4, T>& m, const math::VecT<3, T>& v) {
    const T* a = m.m;
    return {a[0] * v.x + a[1] * v.y + a[2] * v.z, a[4] * v.x + a[5] * v.y + a[6] * v.z,
            a[8] * v.x + a[9] * v.y + a[10] * v.z};
}
template <class T>
math::VecT<3, T> transformPoint(const math::MatT<4, T>& m, const math::VecT<3, T>& p) {
    return transformVector(m, p) + math::VecT<3, T>(m.m[3], m.m[7], m.m[11]);
}
// transpose(inverse) times a local normal, normalised: the world normal.
float3 normalToWorld(const math::Mat4f& inverse, const float3& n);
// The normalised third row of an inverse: the world normal of the local z = 0 plane.
double3 planeNormalOf(const math::Mat4d& inverse);
// The local z of a world point through an inverse.
double localZ(const math::Mat4d& inverse, const double3& p);
float localZ(const math::Mat4f& inverse, const float3& p);

// The origin, direction and far distance of a traced query.
float3 queryOrigin(const RTCRayHit& query);
float3 queryDirection(const RTCRayHit& query);

// Turns the world normal against the ray; true on the front side.
bool faceAgainst(float3& normal, const RTCRayHit& query);

// The shading point at `position` with the facing normal: offset origins on both sides.
void fillSurfaceHit(SurfaceHit& hit, const float3& position, const float3& facing, float tfar);

// The world normal of a hit's local geometric normal turned against the ray, and the hit's
// (u, v) on all channels when asked; true on the front side.
bool geometricFacing(float3& normal, UvChannels uvs, const RTCRayHit& query,
                     const Instance& instance, bool wantUvs);

// The shading point of a traced hit with its facing normal; the local position is the world
// point through the float inverse.
void placeHit(float3& localPosition, SurfaceHit& hit, const RTCRayHit& query,
              const Instance& instance, const float3& facing);

// The frame of `normal` with the tangent the float transform makes of `local` (the x axis when
// that has almost no length), handedness +1.
void frameAlong(Frame& frame, const float3& normal, const math::Mat4f& transform,
                const float3& local);

// All 16 channels the same.
void fillUvs(UvChannels uvs, const float2& uv);

// The light record's area table of one entry, total and inverse.
void storeArea(Instance& instance, float area);
// Frees the area table and zeroes total and inverse.
void clearAreas(Instance& instance);

// Hands a light point sampled uniformly by area to the connection from `shadingPoint`, with
// the density of the sampled instance's record.
bool connectAreaSample(LightSample& sample, const SurfaceHit& shadingPoint, const float3& position,
                       const float3& normal, const float2& uv);
// The density query of a light sampled uniformly by area.
bool areaLightPdf(LightSample& sample);

// The local box of a flat shape of half extents (x, y) in z = 0; empty when either is not finite,
// so a broken size never reaches the ray-tracing scene as NaN bounds.
math::Aabbf flatBounds(float x, float y);

// The smallest area, density or solid angle worth dividing by.
constexpr float kTinyArea = 1.0000000195414814e-24f;

// The light record of the instance a light sample is taken of, when it has an area to sample.
const LightRecord* sampledArea(const LightSample& sample);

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
