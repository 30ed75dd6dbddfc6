/*
 * Samples and weighs a light that has a position and no extent, so its density is the constant 1
 * and the random numbers never move the sampled position. The position is the translation of the
 * instance's matrix: samplePoint and samplePointFrom read the double matrix, sampleLight the float
 * one. Both hemisphere tests end in centreReaches and so treat a light on the horizon alike.
 */
#include "core/shapes/point_surface.h"

#include <cmath>

#include "core/shapes/sphere_surface.h"
#include "core/world/instance.h"

namespace qm::vessa {

namespace {

double3 positionOf(const math::Mat4d& transform) {
    return {transform.m[3], transform.m[7], transform.m[11]};
}

// Tests the sign of the centre's height over the plane through the point. A height of exactly 0
// counts for neither half, while a NaN height counts for the lower one, because the negated
// comparison is then true.
bool centreReaches(const double3& centre, const float3& point, const float3& normal, bool upper) {
    const double along = double3::dot(centre - wide(point), wide(normal));
    return upper ? along > 0 : !(along >= 0);
}

}  // namespace

PointSurface::PointSurface() {
    excluded = true;
    allowsScaledEmitter = true;
}

void PointSurface::normalsAt(float3& shading, float3& geometric, const RayHit& hit,
                             const math::Mat4d& inverse) const {
    // A normal goes to world space by the transposed inverse, which keeps it perpendicular to the
    // surface under uneven scale.
    const double3 n = transformVector(math::Mat4d::transpose(inverse), wide(hit.geometricNormal));
    shading = geometric = float3::normalized(narrow(n));
}

bool PointSurface::samplePoint(SurfaceSample& sample, const Instance& instance, float,
                               const float2& u2) const {
    sample.position = positionOf(instance.transform);
    sample.normal = narrow(uniformDirection(u2));
    sample.pdf = 1.0;
    sample.sample = float2(0, 0);
    sample.primitive = 0;
    return true;
}

void PointSurface::computeAreas(Instance& instance) const {
    clearAreas(instance);
}

bool PointSurface::samplePointFrom(SurfaceSample& sample, const Instance& instance,
                                   const Footprint*, float, const float2&) const {
    const double3 centre = positionOf(instance.transform);
    const double3 toward = sample.position - centre;
    const double distance = double3::length(toward);
    // The negated test refuses a NaN distance as well as a tiny one. It comes before the writes
    // below, so a refused sample still holds the reference point.
    if (!(distance >= 1e-32)) return false;
    sample.position = centre;
    sample.normal = narrow(toward * (1 / distance));
    sample.pdf = 1.0;
    sample.sample = float2(0, 0);
    sample.primitive = 0;
    return true;
}

bool PointSurface::sampleLight(LightSample& sample, const SurfaceHit& shadingPoint, float,
                               const float2&) const {
    if (!sample.light) return false;
    const float* m = sample.light->transformF.m;
    const float3 centre(m[3], m[7], m[11]);
    const float3 toward = shadingPoint.point - centre;
    const float distance = float3::length(toward);
    // Seen from its own position the light has no direction.
    if (!(distance >= 1e-24f)) return false;
    sample.flags |= LightSample::kAreaDensity;
    return sample.connectPoint(shadingPoint, centre, toward * (1 / distance), float2(0, 0), 1.0f,
                               0);
}

bool PointSurface::lightPdf(LightSample& sample) const {
    sample.flags |= LightSample::kAreaDensity;
    sample.pdf = 1.0f;
    return true;
}

void PointSurface::sampleUvs(UvChannels uvs, const float3& direction, const float2&, uint32) const {
    // One turn about y maps to one unit of u. Direction (0, 0, -1) has the angle -pi/2, which
    // gives 1.25 and wraps to 0.25; (0, 0, 1) gives 0.75.
    double u = 1 - std::atan2(double(direction.z), double(direction.x)) * 0.15915494309189535;
    if (u > 1) u -= 1;
    // Needs a unit direction, since asin takes arguments from -1 to 1: y = 0 gives 0.5 and y = 1
    // gives 1.
    const double v = 0.5 + std::asin(double(direction.y)) * 0.3183098861837907;
    fillUvs(uvs, {float(u), float(v)});
}

bool PointSurface::overlapsHemisphere(const float3& point, const float3& normal,
                                      const Instance& instance, bool upper, bool anySide) const {
    if (upper && anySide) return true;
    return centreReaches(positionOf(instance.transform), point, normal, upper);
}

bool PointSurface::overlapsHemisphereFront(const float3& point, const float3& normal,
                                           const Instance& instance, bool upper) const {
    const float* m = instance.transformF.m;
    return centreReaches({m[3], m[7], m[11]}, point, normal, upper);
}

}  // namespace qm::vessa
