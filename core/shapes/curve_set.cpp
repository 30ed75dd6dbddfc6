/*
 * Builds the kernel's Bézier curve geometry from the control points and turns its hits into world
 * normals, texture coordinates and frames. Both interactionAt and facingAt go through worldNormal
 * and hitUvs, so they agree on a hit. The flat flag picks the geometry type and also how hits are
 * read, so a change to it needs a new buildEmbreeScene. The kernel shares the point and index
 * arrays, which must not move or be freed while the scene is in use. The build leaves the bounds
 * alone, so updateBounds has to follow any change of points.
 */
#include "core/shapes/curve_set.h"

#include <algorithm>
#include <cfloat>

#include "core/shapes/analytic.h"
#include "core/shapes/mesh_transforms.h"
#include "core/world/instance.h"

namespace qm::vessa {

using mesh_transforms::normalizeOrAxis;

CurveSet::CurveSet() {
    // Inverted limits mark the set as empty, and the first point merged in replaces them.
    bounds = math::Aabbf({FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX});
}

void CurveSet::normalsAt(float3& shading, float3& geometric, const RayHit& hit,
                         const math::Mat4d& inverse) const {
    // No ray reaches this query, so a ribbon answers with the kernel's normal as a tube does.
    geometric = narrow(double3::normalized(
        transformVector(math::Mat4d::transpose(inverse), wide(hit.geometricNormal))));
    shading = geometric;
}

float3 CurveSet::worldNormal(float3& geometric, const RTCRayHit& query,
                             const Instance& instance) const {
    geometric = normalToWorld(instance.inverseF, {query.hit.Ng_x, query.hit.Ng_y, query.hit.Ng_z});
    if (!flat) return geometric;
    const float3 back = normalizeOrAxis(float3::negate(queryDirection(query)));
    // Removes the part of the view direction that lies along the kernel's normal. For a normal (1,
    // 0, 0) and back (0.6, 0, 0.8) this leaves (0, 0, 0.8), scaled to (0, 0, 1) below.
    const float3 across = back - geometric * float3::dot(back, geometric);
    const float length = float3::length(across);
    // When the two are almost parallel nothing usable is left to scale, so the view direction
    // itself is returned.
    return length < 1e-6f ? back : across * (1 / length);
}

void CurveSet::hitUvs(UvChannels uvs, const RTCRayHit& query) const {
    const uint32 curve = query.hit.primID;
    // A curve without an entry of its own falls through to the coordinates of the hit.
    if (curve < curveUvs.size()) return fillUvs(uvs, curveUvs[curve]);
    const float u = query.hit.u, v = query.hit.v;
    fillUvs(uvs, flat ? float2(v * 0.5f - 0.5f, 1 - u) : float2(u, v));
}

bool CurveSet::facingAt(float3& normal, UvChannels uvs, const RTCRayHit& query,
                        const Instance& instance, bool wantUvs) const {
    float3 geometric;
    normal = worldNormal(geometric, query, instance);
    if (wantUvs) hitUvs(uvs, query);
    // A ribbon always shows its front to the ray.
    return flat || faceAgainst(normal, query);
}

bool CurveSet::interactionAt(float3& localPosition, SurfaceHit& hit, Frame& frame, UvChannels uvs,
                             const RTCRayHit& query, const Instance& instance) const {
    float3 normal, geometric;
    const bool front = facingAt(normal, uvs, query, instance, true);
    if (flat) {
        // Called again because facingAt keeps the kernel's normal to itself. It serves as the
        // tangent, being perpendicular to the ribbon's shading normal.
        worldNormal(geometric, query, instance);
        Frame::fromNormalTangent(frame, normal, geometric);
    } else {
        Frame::fromNormalTangentSign(frame, normal, float4(1, 0, 0, 1));
    }
    placeHit(localPosition, hit, query, instance, normal);
    return front;
}

void CurveSet::buildEmbreeScene(RTCDevice device) {
    // Drops the scene of an earlier build, which the next line would otherwise overwrite and leak.
    releaseEmbreeScene();
    embreeScene = rtcNewScene(device);
    rtcSetSceneBuildQuality(embreeScene, RTC_BUILD_QUALITY_HIGH);
    rtcSetSceneFlags(embreeScene, RTC_SCENE_FLAG_ROBUST);
    RTCGeometry geometry = rtcNewGeometry(
        device, flat ? RTC_GEOMETRY_TYPE_FLAT_BEZIER_CURVE : RTC_GEOMETRY_TYPE_ROUND_BEZIER_CURVE);
    // The kernel reads the arrays in place; their spare room covers its reads past the end. An
    // empty set still gets its (empty) geometry.
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT,
                               curveStarts.data(), 0, sizeof(uint32), curveStarts.size());
    rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT4,
                               controlPoints.data(), 0, sizeof(float4), controlPoints.size());
    rtcCommitGeometry(geometry);
    embreeGeometryId = rtcAttachGeometry(embreeScene, geometry);
    // The scene holds its own reference once attached, so only the local one is given up.
    rtcReleaseGeometry(geometry);
    rtcCommitScene(embreeScene);
}

void CurveSet::sampleUvs(UvChannels uvs, const float3&, const float2& parameter, uint32) const {
    fillUvs(uvs, parameter);
}

float4& CurveSet::tangentAt(float4& tangent, const RayHit&, const math::Mat4d&, uint32) const {
    tangent = float4(1, 0, 0, 1);
    return tangent;
}

void CurveSet::updateBounds() {
    // A Bézier curve and its radius are weighted averages of the control values, so the box around
    // the control balls holds the whole curve.
    bounds = boxOfBalls(controlPoints);
}

math::Aabbf boxOfBalls(const Vector<float4>& balls) {
    math::Aabbf box({FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX});
    for (const float4& p : balls) {
        // The fourth component is the radius: a ball at x = 1 with radius 0.25 covers 0.75 to
        // 1.25.
        box.min = float3(std::min(box.min.x, p.x - p.w), std::min(box.min.y, p.y - p.w),
                         std::min(box.min.z, p.z - p.w));
        box.max = float3(std::max(box.max.x, p.x + p.w), std::max(box.max.y, p.y + p.w),
                         std::max(box.max.z, p.z + p.w));
    }
    return box;
}

}  // namespace qm::vessa
