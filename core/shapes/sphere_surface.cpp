/*
 * Intersects rays with spheres and turns the hits into shading data, for one sphere held by a
 * surface or many held by a set. Embree calls the bounds and intersect callbacks, which read
 * packed floats from the registered pointer and leave a unit local normal, distance and UVs in the
 * hit. The facing, interaction, position and tangent methods later rebuild what they need from
 * that stored normal, so they depend on it having unit length. Light sampling runs the other way,
 * from a uniform direction to a world point, and needs the instance's area to be in place first.
 */
#include "core/shapes/sphere_surface.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "core/world/instance.h"
#include "core/world/light_record.h"

namespace qm::vessa {

namespace {

const Sphere& sphereAt(const float4& packed) {
    // The cast below is only meaningful while centre and radius fill exactly four floats; a field
    // added to Sphere stops the build here.
    static_assert(sizeof(Sphere) == sizeof(float4));
    return reinterpret_cast<const Sphere&>(packed);
}

// World normal, facing and UVs of a hit: shared by every member that keeps its unit normal in
// the hit.
bool sphereFacing(float3& normal, UvChannels uvs, const RTCRayHit& query, const Instance& instance,
                  bool wantUvs) {
    normal = normalToWorld(instance.inverseF, {query.hit.Ng_x, query.hit.Ng_y, query.hit.Ng_z});
    if (wantUvs) fillUvs(uvs, {query.hit.u, query.hit.v});
    return faceAgainst(normal, query);
}

// The full interaction at a hit on the sphere `sphere`; the local position is what the caller
// reports.
bool sphereInteraction(float3& world, SurfaceHit& hit, Frame& frame, UvChannels uvs,
                       const RTCRayHit& query, const Instance& instance, const Sphere& sphere) {
    const float3 n(query.hit.Ng_x, query.hit.Ng_y, query.hit.Ng_z);
    float3 normal;
    const bool front = sphereFacing(normal, uvs, query, instance, true);
    // The point is rebuilt from the unit normal and radius, not from origin plus distance times
    // direction, so the rounding of a long ray distance does not push it off the surface.
    world = transformPoint(instance.transformF, sphere.centre + n * sphere.radius);
    fillSurfaceHit(hit, world, normal, query.ray.tfar);
    // The direction of increasing angle around local z: a normal of (1, 0, 0) gives (0, 1, 0). It
    // vanishes at the two poles, where the fixed x axis below replaces it and avoids a division by
    // zero.
    const float3 along = transformVector(instance.transformF, {-n.y, n.x, 0});
    const float squared = float3::dot(along, along);
    const float3 tangent = squared >= 1e-16f ? along * (1 / std::sqrt(squared)) : float3(1, 0, 0);
    Frame::fromNormalTangentSign(frame, normal, float4(tangent.x, tangent.y, tangent.z, 1));
    return front;
}

// The hemisphere test on a centre already placed in the world.
bool reachesHemisphere(const double3& centre, double radius, const double3& p, const double3& n,
                       bool upper) {
    // Tests the sphere's furthest point along n, which must have unit length. With the centre 1
    // below the plane and a radius of 2, that point is 1 above it, so the sphere reaches the upper
    // side.
    if (upper) return double3::dot(centre + n * radius - p, n) > 0;
    // Written as a negation so that a NaN counts as reaching the lower side, whereas the upper
    // test answers false for it.
    return !(double3::dot(centre - n * radius - p, n) >= 0);
}

}  // namespace

bool Sphere::intersect(LocalHit& hit, const LaneRay& ray, const float* sphere) {
    // In double, with the discriminant taken from the ray's closest approach to the centre and the
    // near root through q = -(b + sign(b) sqrt(disc)): from far away |oc|^2 - r^2 and the textbook
    // roots cancel away the digits of a small sphere, losing hits and bending normals.
    const double3 oc = wide(ray.origin) - double3(sphere[0], sphere[1], sphere[2]);
    const double3 d = wide(ray.direction);
    const double radius = sphere[3];
    const double a = double3::dot(d, d), b = double3::dot(d, oc);  // b is half the linear term
    const double c = double3::dot(oc, oc) - radius * radius;
    double tmin, tmax;
    if (a >= 1e-24) {
        // The offset from the centre to the ray's closest point. Its squared length against the
        // squared radius decides the miss without subtracting two huge squares.
        const double3 closest = oc - d * (b / a);
        const double disc = radius * radius - double3::dot(closest, closest);
        if (disc < 0) return false;
        // Giving the root the sign of b makes the two terms add, never cancel. From (0, 0, -5)
        // along +z at a unit sphere: b = -5, c = 24, disc = 1, so q = 6 and the roots are 6 / 1 =
        // 6 and 24 / 6 = 4. q is zero only when both roots are zero, hence the guard on the
        // division.
        const double q = -(b + std::copysign(std::sqrt(a * disc), b));
        const double t0 = q / a, t1 = q != 0 ? c / q : 0;
        tmin = std::min(t0, t1);
        tmax = std::max(t0, t1);
    } else if (std::fabs(2 * b) >= 1e-24) {
        // A direction too short to square: the line the quadratic almost is.
        tmin = -c / (2 * b);
        // The linear equation has one root; the largest float stands in for the other, so the
        // selection below works unchanged.
        tmax = FLT_MAX;
        if (tmin > tmax) std::swap(tmin, tmax);
    } else {
        return false;
    }
    // The limits hold for the distance as it is reported.
    if (!(ray.tnear < float(tmax))) return false;
    // The comparison is strict: with roots 4 and 6, a tnear of 0 picks 4, while a tnear of exactly
    // 4 picks 6.
    const double t = ray.tnear < float(tmin) ? tmin : tmax;
    if (!(float(t) < ray.tfar)) return false;
    const double3 p = oc + d * t;
    const double length = double3::length(p);
    // A zero-radius sphere hit at its centre has no normal to normalise; this drops it, and a NaN
    // length too.
    if (!(length > 0)) return false;
    const float3 n = narrow(p * (1 / length));
    const float2 uv = sphereParameters(n);
    hit = {float(t), n, uv.x, uv.y};
    return true;
}

void SphereSurface::setRadius(float newRadius) {
    // An unchanged radius skips the rebuild only with the centre at the origin; otherwise the box
    // is computed again, since the centre may have moved. As the radius starts at 0, setting 0 on
    // a new surface at the origin changes nothing.
    if (newRadius == radius && centre == float3()) return;
    radius = newRadius;
    const float3 extent(radius, radius, radius);
    bounds = math::Aabbf(centre - extent, centre + extent);
    dirty = true;
}

void SphereSurface::normalsAt(float3& shading, float3& geometric, const RayHit& hit,
                              const math::Mat4d& inverse) const {
    const double3 n = transformVector(math::Mat4d::transpose(inverse), wide(hit.geometricNormal));
    shading = geometric = float3::normalized(narrow(n));
}

bool SphereSurface::facingAt(float3& normal, UvChannels uvs, const RTCRayHit& query,
                             const Instance& instance, bool wantUvs) const {
    return sphereFacing(normal, uvs, query, instance, wantUvs);
}

bool SphereSurface::interactionAt(float3& localPosition, SurfaceHit& hit, Frame& frame,
                                  UvChannels uvs, const RTCRayHit& query,
                                  const Instance& instance) const {
    float3 world;
    const bool front = sphereInteraction(world, hit, frame, uvs, query, instance, *this);
    // Taken straight from the local centre and radius, which spares a round trip through the world
    // transform.
    localPosition = centre + float3(query.hit.Ng_x, query.hit.Ng_y, query.hit.Ng_z) * radius;
    return front;
}

void SphereSurface::positionAt(double3& position, const RayHit& hit, const Ray&,
                               const Instance& instance) const {
    position =
        transformPoint(instance.transform, wide(centre) + wide(hit.geometricNormal) * radius);
}

bool SphereSurface::samplePoint(SurfaceSample& sample, const Instance& instance, float,
                                const float2& u2) const {
    const LightRecord* record = instance.lightRecord;
    // The negated comparison also refuses a NaN area. The density below is the reciprocal of this
    // area, so a vanishing one must not get through.
    if (!record || !(record->totalArea >= kTinyArea)) return false;
    const double3 direction = uniformDirection(u2);
    sample.sample = sphereParameters(direction);
    // The normal of a scaled sphere turns with the inverse transpose, as at a hit.
    sample.normal = normalToWorld(instance.inverseF, narrow(direction));
    sample.position = transformPoint(instance.transform, wide(centre) + direction * radius);
    sample.pdf = 1.0 / record->totalArea;
    sample.primitive = 0;
    return true;
}

void SphereSurface::computeAreas(Instance& instance) const {
    const double* m = instance.transform.m;
    double axes[3];
    for (int row = 0; row < 3; ++row)
        axes[row] = radius *
                    std::sqrt(m[4 * row] * m[4 * row] + m[4 * row + 1] * m[4 * row + 1] +
                              m[4 * row + 2] * m[4 * row + 2]) *
                    std::fabs(m[15]);
    storeArea(instance, float(ellipsoidArea(axes[0], axes[1], axes[2])));
}

bool SphereSurface::sampleLight(LightSample& sample, const SurfaceHit& shadingPoint, float,
                                const float2& u2) const {
    // A failed area check ends the call before the light's instance is read.
    if (!sampledArea(sample)) return false;
    const Instance& instance = *sample.light;
    const float3 direction = narrow(uniformDirection(u2));
    // The normal turns with the inverse transpose, as in samplePoint.
    return connectAreaSample(
        sample, shadingPoint, transformPoint(instance.transformF, centre + direction * radius),
        normalToWorld(instance.inverseF, direction), sphereParameters(direction));
}

bool SphereSurface::lightPdf(LightSample& sample) const {
    return areaLightPdf(sample);
}

void SphereSurface::buildEmbreeScene(RTCDevice device) {
    // The cast matters: Surface is the first base, so the Sphere part need not start at the
    // object's own address, and the callbacks read raw floats from this pointer.
    buildUserScene(*this, device, 1, static_cast<Sphere*>(this), &boundsCallback,
                   &intersectCallback);
}

void SphereSurface::sampleUvs(UvChannels uvs, const float3&, const float2& parameter,
                              uint32) const {
    fillUvs(uvs, parameter);
}

float4& SphereSurface::tangentAt(float4& tangent, const RayHit& hit, const math::Mat4d& transform,
                                 uint32) const {
    const double3 n = wide(hit.geometricNormal);
    // Same construction as in sphereInteraction, pole fallback included, but in double and with
    // the matrix the caller passes.
    const double3 along = transformVector(transform, {-n.y, n.x, 0});
    const double squared = double3::dot(along, along);
    const double3 unit = squared < 1e-16 ? double3(1, 0, 0) : along * (1 / std::sqrt(squared));
    tangent = float4(float(unit.x), float(unit.y), float(unit.z), 1);
    return tangent;
}

bool SphereSurface::overlapsHemisphere(const float3& point, const float3& normal,
                                       const Instance& instance, bool upper, bool anySide) const {
    if (upper && anySide) return true;
    // One radius, scaled by the mean scale, stands for the placed sphere; the absolute value keeps
    // it positive under a mirroring instance.
    return reachesHemisphere(transformPoint(instance.transform, wide(centre)),
                             double(radius) * std::fabs(instance.meanScale), wide(point),
                             wide(normal), upper);
}

bool SphereSurface::overlapsHemisphereFront(const float3& point, const float3& normal,
                                            const Instance& instance, bool upper) const {
    return reachesHemisphere(wide(transformPoint(instance.transformF, centre)),
                             double(radius) * std::fabs(instance.meanScale), wide(point),
                             wide(normal), upper);
}

void SphereSurface::boundsCallback(const RTCBoundsFunctionArguments* arguments) {
    // Indexing by primID serves both classes: a single surface registers one primitive, so its
    // index stays 0.
    const Sphere& sphere =
        sphereAt(static_cast<const float4*>(arguments->geometryUserPtr)[arguments->primID]);
    const float3 extent(sphere.radius, sphere.radius, sphere.radius);
    const float3 low = sphere.centre - extent, high = sphere.centre + extent;
    *arguments->bounds_o = RTCBounds{low.x, low.y, low.z, 0, high.x, high.y, high.z, 0};
}

void SphereSurface::intersectCallback(const RTCIntersectFunctionNArguments* arguments) {
    const auto* spheres = static_cast<const float4*>(arguments->geometryUserPtr);
    intersectLanes(arguments, [spheres](LocalHit& hit, const LaneRay& ray, uint32 primitive) {
        return intersect(hit, ray, &spheres[primitive].x);
    });
}

bool Spheres::facingAt(float3& normal, UvChannels uvs, const RTCRayHit& query,
                       const Instance& instance, bool wantUvs) const {
    return sphereFacing(normal, uvs, query, instance, wantUvs);
}

bool Spheres::interactionAt(float3& localPosition, SurfaceHit& hit, Frame& frame, UvChannels uvs,
                            const RTCRayHit& query, const Instance& instance) const {
    const uint32 primitive = query.hit.primID;
    // An index past the end yields an empty sphere of radius 0 in place of a read outside the
    // list.
    const Sphere sphere =
        primitive < spheres.size() ? sphereAt(spheres.data()[primitive]) : Sphere{};
    float3 world;
    const bool front = sphereInteraction(world, hit, frame, uvs, query, instance, sphere);
    localPosition = transformPoint(instance.inverseF, world);
    return front;
}

void Spheres::buildEmbreeScene(RTCDevice device) {
    // Hands over the vector's own storage, so a change that reallocates it calls for another build
    // before the next trace.
    buildUserScene(*this, device, uint32(spheres.size()), spheres.data(),
                   &SphereSurface::boundsCallback, &SphereSurface::intersectCallback);
}

double ellipsoidArea(double a, double b, double c) {
    const double p = 1.6075;
    const double ap = std::pow(a, p), bp = std::pow(b, p), cp = std::pow(c, p);
    // The last exponent is 1 / p. With equal axes the formula is exact: three axes of 2 give 4 pi
    // * 4, about 50.27.
    return double(12.566370964050293) *
           std::pow((ap * bp + ap * cp + bp * cp) / 3, 0.6220839813374806);
}

double3 uniformDirection(const float2& sample) {
    const double s = sample.x, t = sample.y;
    // Equal steps in z cover equal areas of a sphere, so z is linear in t, and rho is sqrt(1 -
    // z^2) rewritten. For sample (0.25, 0.25): z = 0.5, rho = 0.866 and the angle is a quarter
    // turn, giving (0, 0.866, 0.5). A t outside 0 to 1 would make the root NaN.
    const double z = 1 - 2 * t, rho = 2 * std::sqrt((1 - t) * t);
    const double angle = 2 * M_PI * s;
    return {rho * std::cos(angle), rho * std::sin(angle), z};
}

}  // namespace qm::vessa
