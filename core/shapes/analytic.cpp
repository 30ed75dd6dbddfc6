/*
 * Carries hits on closed-form shapes between Embree and the renderer. During traversal, laneRay
 * unpacks one ray of a packet and offerHit passes a shape's candidate through the intersection
 * filter before writing it to the ray-hit record. Afterwards the facing and placing helpers
 * combine that record with the instance matrices into a world normal, an offset shading point and
 * a frame. The area helpers keep one total and its inverse in an instance's light record, which
 * storeArea has to fill before the light can be sampled or asked for its density.
 */
#include "core/shapes/analytic.h"

#include <algorithm>
#include <cmath>

#include "core/world/instance.h"
#include "core/world/light_record.h"

namespace qm::vessa {

namespace {

// Field indices of the single-ray record, which the stream layout repeats per lane.
enum Field : uint32 {
    // The order follows the words of RTCRayHit, the ray's twelve and then the hit's, because
    // field() turns each value straight into an offset. A value inserted or moved here shifts
    // every access after it.
    kOrgX,
    kOrgY,
    kOrgZ,
    kTnear,
    kDirX,
    kDirY,
    kDirZ,
    kTime,
    kTfar,
    kMask,
    kId,
    kFlags,
    kNgX,
    kNgY,
    kNgZ,
    kU,
    kV,
    kPrimId,
    kGeomId,
    kInstId,
};

// Each field takes N consecutive words, one per lane. With N = 4, kTnear (3) of lane 2 is word 3 *
// 4 + 2 = 14; with N = 1 the offset is the field index itself, so a single ray needs no separate
// path.
float* field(const RTCIntersectFunctionNArguments* arguments, Field k, uint32 lane) {
    return reinterpret_cast<float*>(arguments->rayhit) + k * arguments->N + lane;
}

// Ids fill words of the same size, so only the pointer type changes; assigning an id through
// field() would convert its value to a float.
uint32* idField(const RTCIntersectFunctionNArguments* arguments, Field k, uint32 lane) {
    return reinterpret_cast<uint32*>(field(arguments, k, lane));
}

}  // namespace

LaneRay laneRay(const RTCIntersectFunctionNArguments* arguments, uint32 lane) {
    const auto at = [&](Field k) { return *field(arguments, k, lane); };
    return {{at(kOrgX), at(kOrgY), at(kOrgZ)},
            {at(kDirX), at(kDirY), at(kDirZ)},
            at(kTnear),
            at(kTfar)};
}

void offerHit(const RTCIntersectFunctionNArguments* arguments, uint32 lane, const LocalHit& local) {
    // The filter takes one ray: a copy of the lane, carrying the candidate's distance.
    RTCRayHit single;
    for (uint32 k = kOrgX; k <= kFlags; ++k)
        reinterpret_cast<float*>(&single.ray)[k] = *field(arguments, Field(k), lane);
    single.ray.tfar = local.t;
    RTCHit& hit = single.hit;
    hit.Ng_x = local.normal.x;
    hit.Ng_y = local.normal.y;
    hit.Ng_z = local.normal.z;
    hit.u = local.u;
    hit.v = local.v;
    // All bits set means that the shape named no primitive. A bevel box puts its region here, so
    // its edge hits report 14 to 25 although the geometry has a single primitive.
    hit.primID = local.primitive != ~uint32(0) ? local.primitive : arguments->primID;
    // Matches the scenes of buildUserScene, which hold one geometry each.
    hit.geomID = 0;
    hit.instID[0] = instanceIdOf(arguments);
    int valid = -1;
    const RTCFilterFunctionNArguments filter{&valid,
                                             arguments->geometryUserPtr,
                                             arguments->context,
                                             reinterpret_cast<RTCRayN*>(&single.ray),
                                             reinterpret_cast<RTCHitN*>(&hit),
                                             1};
    invokeIntersectFilter(arguments, &filter);
    // A rejected candidate leaves the lane as it was, since a lowered tfar would hide the surfaces
    // behind it. After acceptance the normal, (u, v) and ids come from the hit the filter was
    // given, but the distance is the candidate's own.
    if (valid != -1) return;
    *field(arguments, kTfar, lane) = local.t;
    *field(arguments, kNgX, lane) = hit.Ng_x;
    *field(arguments, kNgY, lane) = hit.Ng_y;
    *field(arguments, kNgZ, lane) = hit.Ng_z;
    *field(arguments, kU, lane) = hit.u;
    *field(arguments, kV, lane) = hit.v;
    *idField(arguments, kPrimId, lane) = hit.primID;
    *idField(arguments, kGeomId, lane) = hit.geomID;
    *idField(arguments, kInstId, lane) = hit.instID[0];
}

void buildUserScene(Intersector& surface, RTCDevice device, uint32 count, void* userData,
                    RTCBoundsFunction bounds, RTCIntersectFunctionN intersect) {
    // The old scene has to go before its handle is overwritten.
    surface.releaseEmbreeScene();
    surface.embreeScene = rtcNewScene(device);
    rtcSetSceneBuildQuality(surface.embreeScene, RTC_BUILD_QUALITY_HIGH);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_USER);
    surface.embreeGeometryId = rtcAttachGeometry(surface.embreeScene, geometry);
    rtcSetGeometryUserPrimitiveCount(geometry, count);
    rtcSetGeometryUserData(geometry, userData);
    rtcSetGeometryBoundsFunction(geometry, bounds, nullptr);
    rtcSetGeometryIntersectFunction(geometry, intersect);
    // The geometry is committed before the scene that builds over it. The scene holds its own
    // reference since the attach, so the release drops only the local one. userData stays a bare
    // pointer and must outlive the scene.
    rtcCommitGeometry(geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(surface.embreeScene);
}

// Reads the matrix by columns, which is the transpose, and skips the translation. For a scale of 2
// along x, a[0] is 0.5 and the normal direction (1, 1, 0) becomes (0.5, 1, 0) before normalising,
// still perpendicular to the stretched surface.
float3 normalToWorld(const math::Mat4f& inverse, const float3& n) {
    const float* a = inverse.m;
    return float3::normalized({a[0] * n.x + a[4] * n.y + a[8] * n.z,
                               a[1] * n.x + a[5] * n.y + a[9] * n.z,
                               a[2] * n.x + a[6] * n.y + a[10] * n.z});
}

double3 planeNormalOf(const math::Mat4d& inverse) {
    return double3::normalized({inverse.m[8], inverse.m[9], inverse.m[10]});
}

// Only the third row matters. For a plane moved to z = 5 that row is (0, 0, 1, -5), so a point at
// z = 7 gives 2.
double localZ(const math::Mat4d& inverse, const double3& p) {
    const double* a = inverse.m + 8;
    return a[0] * p.x + a[1] * p.y + a[2] * p.z + a[3];
}

float localZ(const math::Mat4f& inverse, const float3& p) {
    const float* a = inverse.m + 8;
    return a[0] * p.x + a[1] * p.y + a[2] * p.z + a[3];
}

float3 queryOrigin(const RTCRayHit& query) {
    return {query.ray.org_x, query.ray.org_y, query.ray.org_z};
}

float3 queryDirection(const RTCRayHit& query) {
    return {query.ray.dir_x, query.ray.dir_y, query.ray.dir_z};
}

bool faceAgainst(float3& normal, const RTCRayHit& query) {
    // Written as a negation so that a grazing ray with a dot product of 0, or a NaN, counts as
    // front and leaves the normal alone.
    const bool front = !(float3::dot(normal, queryDirection(query)) > 0);
    if (!front) normal = float3::negate(normal);
    return front;
}

void fillSurfaceHit(SurfaceHit& hit, const float3& position, const float3& facing, float tfar) {
    // Float spacing grows with magnitude, so the offset scales with the largest coordinate or the
    // ray length. At (10, -200, 5) with tfar 1000 it is about 0.0038; the floor of 1e-12 keeps it
    // from vanishing at the origin.
    const float largest =
        std::max({std::fabs(position.x), std::fabs(position.y), std::fabs(position.z), tfar});
    const float eps = std::max(3.814688e-6f * largest, 1e-12f);
    hit.point = position;
    hit.above = position + facing * eps;
    hit.below = position - facing * eps;
    hit.shadingNormal = facing;
    hit.geometricNormal = facing;
    hit.sideMode = 0;
}

bool geometricFacing(float3& normal, UvChannels uvs, const RTCRayHit& query,
                     const Instance& instance, bool wantUvs) {
    normal = normalToWorld(instance.inverseF, {query.hit.Ng_x, query.hit.Ng_y, query.hit.Ng_z});
    if (wantUvs) fillUvs(uvs, {query.hit.u, query.hit.v});
    return faceAgainst(normal, query);
}

void placeHit(float3& localPosition, SurfaceHit& hit, const RTCRayHit& query,
              const Instance& instance, const float3& facing) {
    const float3 world = queryOrigin(query) + queryDirection(query) * query.ray.tfar;
    localPosition = transformPoint(instance.inverseF, world);
    fillSurfaceHit(hit, world, facing, query.ray.tfar);
}

void frameAlong(Frame& frame, const float3& normal, const math::Mat4f& transform,
                const float3& local) {
    const float3 along = transformVector(transform, local);
    const float squared = float3::dot(along, along);
    const float3 tangent = squared >= 1e-16f ? along * (1 / std::sqrt(squared)) : float3(1, 0, 0);
    Frame::fromNormalTangentSign(frame, normal, float4(tangent.x, tangent.y, tangent.z, 1));
}

math::Aabbf flatBounds(float x, float y) {
    // A minimum above the maximum marks the box as empty.
    if (!std::isfinite(x) || !std::isfinite(y)) return math::Aabbf({1, 1, 1}, {-1, -1, -1});
    return math::Aabbf({-x, -y, -0.0f}, {x, y, 0});
}

void fillUvs(UvChannels uvs, const float2& uv) {
    std::fill(uvs, uvs + 16, uv);
}

void storeArea(Instance& instance, float area) {
    LightRecord* record = instance.lightRecord;
    if (!record) return;
    // If the table cannot be allocated, the totals are zeroed too, so no area is advertised
    // without an entry behind it.
    if (!record->areas.create(1)) {
        clearAreas(instance);
        return;
    }
    record->areas[0] = area;
    record->totalArea = area;
    const float inverse = 1 / area;
    // An area of 4 stores 0.25. An area too small to divide by, or so large that its inverse is
    // negligible, stores 0 instead.
    record->inverseArea = area >= kTinyArea && inverse >= kTinyArea ? inverse : 0;
}

void clearAreas(Instance& instance) {
    LightRecord* record = instance.lightRecord;
    if (!record) return;
    record->areas.release();
    record->totalArea = 0;
    record->inverseArea = 0;
}

const LightRecord* sampledArea(const LightSample& sample) {
    const LightRecord* record = sample.light ? sample.light->lightRecord : nullptr;
    return record && record->totalArea >= kTinyArea ? record : nullptr;
}

// Reads the record without a check, so call it only once sampledArea has returned one for this
// sample.
bool connectAreaSample(LightSample& sample, const SurfaceHit& shadingPoint, const float3& position,
                       const float3& normal, const float2& uv) {
    sample.flags |= LightSample::kAreaDensity;
    return sample.connectPoint(shadingPoint, position, normal, uv,
                               sample.light->lightRecord->inverseArea, 0);
}

bool areaLightPdf(LightSample& sample) {
    // No density is reported for a light without area: it is never sampled either.
    const LightRecord* record = sampledArea(sample);
    if (!record) return false;
    sample.flags |= LightSample::kAreaDensity;
    sample.pdf = record->inverseArea;
    return true;
}

}  // namespace qm::vessa

namespace qm::vessa {

bool flatFacing(float3& normal, UvChannels uvs, const RTCRayHit& query, const Instance& instance,
                bool wantUvs, const float2& uv) {
    normal = instance.planeNormal;
    if (wantUvs) fillUvs(uvs, uv);
    return faceAgainst(normal, query);
}

bool flatInteraction(SurfaceHit& hit, Frame& frame, UvChannels uvs, const RTCRayHit& query,
                     const Instance& instance, const float3& local, const float2& uv) {
    float3 normal;
    const bool front = flatFacing(normal, uvs, query, instance, true, uv);
    fillSurfaceHit(hit, transformPoint(instance.transformF, local), normal, query.ray.tfar);
    // The first matrix column is the image of the local x axis.
    const float* m = instance.transformF.m;
    Frame::fromNormalTangentSign(frame, normal, float4(m[0], m[4], m[8], 1));
    return front;
}

bool inFrontOfPlane(const float3& point, const Instance& instance) {
    return localZ(instance.inverseF, point) > 0;
}

}  // namespace qm::vessa
