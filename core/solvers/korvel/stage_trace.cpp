/*
 * Rays are traced here a warp at a time, and the paths that leave the scene are finished here.
 * Tracing writes hits straight into the path records, then compares each with the ground, the clip
 * planes, the medium and the sun disks before sorting its slot into the hit or the miss queue. The
 * miss stage takes that second queue, adds the environment's light weighted against light
 * sampling, and ends each path it takes. Both stages commit their queue only after the whole warp
 * is handled.
 */
#include "core/solvers/korvel/stage_trace.h"

#include <cmath>

#include "core/engine/engine_scene.h"
#include "core/engine/space_partition.h"
#include "core/shapes/ground_surface.h"
#include "core/solvers/korvel/light_selection.h"
#include "core/solvers/korvel/solver.h"
#include "core/solvers/korvel/stage_support.h"
#include "core/world/environment.h"

namespace qm::vessa::korvel::cpu {

namespace {

// Marks a geometry hit that a clip plane cuts away (primitive -1): camera rays meet every
// plane, other rays only the planes that are not for the camera alone.
void clipHit(RTCRayHit& query, const ClipPlanes& planes, bool cameraRay) {
    const RTCRay& ray = query.ray;
    // After tracing, tfar holds the distance of the hit, so this is the hit point.
    const float3 point(ray.org_x + ray.tfar * ray.dir_x, ray.org_y + ray.tfar * ray.dir_y,
                       ray.org_z + ray.tfar * ray.dir_z);
    for (const ClipPlaneRecord& plane : planes.records) {
        if (!cameraRay && plane.opaque != 0) continue;
        // A point exactly on a plane counts as cut. Only the primitive id is cleared: the geometry
        // id stays, so the slot still goes to the hit queue, where the cut can be recognised.
        if (float3::dot(point - plane.point, plane.normal) <= 0) {
            query.hit.primID = kNoId;
            return;
        }
    }
}

const Environment* slotEnvironment(const Scene& world, uint32 slot) {
    return world.environmentState.environments[slot];
}

}  // namespace

bool stageTrace(Solver& solver, Thread& thread, bool flush) {
    StageQueue queue = thread.paths.queue(kTraceQueue);
    const uint32 n = warpSize(queue.size(), flush);
    if (n == 0) return false;

    RTCRayHit* rays[PathPool::kWarp];
    // One ray that is not at vertex 1 makes the whole warp incoherent.
    bool camera = true;
    for (uint32 i = 0; i < n; ++i) {
        PathRecord& record = thread.paths.record(queue.at(i));
        rays[i] = &record.rayHit;
        // The record still holds the ids of its previous hit. Unless they are cleared, a ray that
        // meets nothing would pass for a hit below.
        record.rayHit.hit.geomID = record.rayHit.hit.primID = kNoId;
        record.rayHit.hit.instID[0] = kNoId;
        camera = camera && record.vertex == 1;
    }
    const Scene& world = *solver.world;
    const SpacePartition& partition = world.spacePartition;
    IntersectArguments arguments;
    arguments.flags = camera ? RayQueryFlags::coherent : RayQueryFlags::incoherent;
    // An uncommitted world has nothing to trace: every ray misses.
    if (partition.scene && (partition.flags & SpacePartition::kCommitted))
        intersectBatch(partition.scene, &arguments, rays, n);

    // The ground takes part only when it has an instance, since groundHit writes that instance's
    // index into the hit.
    const GroundSurface* ground = partition.groundInstance
                                      ? static_cast<const GroundSurface*>(partition.groundSurface)
                                      : nullptr;
    EnvironmentSlots slots;
    for (uint32 k = 0; k < EnvironmentState::kSlots; ++k)
        slots.environments[k] = slotEnvironment(world, k);
    slots.distantDisks = world.environmentState.distantDisks;

    StageQueue hits = thread.paths.queue(kHitQueue);
    StageQueue misses = thread.paths.queue(kMissQueue);
    // The miss queue may already hold slots from earlier warps, so the misses of this one are
    // counted by difference.
    const uint32 missesBefore = misses.size();
    for (uint32 i = 0; i < n; ++i) {
        const uint16 slot = queue.at(i);
        PathRecord& record = thread.paths.record(slot);
        RTCRayHit& query = record.rayHit;
        // The ground is tested after the batch because tfar then ends at the nearest geometry.
        // With geometry at distance 6, ground at 4 replaces it and ground at 8 does not. Ground
        // hits are not tested against the clip planes.
        if (ground && groundHit(query, *ground, *partition.groundInstance)) {
            hits.push(slot);
            continue;
        }
        if (query.hit.geomID != kNoId) {
            if (partition.clipPlanes) clipHit(query, *partition.clipPlanes, record.vertex == 1);
            hits.push(slot);
            continue;
        }
        // A ray that meets no surface inside a scattering medium is no miss: the path may still
        // scatter along the way, so it goes to the hit stage.
        if (innermostMedium(record).flags & MediumRecord::kHasScattering) {
            hits.push(slot);
            continue;
        }
        // The ray type bits of the path's flags serve directly as the environment slot.
        const Environment* environment =
            slots.environments[record.flags & PathRecord::kRayTypeMask];
        if (environment && Environment::intersectSunDiskRay(slots, query, *environment))
            hits.push(slot);
        else
            misses.push(slot);
    }
    queue.commit(n);
    // One addition per warp keeps the shared counters off the paths' way.
    KorvelStatistics& statistics = solver.statistics;
    // Whatever did not miss counts as a hit, sun disks and scattering media included: 8 rays with
    // 3 new misses give 5 hits.
    const uint32 missed = misses.size() - missesBefore;
    statistics.rays.fetch_add(n, std::memory_order_relaxed);
    statistics.misses.fetch_add(missed, std::memory_order_relaxed);
    statistics.hits.fetch_add(n - missed, std::memory_order_relaxed);
    return true;
}

// The density with which light sampling at the previous vertex would have chosen this environment
// cell: the chance of selecting the environment times the cell's own density. Zero means it could
// not have been chosen, and the miss stage then gives BSDF sampling the full weight.
float korvelEnvironmentLightPdf(const Solver& solver, const PathRecord& record, uint32 cell,
                                bool smooth) {
    const LightRecord* light = solver.environmentLight;
    const Environment* lighting = slotEnvironment(*solver.world, 1);
    if (!light || !lighting) return 0;
    const LightQuery query = previousVertexQuery(record, *light);
    const float p = korvelLightSelectionProbability(solver, query, ~uint64(0), smooth);
    // The negated test also turns a probability that is not a number into 0. The cell's density is
    // passed on unchecked, so the caller must handle negative and undefined values.
    if (!(p >= 1e-24f)) return 0;
    return p * lighting->directionPdf(cell);
}

bool stageMiss(Solver& solver, Thread& thread, bool flush) {
    StageQueue queue = thread.paths.queue(kMissQueue);
    const uint32 n = warpSize(queue.size(), flush);
    if (n == 0) return false;

    const Scene& world = *solver.world;
    const Environment* lighting = slotEnvironment(world, 1);
    const bool environmentLight = solver.environmentLight != nullptr;
    for (uint32 i = 0; i < n; ++i) {
        const uint16 slot = queue.at(i);
        PathRecord& record = thread.paths.record(slot);
        // A ray that escapes through a medium with extinction gets no environment light; the path
        // ends with what it has.
        if (innermostMedium(record).flags & MediumRecord::kHasExtinction) {
            endPath(solver, thread, slot);
            continue;
        }
        // A smoothness of -1 marks a record whose vertex number is used as it stands; otherwise
        // the miss counts as the next vertex. A camera ray at vertex 1 that escapes thus gives 2,
        // the case the background counter records.
        const uint32 m = record.scatter.smoothness != -1.0f ? record.vertex + 1u : record.vertex;
        if (m == 2 && !solver.backgroundHits.isEmpty()) {
            const uint32 x = record.subPixelX >> 1, y = record.subPixelY >> 1;
            ImageFloat& counter = solver.backgroundHits;
            if (x < counter.width && y < counter.height)
                counter.data[uint64(y) * counter.width + x] += 1.0f;
        }
        const Environment* environment =
            slotEnvironment(world, record.flags & PathRecord::kRayTypeMask);
        // Without an environment for this ray type there is no light to add, but the slot must
        // still be freed.
        if (!environment) {
            endPath(solver, thread, slot);
            continue;
        }
        float radiance[8];
        const uint32 cell =
            environment->radiance(radiance, *record.wavelengths, float3(record.scatter.direction));
        // Every slot that shows the illumination slot's dome is weighted against its sampling:
        // the reflection and refraction slots hold domes of their own.
        if (environmentLight && lighting && environment->sharesLighting(*lighting) &&
            cell != Environment::kNoCell && m >= 3) {
            const float h = korvelEnvironmentLightPdf(solver, record, cell,
                                                      record.pathSmoothness >= kSmoothPath);
            // The BSDF density is converted by the square of the scene scale and multiplied by the
            // continuation factor before it is compared with h. With scale 2, a density of 8 and a
            // continuation of 0.5, j is 1.
            const double scale = solver.sceneScale;
            const float j = float(record.previous.pdf / (scale * scale)) * record.continuation;
            // Light sampling could not have produced a direction of density below 1e-24 (a
            // light the candidate tests excluded, a cell of no weight): BSDF sampling alone
            // brings that light, whole. A negative density marks a direction the dome does
            // not sample at all; one that is not a number takes the light away. Double precision
            // keeps the squares of small densities.
            float weight = std::isnan(h) ? 0.0f : 1.0f;
            if (h >= 1e-24f) {
                // The power heuristic: with j = 3 and h = 1 the weight is 9 / 10 = 0.9.
                const double jj = double(j) * j, hh = double(h) * h;
                weight = float(jj / (jj + hh));
            }
            for (float& value : radiance) value *= weight;
        }
        float contribution[8];
        // The last scatter's weights are multiplied in here because the throughput takes them only
        // in the shade stage, which an escaped ray does not reach.
        for (uint32 k = 0; k < 8; ++k)
            contribution[k] = radiance[k] * record.scatter.weights[k] * record.throughput[k];
        math::Vec3f xyz = spectrumToXyz(contribution, *record.wavelengths);
        if (environmentLight && m > 3) {
            // The lower of two smoothness measures goes to the clamp. A scatter smoothness of -0.9
            // and a caustic smoothness of 0.3 give min(0.9, 0.7) = 0.7.
            const float x =
                std::min(std::fabs(record.scatter.smoothness), 1.0f - record.causticSmoothness);
            xyz = korvelClampCaustic(x, xyz, solver.causticClamp);
        }
        // Unusable light is dropped from both the path and its light group, and the path still
        // ends normally with its earlier light.
        if (!unusableLight(xyz)) {
            record.xyz = record.xyz + xyz;
            addToLightGroup(solver, environment->liveLightGroup, record, xyz);
        }
        endPath(solver, thread, slot);
    }
    queue.commit(n);
    return true;
}

}  // namespace qm::vessa::korvel::cpu
