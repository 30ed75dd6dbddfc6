/*
 * Finds where a ray meets the set by stepping along it with a distance estimate, and offers the
 * result to Embree as one user primitive. Embree calls intersectCallback, which runs march for a
 * lane's ray; march clips the ray with boxHit, then repeats distance until the estimate falls
 * below kSurface. Four more estimates around that point give the normal, which interactionAt later
 * takes from the query to build the shading frame.
 */
#include "core/shapes/fractal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/world/instance.h"

namespace qm::vessa {

namespace {

struct Quaternion {
    float a, x, y, z;  // real part first
};

Quaternion multiply(const Quaternion& p, const Quaternion& q) {
    return {p.a * q.a - p.x * q.x - p.y * q.y - p.z * q.z,
            p.a * q.x + p.x * q.a + p.y * q.z - p.z * q.y,
            p.a * q.y - p.x * q.z + p.y * q.a + p.z * q.x,
            p.a * q.z + p.x * q.y - p.y * q.x + p.z * q.a};
}

float squaredLength(const Quaternion& q) {
    return q.a * q.a + q.x * q.x + q.y * q.y + q.z * q.z;
}

// The tetrahedron's corners for the normal's four estimates.
constexpr float kTetrahedron[4][3] = {{1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, -1}};
// Each corner has length sqrt(3), so the probes lie 1e-5 from the hit point, the same length as
// kSurface.
constexpr float kNormalStep = 5.7735024e-6f;
constexpr float kSurface = 1e-5f;

}  // namespace

float Fractal::distance(const float3& p) const {
    Quaternion q{p.x, p.y, p.z, 0};
    float e = 1;
    for (uint32 k = 0; k < iterations; ++k) {
        const float vector = q.x * q.x + q.y * q.y + q.z * q.z;
        const Quaternion s{q.a * q.a - vector, 2 * q.a * q.x, 2 * q.a * q.y, 2 * q.a * q.z};
        // e is the squared length of the derivative: the map's derivative is 3q^2, so each round
        // multiplies by 9 |q^2|^2. This must use the square of the old q, before q moves on.
        e *= 9 * squaredLength(s);
        const Quaternion cube = multiply(s, q);
        q = {cube.a + c[0], cube.x + c[1], cube.y + c[2], cube.z + c[3]};
        // bailout is compared with the squared length, so 32 ends the loop once |q| passes about
        // 5.66.
        if (squaredLength(q) > float(bailout)) break;
    }
    const float length = std::sqrt(squaredLength(q));
    // Below length 1 the logarithm is negative, so an orbit that stayed small gives a finite d of
    // at most 0, which march takes as having reached the set.
    const float d = 0.25f * length * std::log(length) / std::sqrt(e);
    // At q = 0 or with a derivative gone to 0 or infinity the estimate has no value; the largest
    // step keeps the march bounded instead of carrying NaN.
    if (!std::isfinite(d)) return maximumStep;
    return std::min(d, maximumStep);
}

// Intersects the ray's intervals between the three pairs of faces. entry is negative when the
// origin is inside, and a box wholly behind the ray is not refused here; march checks that.
float Fractal::boxHit(const float3& origin, const float3& inverseDirection, float& entry,
                      float& exit) const {
    entry = -FLT_MAX;
    exit = FLT_MAX;
    const float o[3] = {origin.x, origin.y, origin.z};
    const float inverse[3] = {inverseDirection.x, inverseDirection.y, inverseDirection.z};
    const float low[3] = {boxMin.x, boxMin.y, boxMin.z}, high[3] = {boxMax.x, boxMax.y, boxMax.z};
    for (int k = 0; k < 3; ++k) {
        float t0 = (low[k] - o[k]) * inverse[k], t1 = (high[k] - o[k]) * inverse[k];
        // A negative direction meets the high face first: from x = 5 along -1 the values are 7 and
        // 3, swapped to 3 and 7.
        if (t0 > t1) std::swap(t0, t1);
        // A NaN slab (a ray along the face with no extent across it) narrows nothing.
        entry = std::max(entry, t0);
        // std::max and std::min return their first argument when a comparison with NaN fails, so
        // entry and exit must stay first.
        exit = std::min(exit, t1);
        if (entry > exit) return FLT_MAX;
    }
    return entry;
}

// Estimates are added to t unscaled, so a step has its estimated length only for a unit direction.
// t may be overwritten even when the answer is false; normal is written only on a hit.
bool Fractal::march(float& t, float3& normal, const float3& origin, const float3& direction,
                    uint32* evaluations) const {
    // A broken ray would slip through the slab test and march its whole step budget for nothing.
    for (float v : {origin.x, origin.y, origin.z, direction.x, direction.y, direction.z})
        if (!std::isfinite(v)) return false;
    float entry, exit;
    const float3 inverse(1 / direction.x, 1 / direction.y, 1 / direction.z);
    if (boxHit(origin, inverse, entry, exit) == FLT_MAX) return false;
    t = std::max({entry, 0.0f, 0.001f});
    if (!(t <= exit)) return false;  // the box lies behind the ray
    uint32 count = 0;
    float d;
    do {
        d = distance(origin + direction * t);
        ++count;
        // The last step, already below kSurface, is added too, so the hit point includes it.
        t += d;
    } while (d >= kSurface && count < marchingSteps && t <= exit);
    if (evaluations) *evaluations += count;
    // Leaving the box is a miss, and so is using up marchingSteps before the estimate falls below
    // kSurface.
    if (t >= exit || d >= kSurface) return false;
    const float3 p = origin + direction * t;
    float3 sum(0, 0, 0);
    for (const auto& corner : kTetrahedron) {
        const float3 v(corner[0], corner[1], corner[2]);
        // The corners sum to zero, so the part common to all four estimates cancels and the sum
        // points along the gradient; its scale is lost in the normalization.
        sum = sum + v * distance(p + v * kNormalStep);
    }
    if (evaluations) *evaluations += 4;
    normal = float3::normalized(sum);
    return true;
}

// An empty handle never takes the early return, so the bounds can be set without a node.
bool FractalSurface::update(const vessa_sdk::Node& handle) {
    if (handle && handle == node && !handle.dirty(true)) return valid;
    Surface::bounds = math::Aabbf(boxMin, boxMax);
    valid = true;
    return true;
}

void FractalSurface::normalsAt(float3&, float3&, const RayHit&, const math::Mat4d&) const {}

bool FractalSurface::facingAt(float3& normal, UvChannels uvs, const RTCRayHit& query,
                              const Instance& instance, bool wantUvs) const {
    return geometricFacing(normal, uvs, query, instance, wantUvs);
}

bool FractalSurface::interactionAt(float3& localPosition, SurfaceHit& hit, Frame& frame,
                                   UvChannels uvs, const RTCRayHit& query,
                                   const Instance& instance) const {
    float3 normal;
    const bool front = facingAt(normal, uvs, query, instance, true);
    placeHit(localPosition, hit, query, instance, normal);
    // The geometric normal turned a quarter about z, with the single-precision cosine and sine.
    const float3 n(query.hit.Ng_x, query.hit.Ng_y, query.hit.Ng_z);
    // In single precision the cosine is about -4.4e-8, not 0. A normal (1, 0, 0) gives nearly (0,
    // 1, 0), while one along z gives a zero vector.
    const float quarter = float(M_PI / 2), cs = std::cos(quarter), sn = std::sin(quarter);
    frameAlong(frame, normal, instance.transformF, {cs * n.x - sn * n.y, sn * n.x + cs * n.y, 0});
    return front;
}

double FractalSurface::pdfArea(uint32, const Instance&) const {
    return 0;
}

void FractalSurface::buildEmbreeScene(RTCDevice device) {
    // The callbacks get this pointer as void* and cast it to Fractal*, so it must be converted to
    // that base here; the Fractal part need not start at the surface's own address.
    buildUserScene(*this, device, 1, static_cast<Fractal*>(this), &boundsCallback,
                   &intersectCallback);
}

void FractalSurface::boundsCallback(const RTCBoundsFunctionArguments* arguments) {
    const auto* fractal = static_cast<const Fractal*>(arguments->geometryUserPtr);
    const float3 &low = fractal->boxMin, &high = fractal->boxMax;
    *arguments->bounds_o = RTCBounds{low.x, low.y, low.z, 0, high.x, high.y, high.z, 0};
}

void FractalSurface::intersectCallback(const RTCIntersectFunctionNArguments* arguments) {
    const auto* fractal = static_cast<const Fractal*>(arguments->geometryUserPtr);
    intersectLanes(arguments, [fractal](LocalHit& hit, const LaneRay& ray, uint32) {
        // march stops at the first meeting with the set; if that lies at or before tnear, the lane
        // reports no hit.
        if (!fractal->march(hit.t, hit.normal, ray.origin, ray.direction)) return false;
        // The family's strict interval; the march starts at 0.001 whatever the ray's near end.
        return ray.tnear < hit.t && hit.t < ray.tfar;
    });
}

}  // namespace qm::vessa
