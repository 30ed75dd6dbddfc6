/*
 * Connects a shading point to a light by choosing the side of the surface to leave from, taking
 * the ray origin on that side and filling a LightSample. The sample's flags carry the allowed
 * sides in and the chosen side out. toRay later turns the stored flags, direction and distance
 * into an Embree query, so it must follow a successful connection and be given the same hit.
 * PointTarget aims a ray at a fixed point without any of this state.
 */
#include "core/geometry/surface_hit.h"

#include <cmath>

namespace qm::vessa {

namespace {

// Least cosine, at the surface or at the light, that does not count as grazing.
constexpr float kGrazing = 1e-6f;
// Least length accepted, which keeps 1 / length finite.
constexpr float kShortest = 1e-24f;

// The cosine at the light, and the geometric term from it when the light faces the shading
// point.
bool storeLightTerms(LightSample& sample, const float2& uv, float pdf) {
    // Negated because the direction runs toward the light while its normal points back. Direction,
    // distance and light normal must be stored before this. A light 2 away with cosine 0.5 gets
    // the term 0.5 / 4 = 0.125.
    const float cosine = -float3::dot(sample.lightNormal, sample.direction);
    // Written as a negated >= so that a NaN cosine fails too.
    if (!(cosine >= kGrazing)) return false;
    sample.uv = uv;
    sample.pdf = pdf;
    sample.geometricTerm = cosine / (sample.distance * sample.distance);
    return true;
}

}  // namespace

bool SurfaceHit::facing(LightSample& sample, const SurfaceHit& hit, const float3& direction,
                        const float3& lightNormal, const float2& uv, float distance, float pdf,
                        uint32 primitive) {
    const float c = float3::dot(direction, hit.sideNormal());
    // While the back is not allowed, the front is tried even if kFrontAllowed is not set. Once the
    // back is allowed, the front needs its flag.
    enum { none, front, back } side = none;
    if (!(sample.flags & LightSample::kBackAllowed))
        side = c >= kGrazing ? front : none;
    else if ((sample.flags & LightSample::kFrontAllowed) && c >= kGrazing)
        side = front;
    else if (c <= -kGrazing)
        side = back;
    const float3 origin = side == front ? hit.above : side == back ? hit.below : float3();
    sample.flags |= LightSample::kAreaDensity;
    if (hit.sideMode == kNoSides)
        sample.flags |= LightSample::kNoSides;
    else if (side == front)
        sample.flags |= LightSample::kLeavesFront;
    else
        sample.flags &= ~uint32(LightSample::kLeavesFront);
    // Stored ahead of the tests below, so a failing call still leaves the target, direction and
    // distance of this attempt; uv, pdf and the geometric term keep their old values.
    sample.lightNormal = lightNormal;
    sample.primitive = primitive;
    sample.direction = direction;
    sample.distance = distance;
    sample.target = origin + direction * distance;
    if (!(distance >= kShortest)) return false;
    return storeLightTerms(sample, uv, pdf);
}

// Unlike connectPoint, this neither tests which way the light faces nor writes the geometric term.
// A failing call may have changed the flags and newDirection, but no other field.
bool LightSample::connectDirection(const SurfaceHit& hit, float3& newDirection,
                                   const float3& newLightNormal, const float2& newUv,
                                   float newDistance, float newPdf, uint32 newPrimitive) {
    float3 origin = hit.point;
    if (hit.sideMode == SurfaceHit::kNoSides) {
        flags |= kNoSides;
    } else {
        const float3& normal = hit.sideNormal();
        float c = float3::dot(newDirection, normal);
        if (c >= 0) {
            // A direction just above the surface fails here even when the back is allowed.
            if (c < kGrazing || !(flags & kFrontAllowed)) return false;
            flags |= kLeavesFront;
            origin = hit.above;
        } else {
            if (!(flags & kBackAllowed)) return false;
            origin = hit.below;
            flags &= ~uint32(kLeavesFront);
            if (flags & kFrontAllowed) {
                // The light point was placed from the front origin; aim at it from the back.
                const float3 v = hit.above + newDirection * newDistance - hit.below;
                // With the origins at z = 0.001 and -0.001, a light 3 below the front origin lies
                // at -2.999, so the new length is 2.998.
                const float length = float3::length(v);
                if (!(length >= kShortest)) return false;
                newDirection = v * (1 / length);
                newDistance = length;
                // Re-aiming turns the direction, so the grazing test below needs the new cosine.
                c = float3::dot(newDirection, normal);
            }
            if (c > -kGrazing) return false;
        }
    }
    // The density passed in here is not per unit area.
    flags &= ~uint32(kAreaDensity);
    lightNormal = newLightNormal;
    direction = newDirection;
    primitive = newPrimitive;
    distance = newDistance;
    target = origin + newDirection * newDistance;
    uv = newUv;
    pdf = newPdf;
    return true;
}

bool LightSample::connectPoint(const SurfaceHit& hit, const float3& lightPoint,
                               const float3& newLightNormal, const float2& newUv, float newPdf,
                               uint32 newPrimitive) {
    float3 v;
    if (hit.sideMode == SurfaceHit::kNoSides) {
        flags |= kNoSides;
        v = lightPoint - hit.point;
    } else {
        // The same choice as viewpoint: with both sides allowed the vector starts at the front
        // origin even if the light proves to be behind. A light at z = -1.999 is then 2 away from
        // the origin at 0.001.
        v = lightPoint - ((flags & kFrontAllowed) ? hit.above : hit.below);
        // A dot product of 0 counts as behind, so a light level with the front origin fails when
        // just the front is allowed.
        if (float3::dot(v, hit.sideNormal()) > 0) {
            if (!(flags & kFrontAllowed)) return false;
            flags |= kLeavesFront;
        } else {
            if (!(flags & kBackAllowed)) return false;
            flags &= ~uint32(kLeavesFront);
        }
    }
    const float length = float3::length(v);
    if (!(length >= kShortest)) return false;
    lightNormal = newLightNormal;
    primitive = newPrimitive;
    target = lightPoint;
    direction = v * (1 / length);
    distance = length;
    // Comes last because it reads the normal, direction and distance stored above; they stay set
    // when the light faces away.
    return storeLightTerms(*this, newUv, newPdf);
}

void LightSample::toRay(RTCRayHit& ray, const SurfaceHit& hit) const {
    // kNoSides is tested first, since a connection without sides does not clear kLeavesFront.
    const float3& origin = (flags & kNoSides)       ? hit.point
                           : (flags & kLeavesFront) ? hit.above
                                                    : hit.below;
    const bool unbounded = flags & (kNoSides | kUnbounded);
    startClosestHitQuery(ray, origin, direction, unbounded ? LightSample::kUnboundedFar : distance);
}

// Goes by the hit's side mode, not the sample's kNoSides flag, which is set only once a connection
// is made. The reference points into the hit, which must outlive it.
const float3& LightSample::viewpoint(const SurfaceHit& hit) const {
    if (hit.sideMode == SurfaceHit::kNoSides) return hit.point;
    return (flags & kFrontAllowed) ? hit.above : hit.below;
}

void PointTarget::rayFrom(RTCRayHit& ray, const float3& point, const float3& normal,
                          float eps) const {
    // The distance compared with 8 eps is measured from this moved origin, not from the point
    // itself.
    const float3 origin = point - normal * eps;
    const float3 v = position - origin;
    const float distance = float3::length(v);
    startClosestHitQuery(ray, origin, v * (1 / distance), distance < 8 * eps ? 0.0f : distance);
}

}  // namespace qm::vessa
