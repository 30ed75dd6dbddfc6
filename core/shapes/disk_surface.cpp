/*
 * Intersects, shades and samples flat round shapes, a disk and a regular polygon, in the local
 * plane z = 0. The kernel's callbacks cross that plane, test the outline and store (u, v) over the
 * circumscribed disk; the shared base class turns these back into a local point when a hit is
 * shaded. Light sampling draws a local point through the virtual localSample, places it with the
 * light's transform and uses the normal in the light record, so updateLightGeometry has to run
 * before it.
 */
#include "core/shapes/disk_surface.h"

#include <algorithm>
#include <cmath>

#include "core/sampling/concentric_disk.h"
#include "core/world/instance.h"
#include "core/world/light_record.h"

namespace qm::vessa {

namespace {

// Maps the disk's bounding square to the unit square with v running against y. For radius 2 the
// point (1, -1) gives (0.75, 0.75). RoundFlatSurface::interactionAt and DiskSurface::positionAt
// invert this mapping and must change with it.
float2 diskParameters(double x, double y, float radius) {
    const float scale = 0.5f / radius;
    return {0.5f + float(x) * scale, 0.5f - float(y) * scale};
}

// The plane crossing of a lane within its range, in double.
bool crossLane(double& t, double& x, double& y, const LaneRay& lane) {
    return crossPlane(t, x, y, {wide(lane.origin), wide(lane.direction)}, lane.tnear, lane.tfar);
}

// Whether a disk of radius r reaches above (upper) or below the tangent plane of a point in
// front of it.
bool diskReaches(const float3& p, const float3& normal, const Instance& instance, float r,
                 bool upper) {
    if (!inFrontOfPlane(p, instance)) return false;
    // The lower side is the same test with the normal reversed. The transposed matrix takes the
    // normal to local space, where the point at distance r along it is compared with the tangent
    // plane. Under a rigid transform this amounts to r > dot(local p, nl), which holds whenever
    // some point of the disk is above the plane.
    const float3 n = upper ? normal : float3::negate(normal);
    const float* m = instance.transformF.m;
    const float3 local(m[0] * n.x + m[4] * n.y + m[8] * n.z, m[1] * n.x + m[5] * n.y + m[9] * n.z,
                       m[2] * n.x + m[6] * n.y + m[10] * n.z);
    const float3 nl = local + float3(m[12], m[13], m[14]);
    return float3::dot(nl * r - transformPoint(instance.inverseF, p), nl) > 0;
}

void reportDiskBounds(const RTCBoundsFunctionArguments* arguments, float r) {
    // Gives the flat shape's box a little depth on both sides of its plane.
    const float z = kTinyArea;
    *arguments->bounds_o = RTCBounds{-r, -r, -z, 0, r, r, z, 0};
}

// The own scene of one user geometry, none for a radius that is not finite.
void buildRoundScene(Intersector& surface, float radius, RTCDevice device, void* userData,
                     RTCBoundsFunction bounds, RTCIntersectFunctionN intersect) {
    if (!std::isfinite(radius)) {
        surface.releaseEmbreeScene();
        return;
    }
    buildUserScene(surface, device, 1, userData, bounds, intersect);
}

}  // namespace

// Rays nearly parallel to the plane count as misses. On a miss t may already be overwritten, so
// callers must use it only after a true result.
bool crossPlane(double& t, double& x, double& y, const Ray& ray, double tnear, double tfar) {
    if (std::fabs(ray.direction.z) < 1e-16) return false;
    t = -ray.origin.z / ray.direction.z;
    if (!(tnear < t && t < tfar)) return false;
    x = ray.origin.x + t * ray.direction.x;
    y = ray.origin.y + t * ray.direction.y;
    return true;
}

// hit.t serves as the far limit and shrinks with each hit, so testing several disks in turn keeps
// the nearest. A miss leaves hit untouched.
bool Disk::intersect(RayHit& hit, const Ray& ray, double tnear) const {
    double t, x, y;
    if (!crossPlane(t, x, y, ray, tnear, hit.t) || x * x + y * y > radius * radius) return false;
    const float2 uv = diskParameters(x, y, radius);
    hit.t = t;
    hit.u = uv.x;
    hit.v = uv.y;
    hit.primitiveId = 0;
    return true;
}

bool RoundFlatSurface::facingAt(float3& normal, UvChannels uvs, const RTCRayHit& query,
                                const Instance& instance, bool wantUvs) const {
    return flatFacing(normal, uvs, query, instance, wantUvs, {query.hit.u, query.hit.v});
}

bool RoundFlatSurface::interactionAt(float3& localPosition, SurfaceHit& hit, Frame& frame,
                                     UvChannels uvs, const RTCRayHit& query,
                                     const Instance& instance) const {
    const float u = query.hit.u, v = query.hit.v;
    // The inverse of diskParameters, valid for the polygon too because its callback stores (u, v)
    // over the same circumscribed radius.
    localPosition = float3((u - 0.5f) * 2 * m_radius, (0.5f - v) * 2 * m_radius, 0);
    return flatInteraction(hit, frame, uvs, query, instance, localPosition, {u, v});
}

bool RoundFlatSurface::overlapsHemisphere(const float3& point, const float3& normal,
                                          const Instance& instance, bool upper,
                                          bool anySide) const {
    // The polygon answers with its circumscribed disk too: a light that can reach the point is
    // never skipped.
    if (upper && anySide) return inFrontOfPlane(point, instance);
    return diskReaches(point, normal, instance, m_radius, upper);
}

bool RoundFlatSurface::isInFront(const float3& point, const Instance& instance) const {
    return inFrontOfPlane(point, instance);
}

bool RoundFlatSurface::overlapsHemisphereFront(const float3& point, const float3& normal,
                                               const Instance& instance, bool upper) const {
    return diskReaches(point, normal, instance, m_radius, upper);
}

void RoundFlatSurface::updateLightGeometry(Instance& instance) const {
    LightRecord* record = instance.lightRecord;
    if (!record) return;
    const float* m = instance.transformF.m;
    // The translation column is where the local origin lands. The normal is copied, so the
    // instance's planeNormal must be up to date first.
    record->centre = float3(m[3], m[7], m[11]);
    record->normal = instance.planeNormal;
}

bool RoundFlatSurface::sampleLight(LightSample& sample, const SurfaceHit& shadingPoint, float u1,
                                   const float2& u2) const {
    const LightRecord* record = sampledArea(sample);
    if (!record) return false;
    if (!connectAreaSample(sample, shadingPoint,
                           transformPoint(sample.light->transformF, localSample(u1, u2)),
                           record->normal, u2))
        return false;
    // A directional light's disk stands for a light at infinity: its shadow ray has no end.
    if (record->directional) sample.flags |= LightSample::kUnbounded;
    return true;
}

bool RoundFlatSurface::lightPdf(LightSample& sample) const {
    return areaLightPdf(sample);
}

float3 RoundFlatSurface::localSample(float, const float2& u2) const {
    const float2 d = concentricSampleDiskFloat(u2);
    return {m_radius * d.x, m_radius * d.y, 0};
}

bool RoundFlatSurface::sampleShape(SurfaceSample& sample, const Instance& instance, float u1,
                                   const float2& u2, const float3& normal) const {
    const LightRecord* record = instance.lightRecord;
    // The density is the inverse of the recorded area, so a missing record or an area that is tiny
    // or NaN yields no sample.
    if (!record || !(record->totalArea >= kTinyArea)) return false;
    sample.position = wide(transformPoint(instance.transformF, localSample(u1, u2)));
    sample.normal = normal;
    sample.sample = u2;
    sample.pdf = 1.0 / record->totalArea;
    sample.primitive = 0;
    return true;
}

void RoundFlatSurface::storeDiskArea(Instance& instance) const {
    const double s = instance.meanScale;
    if (!(s > 0)) {
        clearAreas(instance);
        return;
    }
    storeArea(instance, float(M_PI * (s * m_radius) * (s * m_radius)));
}

void DiskSurface::setRadius(float newRadius) {
    if (newRadius == radius) return;
    radius = newRadius;
    bounds = flatBounds(radius, radius);
    dirty = true;
}

void DiskSurface::normalsAt(float3& shading, float3& geometric, const RayHit&,
                            const math::Mat4d& inverse) const {
    shading = geometric = narrow(planeNormalOf(inverse));
}

void DiskSurface::positionAt(double3& position, const RayHit& hit, const Ray&,
                             const Instance& instance) const {
    // Rebuilds the point from (u, v) in double and ignores the ray, so an error in the hit
    // distance does not move it off the disk.
    const double r = radius;
    position =
        transformPoint(instance.transform, {(hit.u - 0.5) * 2 * r, (0.5 - hit.v) * 2 * r, 0});
}

bool DiskSurface::samplePoint(SurfaceSample& sample, const Instance& instance, float u1,
                              const float2& u2) const {
    return sampleShape(sample, instance, u1, u2, narrow(planeNormalOf(instance.inverse)));
}

void DiskSurface::computeAreas(Instance& instance) const {
    storeDiskArea(instance);
}

void DiskSurface::buildEmbreeScene(RTCDevice device) {
    // The callbacks cast the user pointer to Disk, so it has to be converted to that base before
    // it becomes a void pointer.
    buildRoundScene(*this, radius, device, static_cast<Disk*>(this), &boundsCallback,
                    &intersectCallback);
}

void DiskSurface::sampleUvs(UvChannels uvs, const float3&, const float2& parameter, uint32) const {
    fillUvs(uvs, parameter);
}

void DiskSurface::boundsCallback(const RTCBoundsFunctionArguments* arguments) {
    reportDiskBounds(arguments, static_cast<const Disk*>(arguments->geometryUserPtr)->radius);
}

void DiskSurface::intersectCallback(const RTCIntersectFunctionNArguments* arguments) {
    const float r = static_cast<const Disk*>(arguments->geometryUserPtr)->radius;
    intersectLanes(arguments, [r](LocalHit& hit, const LaneRay& ray, uint32) {
        double t, x, y;
        if (!crossLane(t, x, y, ray) || x * x + y * y > r * r) return false;
        const float2 uv = diskParameters(x, y, r);
        hit = {float(t), {0, 0, 0}, uv.x, uv.y};
        return true;
    });
}

void PolygonalSurface::setShape(float newRadius, uint32 newSides) {
    // The kernel's box of the shape is in its own scene, which must be built again.
    if (newRadius != radius || newSides != sides) dirty = true;
    // These writes must follow the comparison above, which needs the old values.
    radius = newRadius;
    sides = newSides;
    angleStep = sides > 2 ? float(2 * M_PI / sides) : 0.0f;
    bounds = flatBounds(radius, radius);
}

float3 PolygonalSurface::vertex(uint32 k) const {
    // The index wraps, so vertex(sides) is vertex(0) and closes the last edge. Zero sides would
    // otherwise divide by zero.
    const float angle = float(k % (sides ? sides : 1)) * angleStep;
    return {radius * std::cos(angle), radius * std::sin(angle), 0};
}

// Finds the wedge of the fan that holds the point by its angle, then tests that wedge's edge
// alone. For four sides and radius 1, (0.3, 0.3) falls in wedge 0 and gives 0.4, inside; (0.6,
// 0.6) gives -0.2, outside though within the circle. Points exactly on an edge count as outside.
bool PolygonalSurface::contains(double x, double y) const {
    if (x * x + y * y > radius * radius) return false;
    if (sides < 3) return true;
    double phi = std::atan2(y, x);
    if (phi < 0) phi += 2 * M_PI;
    // Rounding can bring phi up to a full turn, which would index one wedge too many.
    const uint32 k = std::min(uint32(sides * phi / (2 * M_PI)), sides - 1);
    const float3 a = vertex(k), b = vertex(k + 1);
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) > 0;
}

float3 PolygonalSurface::localSample(float u1, const float2& u2) const {
    if (sides < 3) return RoundFlatSurface::localSample(u1, u2);
    // A triangle of the fan about the centre, then a uniform point of it.
    const uint32 k = std::min(uint32(float(sides) * u1), sides - 1);
    // The square root makes the point uniform by area. The centre's weight, root * u2.y, is not
    // written out because the centre is the origin: u2 = (0.25, 0.5) weighs the two vertices 0.5
    // and 0.25.
    const float root = std::sqrt(u2.x);
    return vertex(k) * (1 - root) + vertex(k + 1) * (root * (1 - u2.y));
}

bool PolygonalSurface::samplePoint(SurfaceSample& sample, const Instance& instance, float u1,
                                   const float2& u2) const {
    return sampleShape(sample, instance, u1, u2, instance.planeNormal);
}

void PolygonalSurface::computeAreas(Instance& instance) const {
    if (sides < 3 || !(instance.meanScale > 0)) {
        storeDiskArea(instance);
        return;
    }
    // Measuring placed vertices accounts for non-uniform scale, which the mean scale cannot. An
    // affine transform scales all areas in the plane alike, so the fan's triangles stay equal and
    // one of them stands for the rest.
    const auto world = [&](const float3& p) { return transformPoint(instance.transformF, p); };
    const auto triangle = [](const float3& a, const float3& b, const float3& c) {
        return float3::length(float3::cross(b - a, c - a)) / 2;
    };
    const float3 v0 = world(vertex(0)), v1 = world(vertex(1));
    float area;
    // A square is halved by its diagonal: with radius 1, v0, v1 and v2 span an area of 1, doubled
    // to 2. From five sides on, one fan triangle is multiplied by the side count.
    if (sides == 3)
        area = triangle(v0, v1, world(vertex(2)));
    else if (sides == 4)
        area = 2 * triangle(v0, v1, world(vertex(2)));
    else
        area = float(sides) * triangle(world({0, 0, 0}), v0, v1);
    storeArea(instance, area);
}

void PolygonalSurface::buildEmbreeScene(RTCDevice device) {
    // No base conversion here: both callbacks cast the pointer back to PolygonalSurface itself.
    buildRoundScene(*this, radius, device, this, &boundsCallback, &intersectCallback);
}

void PolygonalSurface::boundsCallback(const RTCBoundsFunctionArguments* arguments) {
    reportDiskBounds(arguments,
                     static_cast<const PolygonalSurface*>(arguments->geometryUserPtr)->radius);
}

void PolygonalSurface::intersectCallback(const RTCIntersectFunctionNArguments* arguments) {
    const auto* polygon = static_cast<const PolygonalSurface*>(arguments->geometryUserPtr);
    intersectLanes(arguments, [polygon](LocalHit& hit, const LaneRay& ray, uint32) {
        double t, x, y;
        if (!crossLane(t, x, y, ray) || !polygon->contains(x, y)) return false;
        // (u, v) span the circumscribed disk, not the polygon's own extent, as interactionAt
        // expects.
        const float2 uv = diskParameters(x, y, polygon->radius);
        hit = {float(t), {0, 0, 0}, uv.x, uv.y};
        return true;
    });
}

}  // namespace qm::vessa
