/*
 * Presents a capped cylinder to the ray kernel as one user primitive, and shades and samples it as
 * a surface. The kernel calls the static callbacks, which read the current size through a Cylinder
 * pointer and use the class's own box and ray test. The filled query then goes through facingAt
 * and interactionAt. Point sampling and computeAreas share one area formula, so a sample's density
 * matches the stored area.
 */
#include "core/shapes/cylinder_surface.h"

#include <algorithm>
#include <cmath>

#include "core/sampling/concentric_disk.h"
#include "core/world/instance.h"
#include "core/world/light_record.h"
#include "corelib/soft_assertions.h"

namespace qm::vessa {

namespace {

// The placed area 2 pi r (r + h) s^2 and the caps' share of it.
struct CylinderAreas {
    // The area of one cap, not of both; samplePoint counts it twice.
    double cap = 0;
    double total = 0;
};

CylinderAreas areasOf(const Cylinder& cylinder, double scale) {
    const double r = cylinder.radius, s2 = scale * scale;
    return {M_PI * r * r * s2, 2 * M_PI * r * (r + cylinder.height) * s2};
}

}  // namespace

// A negative size still gives an ordered box: height -4 spans z from -2 to 2.
math::Aabbf Cylinder::bounds(float r, float ht) {
    const float reach = std::fabs(r), half = ht / 2;
    return math::Aabbf({-reach, -reach, std::min(half, -half)},
                       {reach, reach, std::max(half, -half)});
}

// Finds the stretch t0 to t1 of the ray within the endless tube, then compares the heights at both
// ends with the caps to see what is met first. For radius 1, height 2, origin (-3, 0, 0) and
// direction (1, 0, 0) the roots are 2 and 4, so the side is hit at t = 2.
bool Cylinder::intersect(LocalHit& hit, const LaneRay& lane, float radius, float height) {
    const double3 o = wide(lane.origin), d = wide(lane.direction);
    const double tnear = lane.tnear, tfar = lane.tfar, r = radius, half = height / 2.0;
    // Heights multiplied by s grow along the ray, which puts the entry cap at -half and the exit
    // cap at half.
    const double s = d.z >= 0 ? 1 : -1;
    const double inverseZ = std::fabs(d.z) < 1e-24 ? 1e24 : 1 / d.z;
    const auto capDistance = [&](double z) { return (z - o.z) * inverseZ; };
    // Tests only the range; the callers have already established that the crossing lies within the
    // radius.
    const auto capHit = [&](double t, double z) {
        if (!(tnear < t && t < tfar)) return false;
        hit = {float(t), {0, 0, z > 0 ? 1.0f : -1.0f}, 0, 0};
        return true;
    };
    // Callers compare tnear with the root before they come here.
    const auto sideHit = [&](double t) {
        if (!(t < tfar)) return false;
        const double3 p = o + d * t;
        hit = {float(t), float3::normalized({float(p.x), float(p.y), 0}), 0, 0};
        return true;
    };

    const double a = d.x * d.x + d.y * d.y;
    if (a < 1e-16) {
        // Along the axis the tube has no roots; only the caps can be met, entry cap first.
        if (o.x * o.x + o.y * o.y > r * r) return false;
        return capHit(capDistance(-s * half), -s * half) || capHit(capDistance(s * half), s * half);
    }
    const double b = 2 * (o.x * d.x + o.y * d.y), c = o.x * o.x + o.y * o.y - r * r;
    const double disc = b * b - 4 * a * c;
    if (disc < 1e-16) return false;
    const double root = std::sqrt(disc);
    const double t0 = (-b - root) / (2 * a), t1 = (root - b) / (2 * a);
    if (!(tnear < t1)) return false;
    const double z0 = s * (o.z + t0 * d.z), z1 = s * (o.z + t1 * d.z);
    // The way out: through the exit cap if the ray is past its height at t1, otherwise through the
    // side wall.
    const auto exitOrSide = [&] {
        return z1 >= half ? capHit(capDistance(s * half), s * half) : sideHit(t1);
    };
    if (z0 >= half) return false;
    if (z0 >= -half) return tnear < t0 ? sideHit(t0) : exitOrSide();
    if (z1 < -half) return false;
    // The ray is in the tube from below the entry cap to above it, so it crosses that cap within
    // the radius. A crossing not beyond tnear means the ray starts past the cap.
    const double entry = capDistance(-s * half);
    if (entry > tnear) return capHit(entry, -s * half);
    return exitOrSide();
}

void CylinderSurface::setSize(float newRadius, float newHeight) {
    if (newRadius == radius && newHeight == height) return;
    radius = newRadius;
    height = newHeight;
    Surface::bounds = Cylinder::bounds(radius, height);
    dirty = true;
}

void CylinderSurface::normalsAt(float3& shading, float3& geometric, const RayHit& hit,
                                const math::Mat4d& inverse) const {
    const double3 n = transformVector(math::Mat4d::transpose(inverse), wide(hit.geometricNormal));
    shading = geometric = narrow(double3::normalized(n));
}

bool CylinderSurface::facingAt(float3& normal, UvChannels uvs, const RTCRayHit& query,
                               const Instance& instance, bool wantUvs) const {
    return geometricFacing(normal, uvs, query, instance, wantUvs);
}

bool CylinderSurface::interactionAt(float3& localPosition, SurfaceHit& hit, Frame& frame,
                                    UvChannels uvs, const RTCRayHit& query,
                                    const Instance& instance) const {
    float3 normal;
    const bool front = facingAt(normal, uvs, query, instance, true);
    placeHit(localPosition, hit, query, instance, normal);
    Frame::fromNormal(frame, normal);
    return front;
}

bool CylinderSurface::samplePoint(SurfaceSample& sample, const Instance& instance, float,
                                  const float2& u2) const {
    CylinderAreas areas = areasOf(*this, instance.meanScale);
    if (!(instance.meanScale > 0)) {
        recordAssertion("unknown error");
        // Equal areas make m = 1: a u below 1 then takes the bottom cap, with density 1.
        areas = {1, 1};
    }
    const double m = areas.cap / areas.total;
    // u picks the part and is then stretched to the full range for use within it. With r = 1 and h
    // = 3, m is 1/8: u = 0.2 picks the top cap and becomes 0.6, while u = 0.625 picks the side at
    // angle pi.
    const double u = u2.x, t = u2.y, r = radius, half = height / 2.0;
    double3 local, normal;
    if (u < 2 * m) {
        const bool top = u >= m;
        const math::Vec2d d = concentricSampleDisk({(top ? u - m : u) / m, t});
        local = {r * d.x, r * d.y, top ? half : -half};
        normal = {0, 0, top ? 1.0 : -1.0};
    } else {
        const double angle = 2 * M_PI * (u - 2 * m) / (1 - 2 * m);
        normal = {std::cos(angle), std::sin(angle), 0};
        local = {r * normal.x, r * normal.y, -half + height * t};
    }
    sample.position = transformPoint(instance.transform, local);
    // Normals turn with the inverse transpose, so a non-uniformly scaled cylinder stays right.
    sample.normal = narrow(
        double3::normalized(transformVector(math::Mat4d::transpose(instance.inverse), normal)));
    sample.pdf = 1 / areas.total;
    sample.primitive = 0;
    return true;
}

void CylinderSurface::computeAreas(Instance& instance) const {
    if (!(instance.meanScale > 0)) {
        clearAreas(instance);
        return;
    }
    storeArea(instance, float(areasOf(*this, instance.meanScale).total));
}

void CylinderSurface::buildEmbreeScene(RTCDevice device) {
    // The callbacks cast the void pointer back to Cylinder, a base that may lie at another address
    // than the surface itself, so the conversion must happen here.
    buildUserScene(*this, device, 1, static_cast<Cylinder*>(this), &boundsCallback,
                   &intersectCallback);
}

void CylinderSurface::sampleUvs(UvChannels uvs, const float3&, const float2& parameter,
                                uint32) const {
    fillUvs(uvs, parameter);
}

void CylinderSurface::boundsCallback(const RTCBoundsFunctionArguments* arguments) {
    const auto* cylinder = static_cast<const Cylinder*>(arguments->geometryUserPtr);
    const math::Aabbf box = Cylinder::bounds(cylinder->radius, cylinder->height);
    *arguments->bounds_o =
        RTCBounds{box.min.x, box.min.y, box.min.z, 0, box.max.x, box.max.y, box.max.z, 0};
}

void CylinderSurface::intersectCallback(const RTCIntersectFunctionNArguments* arguments) {
    const auto* cylinder = static_cast<const Cylinder*>(arguments->geometryUserPtr);
    intersectLanes(arguments, [cylinder](LocalHit& hit, const LaneRay& ray, uint32) {
        return intersect(hit, ray, cylinder->radius, cylinder->height);
    });
}

}  // namespace qm::vessa
