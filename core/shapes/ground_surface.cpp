/*
 * Solves the hit of a ray with the plane z = height directly and derives normals, texture
 * coordinates and positions from it. intersect stores the plane point's x and y as the hit's u and
 * v; facingAt and interactionAt expect them in the query and pass them through uvAt. Both turn the
 * normal against the ray's vertical direction. ClipPlane has no geometry here and only keeps a
 * flag read from its node.
 */
#include "core/shapes/ground_surface.h"

#include <cmath>

#include "core/world/instance.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

namespace {

// True when the ground is seen from below; a level ray counts as seen from above.
bool upward(const RTCRayHit& query) {
    return query.ray.dir_z > 0;
}

float3 groundNormal(const RTCRayHit& query) {
    return {0, 0, upward(query) ? -1.0f : 1.0f};
}

}  // namespace

// v comes to offset.y - y * repeat.y: with repeat 2, offset 0 and y = 0.25 it is 1.5 - 2 = -0.5.
// The rotation comes last, so it turns the offset as well.
float2 GroundSurface::uvAt(float x, float y) const {
    const float u = x * repeat.x - offset.x;
    const float v = (1 - y) * repeat.y + offset.y - repeat.y;
    return {u * rotationCosine - v * rotationSine, v * rotationCosine + u * rotationSine};
}

void GroundSurface::normalsAt(float3& shading, float3& geometric, const RayHit&,
                              const math::Mat4d&) const {
    shading = geometric = float3(0, 0, 1);
}

bool GroundSurface::facingAt(float3& normal, UvChannels uvs, const RTCRayHit& query,
                             const Instance&, bool wantUvs) const {
    normal = groundNormal(query);
    if (wantUvs) fillUvs(uvs, uvAt(query.hit.u, query.hit.v));
    return !upward(query);
}

bool GroundSurface::interactionAt(float3& localPosition, SurfaceHit& hit, Frame& frame,
                                  UvChannels uvs, const RTCRayHit& query,
                                  const Instance& instance) const {
    const float3 origin = queryOrigin(query), direction = queryDirection(query);
    // The division relies on a query that hit the plane; intersect accepts no ray with |z| below
    // 1e-6.
    const float t = (height - origin.z) / direction.z;
    localPosition = float3(origin.x + t * direction.x, origin.y + t * direction.y, height);
    const float3 normal = groundNormal(query);
    fillSurfaceHit(hit, transformPoint(instance.transformF, localPosition), normal, t);
    Frame::fromNormal(frame, normal);
    fillUvs(uvs, uvAt(query.hit.u, query.hit.v));
    return !upward(query);
}

void GroundSurface::positionAt(double3& position, const RayHit&, const Ray& ray,
                               const Instance& instance) const {
    // For a nearly level ray a large finite factor replaces the reciprocal, which avoids a
    // division by zero.
    const double inverseZ = std::fabs(ray.direction.z) < 1e-24 ? 1e24 : 1 / ray.direction.z;
    const double t = (height - ray.origin.z) * inverseZ;
    position = transformPoint(instance.transform, {ray.origin.x + t * ray.direction.x,
                                                   ray.origin.y + t * ray.direction.y, height});
}

void GroundSurface::sampleUvs(UvChannels uvs, const float3& localPoint, const float2&,
                              uint32) const {
    fillUvs(uvs, uvAt(localPoint.x, localPoint.y));
}

bool GroundSurface::intersect(RayHit& hit, const Ray& ray, double tnear) const {
    if (std::fabs(ray.direction.z) < 1e-6) return false;
    const double t = (height - ray.origin.z) / ray.direction.z;
    // hit.t is also an input, the nearest distance so far, so it must be set before the call.
    // Written as a negation, the test refuses a NaN t too.
    if (!(tnear < t && t < hit.t)) return false;
    hit.t = t;
    hit.primitiveId = 0;
    hit.u = float(ray.origin.x + t * ray.direction.x);
    hit.v = float(ray.origin.y + t * ray.direction.y);
    return true;
}

// For the held, clean node the answer is changed as it stands, so it remains true after a read
// until something outside this method clears it.
bool ClipPlane::update(const vessa_sdk::Node& clipNode) {
    if (clipNode == node && !clipNode.dirty()) return changed;
    node = clipNode;
    opaque = clipNode.input("opaque").asBool(false);
    changed = true;
    return true;
}

}  // namespace qm::vessa
