/*
 * Takes paths from the rounded-edge queue in warps, fires one probe ray per path through the
 * neighbourhood of its hit and adds what the probe met to the path's sums. A path with batches
 * left goes back on the same queue; otherwise its shading frame is bent and it moves on to
 * shading. The sums live in the path record, and stageHit has to clear them and set the batch
 * count before it queues a path here. The probe travels in the record's shadow ray, so the main
 * ray stays readable for the view direction.
 */
#include "core/solvers/korvel/stage_bevel.h"

#include <cmath>

#include "core/engine/engine_scene.h"
#include "core/engine/space_partition.h"
#include "core/sampling/concentric_disk.h"
#include "core/solvers/korvel/solver.h"
#include "core/solvers/korvel/stage_support.h"
#include "core/world/instance.h"
#include "core/world/intersector.h"
#include "core/world/material.h"

namespace qm::vessa::korvel::cpu {

namespace {

constexpr float kPi = 3.14159265f;
// How far a bent normal is turned on toward the viewer: 0.1 degree.
constexpr float kViewerTurn = 0.0017453293f;

// The unit vector of `v`, or its largest component's signed axis when it is too short.
float3 unitOrAxis(const float3& v) {
    const float lengthSquared = float3::dot(v, v);
    if (lengthSquared >= kTiny) return v * (1.0f / std::sqrt(lengthSquared));
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax >= ay && ax >= az) return {v.x < 0 ? -1.0f : 1.0f, 0, 0};
    if (ay >= az) return {0, v.y < 0 ? -1.0f : 1.0f, 0};
    return {0, 0, v.z < 0 ? -1.0f : 1.0f};
}

// Precondition: the vector is not zero, because the length is divided by unchecked; unitOrAxis
// serves sums that may cancel out.
float3 normalized(const float3& v) {
    return v * (1.0f / float3::length(v));
}

// A probe from a uniform point of the sphere of radius rho about P toward a point of the disk
// of radius rho through P that faces it.
void startProbe(PathRecord& record, float rho) {
    const math::Vec4f u = record.random.random4Float();
    const float3& p = record.point.position;
    // Radius of the unit sphere's circle at height 1 - 2y: for y = 0.25 the height is 0.5 and the
    // ring 0.866. Height is uniform in y, which makes the points uniform over the sphere's area.
    const float ring = 2.0f * std::sqrt(u.y * (1.0f - u.y));
    const float3 start = p + float3(ring * std::cos(2 * kPi * u.x), ring * std::sin(2 * kPi * u.x),
                                    1.0f - 2.0f * u.y) *
                                 rho;
    Frame frame;
    Frame::fromNormal(frame, unitOrAxis(p - start));
    const math::Vec2f disk = concentricSampleDiskFloat(math::Vec2f(2 * u.z - 1, 2 * u.w - 1));
    const float3 target = p + (frame.tangent * disk.x + frame.bitangent * disk.y) * rho;
    // Left unnormalized, so distances along the probe are fractions of the way from start to
    // target, which lies at 1.
    const float3 direction = target - start;
    RTCRayHit& probe = record.shadowRayHit;
    probe.ray.org_x = start.x;
    probe.ray.org_y = start.y;
    probe.ray.org_z = start.z;
    probe.ray.tnear = kTiny;
    probe.ray.dir_x = direction.x;
    probe.ray.dir_y = direction.y;
    probe.ray.dir_z = direction.z;
    probe.ray.time = 1.0f;
    // With r the target's distance from P in units of rho, the probe leaves the sphere at 2 / (1 +
    // r * r), so 2 covers the whole chord for any target on the disk.
    probe.ray.tfar = 2.0f;
    probe.ray.mask = 1;
    probe.ray.flags = 0;
    // A probe that meets nothing keeps these ids, and addProbe takes that as a miss.
    probe.hit.geomID = probe.hit.primID = probe.hit.instID[0] = kNoId;
}

// Rotates `n` about the unit `axis` by `angle` (Rodrigues).
float3 rotated(const float3& n, const float3& axis, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return n * c + float3::cross(axis, n) * s + axis * (float3::dot(axis, n) * (1 - c));
}

// What one probe found, added to the path's sums.
void addProbe(const Scene& world, PathRecord& record, float rho) {
    RoundedEdgeSums& sums = record.roundedEdge;
    const RTCRayHit& probe = record.shadowRayHit;
    const float3 start(probe.ray.org_x, probe.ray.org_y, probe.ray.org_z);
    const float3 direction(probe.ray.dir_x, probe.ray.dir_y, probe.ray.dir_z);
    const float3& p = record.point.position;
    const float3& ng = record.point.normal;
    const RTCRay& ray = record.rayHit.ray;
    const float3 v(ray.dir_x, ray.dir_y, ray.dir_z);
    if (probe.hit.geomID == kNoId) {
        // Where the probe crosses the tangent plane at P. A probe parallel to the plane divides by
        // zero, and the infinity or NaN that results fails the tests below.
        const float t = float3::dot(p - start, ng) / float3::dot(direction, ng);
        const float3 crossing = start + direction * t;
        if (t > 0 && float3::length(crossing - p) <= rho && float3::dot(v, direction) > 0) {
            sums.tangentSum = sums.tangentSum + unitOrAxis(crossing - p);
            ++sums.tangentHits;
        }
        return;
    }
    const uint32 id = probe.hit.instID[0];
    const Instance* hit = id < world.instances.size() ? world.instances[id] : nullptr;
    if (!hit || !hit->surface) return;
    if (record.material->bevelSelfOnly && hit != record.instance) return;
    const uint32 part = probe.hit.primID;
    const Material* material =
        part < hit->partMaterials.size() ? hit->partMaterials[part] : hit->material;
    // Surfaces that do not round themselves add nothing, neither a normal nor a tangent hit.
    if (!material || material->bevelSamples == 0) return;
    const float3 h = start + direction * probe.ray.tfar;
    const float distanceSquared = float3::dot(h - p, h - p);
    // The probe can run on past the sphere, up to 2, so hits beyond rho are dropped here.
    if (distanceSquared > rho * rho) return;
    float3 n;
    hit->surface->facingNormal(n, probe, *hit);
    // Drops normals turned more than about 139 degrees from the geometric one; written negated so
    // that a NaN fails too.
    if (!(float3::dot(n, ng) > -0.75f)) return;
    const float3 view = v * -1.0f;
    if (float3::dot(view, n) < 1e-6f) {
        // Bent away from the viewer: blend toward the hit's normal until it is edge-on, then
        // turn it a little further toward the viewer.
        const float a = float3::dot(view, ng), b = float3::dot(view, n);
        // Solves a * (1 - t) + b * t = 0: a = 0.8 and b = -0.2 give t = 0.8. Nearly equal a and b
        // would blow up the quotient, so the geometric normal is used then.
        const float t = std::fabs(a - b) < 1e-9f ? 0.0f : a / (a - b);
        n = normalized(ng * (1 - t) + n * t);
        n = rotated(n, normalized(float3::cross(n, view)), kViewerTurn);
    }
    // The weight is 1 - (distance / rho)^8: about 0.996 at half the radius, 0.57 at nine tenths
    // and 0 at the rim, so a hit fades out before the distance test cuts it off.
    const float q = distanceSquared / (rho * rho);
    const float q2 = q * q;
    sums.normalSum = sums.normalSum + n * (1.0f - q2 * q2);
}

// The shading frame turned toward the normal sum, when the sum says where.
void bendFrame(PathRecord& record, ShadingState* state) {
    const RoundedEdgeSums& sums = record.roundedEdge;
    if (!(float3::dot(sums.normalSum, sums.normalSum) > 1e-9f)) return;
    float3 n = normalized(sums.normalSum);
    // Misses pull the normal along the tangent plane in proportion to their share of all batches:
    // 8 of 32 add a quarter of a unit vector.
    if (sums.tangentHits > 0)
        n = normalized(n + unitOrAxis(sums.tangentSum) *
                               (float(sums.tangentHits) / float(sums.batches)));
    // A normal that no longer lies on the geometric normal's side is discarded and the old frame
    // stays.
    if (!(float3::dot(n, record.point.normal) >= 1e-6f) || !state) return;
    Frame::fromNormalTangent(state->frame, n, state->frame.tangent);
    record.evalCtx.setHitPoint(state->frame);
}

}  // namespace

bool stageBevel(Solver& solver, Thread& thread, bool flush) {
    StageQueue queue = thread.paths.queue(kBevelQueue);
    const uint32 n = warpSize(queue.size(), flush);
    if (n == 0) return false;
    const Scene& world = *solver.world;
    const SpacePartition& partition = world.spacePartition;
    RTCRayHit* probes[PathPool::kWarp];
    for (uint32 i = 0; i < n; ++i) {
        PathRecord& record = thread.paths.record(queue.at(i));
        startProbe(record, record.material->bevelRadius);
        probes[i] = &record.shadowRayHit;
    }
    const IntersectArguments arguments;  // incoherent
    // Without a committed scene no probe is traced, and each one then counts as a miss.
    if (partition.scene && (partition.flags & SpacePartition::kCommitted))
        intersectBatch(partition.scene, &arguments, probes, n);
    for (uint32 i = 0; i < n; ++i) {
        const uint16 slot = queue.at(i);
        PathRecord& record = thread.paths.record(slot);
        addProbe(world, record, record.material->bevelRadius);
        // stageHit queues a path only with at least one batch, so 32 batches mean 32 visits, and
        // the frame is bent on the last of them.
        if (--record.roundedEdge.batchesLeft > 0) {
            queue.push(slot);
            continue;
        }
        bendFrame(record, shadingStateOf(thread, slot));
        thread.paths.queue(kShadeQueue).push(slot);
    }
    queue.commit(n);
    return true;
}

}  // namespace qm::vessa::korvel::cpu
