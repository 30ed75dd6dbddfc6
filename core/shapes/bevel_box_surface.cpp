/*
 * Connects the rounded box to the ray-tracing scene and to shading. setBox rebuilds the table when
 * its input changes, and buildEmbreeScene registers it as one user primitive whose callbacks read
 * that table. The intersect callback reports the region as the primitive id, and the normal, UV
 * and position methods later use this id to decide how to read the hit.
 */
#include "core/shapes/bevel_box_surface.h"

#include <cmath>
#include <cstring>

#include "core/world/instance.h"
#include "corelib/log.h"

namespace qm::vessa {

void BevelBoxSurface::setBox(float sx, float sy, float sz, float radius, bool isRelative,
                             uint32 mode) {
    // Compared bit for bit, so an unchanged NaN is not reported again on every update.
    const float given[4] = {sx, sy, sz, radius};
    if (!m_unset && std::memcmp(given, m_given, sizeof given) == 0 && isRelative == relative &&
        mode == topMode)
        return;
    std::memcpy(m_given, given, sizeof given);
    m_unset = false;
    if (!set(sx, sy, sz, radius, isRelative, mode))
        logWarning("Box %s: its size or rounding is not finite, so it is left empty", name.buf());
    // Qualified because BevelBox has a method of the same name. An empty box is stored as well, so
    // old bounds do not linger after a failed set.
    Surface::bounds = box();
    dirty = true;
}

float3 BevelBoxSurface::localNormal(uint32 region, const float3& geometric) const {
    // Face hits carry no usable normal of their own, so regions 0 to 5 take theirs from the table;
    // corners and edges use the one stored with the hit.
    return region <= 5 ? faceNormal(int(region)) : geometric;
}

void BevelBoxSurface::normalsAt(float3& shading, float3& geometric, const RayHit& hit,
                                const math::Mat4d& inverse) const {
    const double3 n = transformVector(math::Mat4d::transpose(inverse),
                                      wide(localNormal(hit.primitiveId, hit.geometricNormal)));
    shading = geometric = float3::normalized(narrow(n));
}

bool BevelBoxSurface::facingAt(float3& normal, UvChannels uvs, const RTCRayHit& query,
                               const Instance& instance, bool wantUvs) const {
    const uint32 region = query.hit.primID;
    normal = normalToWorld(instance.inverseF,
                           localNormal(region, {query.hit.Ng_x, query.hit.Ng_y, query.hit.Ng_z}));
    if (wantUvs) fillUvs(uvs, textureUv(int(region), {query.hit.u, query.hit.v}));
    return faceAgainst(normal, query);
}

bool BevelBoxSurface::interactionAt(float3& localPosition, SurfaceHit& hit, Frame& frame,
                                    UvChannels uvs, const RTCRayHit& query,
                                    const Instance& instance) const {
    float3 normal;
    const bool front = facingAt(normal, uvs, query, instance, true);
    // Needs the normal already turned by facingAt, since the offset origins are placed along it.
    placeHit(localPosition, hit, query, instance, normal);
    frameAlong(frame, normal, instance.transformF, {1, 0, 0});
    return front;
}

void BevelBoxSurface::positionAt(double3& position, const RayHit& hit, const Ray& ray,
                                 const Instance& instance) const {
    const int region = int(hit.primitiveId);
    // Only edges are rebuilt from their normal and (u, v), in local space and double precision;
    // faces and corners use the general method.
    if (region < kFirstEdge || region >= kRegionCount) {
        Intersector::positionAt(position, hit, ray, instance);
        return;
    }
    position =
        transformPoint(instance.transform, edgePoint(region, hit.geometricNormal, {hit.u, hit.v}));
}

void BevelBoxSurface::buildEmbreeScene(RTCDevice device) {
    if (empty) {
        releaseEmbreeScene();
        return;
    }
    // The callbacks cast the untyped pointer back to BevelBox, so it has to be converted to that
    // base here; a plain this could point at a different address.
    buildUserScene(*this, device, 1, static_cast<BevelBox*>(this), &boundsCallback,
                   &intersectCallback);
}

void BevelBoxSurface::sampleUvs(UvChannels uvs, const float3&, const float2& parameter,
                                uint32 primitive) const {
    fillUvs(uvs, textureUv(int(primitive), parameter));
}

void BevelBoxSurface::boundsCallback(const RTCBoundsFunctionArguments* arguments) {
    float b[6];
    static_cast<const BevelBox*>(arguments->geometryUserPtr)->bounds(b);
    *arguments->bounds_o = RTCBounds{b[0], b[1], b[2], 0, b[3], b[4], b[5], 0};
}

void BevelBoxSurface::intersectCallback(const RTCIntersectFunctionNArguments* arguments) {
    const auto* box = static_cast<const BevelBox*>(arguments->geometryUserPtr);
    intersectLanes(arguments, [box](LocalHit& hit, const LaneRay& ray, uint32) {
        // The limit starts at the lane's tfar and is lowered in double precision, so it is rounded
        // to float just once, for the winning piece.
        double limit = ray.tfar;
        float2 uv;
        const int region = box->intersect(limit, ray.tnear, hit.normal, uv, ray);
        if (region < 0) return false;
        hit.t = float(limit);
        hit.u = uv.x;
        hit.v = uv.y;
        hit.primitive = uint32(region);
        return true;
    });
}

}  // namespace qm::vessa
