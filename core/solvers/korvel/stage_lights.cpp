/*
 * Carries direct lighting for a shaded vertex through three queue-driven stages. The first picks
 * light samples, evaluates the vertex toward the highest usable one and starts a shadow ray. The
 * second traces those rays and requeues each one that passes a surface, gathering transmittance in
 * the path record. The third adds the light that got through, then steps down to the next lower
 * sample, which sends the path back to the tracing stage. Paths with no sample left go to material
 * sampling. A path has one shadow ray at a time, so its ray, transmittance and evaluation list are
 * reused from sample to sample.
 */
#include "core/solvers/korvel/stage_lights.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/engine/engine_scene.h"
#include "core/engine/path_instances.h"
#include "core/engine/render_world_flags.h"
#include "core/engine/space_partition.h"
#include "core/shapes/ground_surface.h"
#include "core/solvers/korvel/direct_light.h"
#include "core/solvers/korvel/light_selection.h"
#include "core/solvers/korvel/solver.h"
#include "core/solvers/korvel/stage_support.h"
#include "core/world/instance.h"
#include "core/world/intersector.h"
#include "core/world/material.h"

namespace qm::vessa::korvel::cpu {

namespace {

// How far past an occluder a continued shadow ray starts, relative to the hit's distance from
// the origin (and at least this much in absolute terms).
constexpr float kPassOffset = 1e-5f;
// Segments shorter than this attenuate nothing.
constexpr double kShortestSegment = 1e-12;

// The bounce counter and its limit that decide whether a medium point may sample lights.
bool mediumBouncesLeft(const Solver& solver, const PathRecord& record) {
    // Random-walk media count their bounces separately from other media, each against its own
    // limit. The comparison is strict, so a limit of 0 means no light sampling at medium points of
    // that kind.
    const bool subsurface = innermostMedium(record).flags & MediumRecord::kRandomWalk;
    return subsurface ? record.bounces[4] < solver.bounces.volumetric
                      : record.bounces[3] < solver.bounces.scattering;
}

// Starts the shadow ray of light sample `index`.
void beginShadowRay(PathRecord& record, uint32 index, const SurfaceHit& point) {
    record.lightSampleInUse = index;
    // Clearing the flag is what resets the transmittance: the eight values stay stale until
    // transmit() overwrites them with the first factor. Without this, the new ray would inherit
    // the attenuation of the previous light sample.
    record.flags &= uint16(~PathRecord::kShadowTransmittance);
    const MediumRecord& medium = innermostMedium(record);
    // The shadow ray starts in the medium the path itself is in. The extinction is copied either
    // way, but attenuateSegment() reads it only while shadowInMedium is set.
    record.shadowInMedium = (medium.flags & MediumRecord::kHasExtinction) != 0;
    std::copy_n(medium.extinction, 8, record.shadowExtinction);
    record.lightSamples[index].toRay(record.shadowRayHit, point);
}

// Multiplies `factor` into the shadow transmittance, or sets it when it was not set yet.
void transmit(PathRecord& record, const float (&factor)[8]) {
    const bool set = record.flags & PathRecord::kShadowTransmittance;
    // Factors multiply channel by channel along the ray: fog passing 0.67 followed by a surface
    // passing 0.75 leaves about 0.50.
    for (uint32 j = 0; j < 8; ++j)
        record.shadowTransmittance[j] = set ? record.shadowTransmittance[j] * factor[j] : factor[j];
    record.flags |= PathRecord::kShadowTransmittance;
}

// The medium's attenuation over the shadow ray's current segment, up to its far end.
void attenuateSegment(PathRecord& record) {
    if (!record.shadowInMedium) return;
    const RTCRay& ray = record.shadowRayHit.ray;
    // After a hit tfar is the distance to the surface, after a miss the far end of the ray, so one
    // formula serves both. It has to run before passSurface() rewrites the ray, or the segment
    // just crossed is lost.
    const double length = double(ray.tfar) - double(ray.tnear);
    float factor[8];
    // The exponent is clamped at 0 so that a negative extinction cannot amplify light, and at 87.3
    // so that the result stays a normal float instead of a denormal. An extinction of 0.1 over a
    // length of 4 gives exp(-0.4), about 0.67.
    for (uint32 j = 0; j < 8; ++j)
        factor[j] =
            length < kShortestSegment
                ? 1.0f
                : std::exp(-std::clamp(record.shadowExtinction[j] * float(length), 0.0f, 87.3f));
    transmit(record, factor);
}

math::Vec3f hitPoint(const RTCRay& ray) {
    return {ray.org_x + ray.tfar * ray.dir_x, ray.org_y + ray.tfar * ray.dir_y,
            ray.org_z + ray.tfar * ray.dir_z};
}

// Whether a clip plane that applies to every ray cuts the point away.
bool clippedForShadows(const math::Vec3f& point, const ClipPlanes* planes) {
    if (!planes) return false;
    // Planes with a nonzero opaque value are skipped here, so what they cut away still takes part
    // in shadows.
    for (const ClipPlaneRecord& plane : planes->records)
        if (plane.opaque == 0 && !plane.keeps(point)) return true;
    return false;
}

// Whether the instance lets shadow rays through without looking at its material.
bool passesShadows(const Instance& instance) {
    // One condition is enough: the instance is hidden, is itself a shadow catcher, is not visible
    // to indirect rays, or does not cast shadows.
    const uint32 f = instance.flags;
    return !(f & kInstanceVisible) || (f & kCaptureShadows) || !(f & kVisibleToIndirect) ||
           !(f & kCastShadows);
}

// Continues the shadow ray from just past the surface it hit, toward the light.
void passSurface(PathRecord& record, const Instance& instance) {
    RTCRayHit& query = record.shadowRayHit;
    // The hit point is taken first because the query is both the source of the old ray and the
    // destination of the new one.
    const math::Vec3f point = hitPoint(query.ray);
    float3 facing;
    instance.surface->facingNormal(facing, query, instance);
    const LightSample& sample = record.lightSamples[record.lightSampleInUse];
    // The offset grows with the largest coordinate because float spacing does: a hit at x = 1000
    // is offset by 0.01, one within a unit of the origin by 0.00001. A fixed offset would be
    // rounded away far from the origin and the ray would meet the same surface again.
    const float eps =
        kPassOffset *
        std::max(1.0f, std::max({std::fabs(point.x), std::fabs(point.y), std::fabs(point.z)}));
    // An unbounded light has no end point to aim at, so the direction is kept and only the origin
    // moves, against the facing normal.
    if (sample.flags & LightSample::kUnbounded) {
        const math::Vec3f direction(query.ray.dir_x, query.ray.dir_y, query.ray.dir_z);
        startClosestHitQuery(query, point - facing * eps, direction, LightSample::kUnboundedFar);
        return;
    }
    // A light with a target point is aimed at again from the new origin, so that the small shifts
    // do not add up to a miss. If the target lies within the offset, tfar comes out at or below 0,
    // which stageShadowTrace() checks for.
    PointTarget{sample.target}.rayFrom(query, point, facing, eps);
}

const Material* materialAtHit(const Instance& instance, uint32 primitive) {
    // A primitive beyond the part list, or one whose part has no material, falls back to the
    // instance's material; the result can still be null.
    if (primitive < instance.partMaterials.size() && instance.partMaterials[primitive])
        return instance.partMaterials[primitive];
    return instance.material;
}

// kContinue means the ray has already been re-aimed and must be traced again; the other two end
// it.
enum class ShadowOutcome { kContinue, kReached, kBlocked };

// Looks at what the shadow ray hit; the ray is re-aimed past surfaces it may pass.
ShadowOutcome resolveShadowHit(PathRecord& record, const Instance& instance,
                               const ClipPlanes* clipPlanes) {
    const LightSample& sample = record.lightSamples[record.lightSampleInUse];
    // The sampled light is tested before the pass-through flags, so a light that casts no shadows
    // still ends its own ray here instead of being passed.
    if (instance.lightRecord && &instance == sample.light) {
        attenuateSegment(record);
        return ShadowOutcome::kReached;
    }
    if (passesShadows(instance) ||
        clippedForShadows(hitPoint(record.shadowRayHit.ray), clipPlanes)) {
        attenuateSegment(record);
        passSurface(record, instance);
        return ShadowOutcome::kContinue;
    }
    const Material* material = materialAtHit(instance, record.shadowRayHit.hit.primID);
    // A surface without any material is opaque to shadow rays.
    if (!material) return ShadowOutcome::kBlocked;
    // The interior medium is computed per wavelength, so without wavelengths a volumetric material
    // falls through to the see-through test below.
    if (material->isVolumetric() && record.wavelengths) {
        // A medium's boundary: entering it (meeting its front) the ray takes its extinction,
        // leaving it the path's own medium again.
        attenuateSegment(record);
        // The old medium's attenuation has been applied by now, so the extinction can be replaced
        // for the next segment.
        float3 facing;
        UvChannels unused;
        const bool entering =
            instance.surface->facingAt(facing, unused, record.shadowRayHit, instance, false);
        MediumRecord interior;
        if (entering) {
            material->interiorMedium(interior, record.evalCtx, *record.wavelengths);
        } else {
            interior = innermostMedium(record);
        }
        record.shadowInMedium = (interior.flags & MediumRecord::kHasExtinction) != 0;
        std::copy_n(interior.extinction, 8, record.shadowExtinction);
        passSurface(record, instance);
        return ShadowOutcome::kContinue;
    }
    if (!(material->kindFlags & (Material::kSeeThrough | Material::kClearThin)))
        return ShadowOutcome::kBlocked;
    attenuateSegment(record);
    float tint[8];
    // The -1 marks the tint as unset; if the opacity call leaves it, the surface has no colour of
    // its own to filter with.
    tint[0] = -1;
    const float opacity = material->opacity(tint, record.evalCtx);
    float factor[8];
    if (tint[0] != -1) {
        // The covered share is tinted and the rest passes unchanged: opacity 0.25 with tint 0.8
        // gives 0.25 x 0.8 + 0.75 = 0.95.
        for (uint32 j = 0; j < 8; ++j) factor[j] = opacity * tint[j] + (1 - opacity);
    } else {
        // Written as a negation so that a NaN opacity blocks as well. An opacity of 0.25 passes
        // 0.75 in every channel.
        if (!(opacity < 1)) return ShadowOutcome::kBlocked;
        std::fill_n(factor, 8, 1 - opacity);
    }
    // The negated comparison catches NaN along with negative values. Such a channel turns black
    // while the ray goes on for the others.
    for (float& f : factor)
        if (!(f >= 0) || !std::isfinite(f)) f = 0;  // an answer that is no share blocks
    transmit(record, factor);
    passSurface(record, instance);
    return ShadowOutcome::kContinue;
}

// Where a path goes once its shadow ray was blocked.
void routeBlocked(Thread& thread, uint16 slot) {
    PathRecord& record = thread.paths.record(slot);
    // On a shadow catcher the blocked ray is a result in its own right: the entry goes on untagged
    // with zero transmittance, so korvelAddDirectLight() still runs for it.
    if (record.instance && (record.instance->flags & kCaptureShadows)) {
        std::fill_n(record.shadowTransmittance, 8, 0.0f);
        record.flags |= PathRecord::kShadowTransmittance;
        record.shadowInMedium = false;
        thread.paths.queue(kShadowResultQueue).push(slot);
        return;
    }
    // The tag makes the result stage skip the light but still try the lower samples. Sample 0 has
    // none below it, so the path skips that stage. The tag takes the top bit, so slot numbers must
    // stay below 0x8000.
    if (record.lightSampleInUse > 0)
        thread.paths.queue(kShadowResultQueue).push(uint16(slot | kBlockedShadow));
    else
        thread.paths.queue(kMaterialSamplingQueue).push(slot);
}

// Tries the light samples below the one in use; the path goes to its next shadow ray or on to
// material sampling.
void nextLightSample(Thread& thread, uint16 slot, int32 below) {
    PathRecord& record = thread.paths.record(slot);
    const SurfaceHit point = surfaceHitOf(record.point, !record.material);
    // When sample 0 was in use, `below` is -1 and the search returns -1 at once, which ends the
    // light loop for this vertex.
    const int32 chosen = evaluateLightSamples(record, shadingStateOf(thread, slot), point, below,
                                              record.lightEvaluation);
    if (chosen < 0) {
        thread.paths.queue(kMaterialSamplingQueue).push(slot);
        return;
    }
    beginShadowRay(record, uint32(chosen), point);
    thread.paths.queue(kShadowTraceQueue).push(slot);
}

}  // namespace

SurfaceHit surfaceHitOf(const ShadingPoint& point, bool mediumPoint) {
    SurfaceHit hit;
    hit.point = point.position;
    hit.above = point.above;
    hit.below = point.below;
    hit.geometricNormal = point.normal;
    hit.shadingNormal = point.shadingNormal;
    // Medium points are tested first, since they have no surface whose normals could tell one side
    // from the other.
    hit.sideMode = mediumPoint                 ? SurfaceHit::kNoSides
                   : point.normalSelector == 1 ? SurfaceHit::kShadingSides
                                               : SurfaceHit::kGeometricSides;
    return hit;
}

float mediumPhase(float g, float cosine) {
    // The anisotropy is remapped to the Schlick parameter k. At g = 0, k is 0 and the result is 1
    // / (4 pi), about 0.08 in every direction; at g = 1, g1 comes to about 1 and k to 0.995.
    const float g2 = 0.9381f * g;
    const float g1 = (1.55f - 0.55f * g2 * g2) * g2;
    // For g within -1 to 1, k stays between -0.95 and 0.995, so the denominator below cannot reach
    // zero for any cosine of unit vectors.
    const float k = g1 >= 0 ? (1 - (1 - g1) * (1 - g1)) * 0.995f
                            : std::max((0.95f * g1 + 1) * (0.95f * g1 + 1) - 1, -0.95f);
    const float d = 1 - k * cosine;
    return (1 - k * k) / (4 * std::numbers::pi_v<float> * d * d);
}

float shadowTerminatorFactor(const math::Vec3f& shadingNormal, const math::Vec3f& lobeNormal,
                             const math::Vec3f& toLight) {
    const float denominator =
        float3::dot(lobeNormal, toLight) * float3::dot(shadingNormal, lobeNormal);
    // A light or shading normal perpendicular to the lobe normal leaves the ratio undefined; the
    // entry is then left unsoftened.
    if (denominator == 0) return 1;
    // With equal unit normals h is 1 and the factor 1, so only bent lobe normals darken. An h of
    // 0.5 gives -0.125 + 0.25 + 0.5 = 0.625.
    const float h = std::min(std::fabs(float3::dot(shadingNormal, toLight) / denominator), 1.0f);
    return -h * h * h + h * h + h;
}

int32 evaluateLightSamples(const PathRecord& record, ShadingState* state, const SurfaceHit& point,
                           int32 index, MaterialEvaluate& list) {
    for (int32 i = index; i >= 0; --i) {
        const LightSample& sample = record.lightSamples[i];
        // Emptied for each sample, so on success the list holds only entries for the index
        // returned.
        list.numContributions = 0;
        // A path without a material stands at a medium point. The phase function gives an entry
        // for any direction, so the first sample tried is taken.
        if (!record.material) {
            const MediumRecord& medium = innermostMedium(record);
            const math::Vec3f travel(record.rayHit.ray.dir_x, record.rayHit.ray.dir_y,
                                     record.rayHit.ray.dir_z);
            MaterialEvaluate::Entry& entry = *list.append();
            entry.pdf = mediumPhase(medium.anisotropy, float3::dot(travel, sample.direction));
            std::copy_n(medium.albedo, 8, entry.weights);
            const float g = medium.anisotropy;
            // Smoothness is the fourth power of forward anisotropy: 0.5 gives 0.0625.
            // Backward-scattering media count as fully rough.
            entry.smoothness = g < 0 ? 0.0f : std::min(g * g * g * g, 0.995f);
            entry.state = nullptr;
            return i;
        }
        if (!state) return -1;  // no state to evaluate the material in
        record.material->evaluate(list, *state, sample.direction, point.sideNormal());
        if (list.numContributions == 0) continue;
        // Only the weights are softened; the pdf stays as the material reported it. Entries
        // without a state of their own use the normal of the vertex's state.
        if (state->lobeBlend > 0) {
            for (uint32 e = 0; e < list.numContributions; ++e) {
                MaterialEvaluate::Entry& entry = list.entries[e];
                const math::Vec3f& lobeNormal =
                    entry.state ? entry.state->frame.normal : state->frame.normal;
                const float f =
                    shadowTerminatorFactor(point.shadingNormal, lobeNormal, sample.direction);
                for (float& w : entry.weights) w *= f;
            }
        }
        return i;
    }
    return -1;
}

bool stageLightSelect(Solver& solver, Thread& thread, bool flush) {
    StageQueue queue = thread.paths.queue(kLightSelectionQueue);
    const uint32 n = warpSize(queue.size(), flush);
    if (n == 0) return false;
    StageQueue sampling = thread.paths.queue(kMaterialSamplingQueue);
    StageQueue shadows = thread.paths.queue(kShadowTraceQueue);
    for (uint32 i = 0; i < n; ++i) {
        const uint16 slot = queue.at(i);
        PathRecord& record = thread.paths.record(slot);
        const bool mediumPoint = !record.material;
        // A medium point out of bounces skips light sampling but still moves on, so every slot
        // taken from the queue lands in exactly one other queue.
        if (mediumPoint && !mediumBouncesLeft(solver, record)) {
            sampling.push(slot);
            continue;
        }
        const uint32 sides =
            mediumPoint ? (kFrontSide | kBackSide | kMediumPoint) : uint32(record.material->sides);
        const SurfaceHit point = surfaceHitOf(record.point, mediumPoint);
        ShadingState* state = shadingStateOf(thread, slot);
        const uint32 count = korvelSelectLights(
            solver, record.lightSamples, record, record.hitRandom, point, state ? state->flags : 0,
            sides, ~uint64(0), record.pathSmoothness >= kSmoothPath);
        // The samples are tried from the last selected down to the first; the later stages rely on
        // this when they continue with the index below the one in use.
        const int32 chosen = count == 0
                                 ? -1
                                 : evaluateLightSamples(record, state, point, int32(count) - 1,
                                                        record.lightEvaluation);
        if (chosen < 0) {
            sampling.push(slot);
            continue;
        }
        beginShadowRay(record, uint32(chosen), point);
        shadows.push(slot);
    }
    // The entries are released only after the loop, since queue.at() reads them throughout.
    queue.commit(n);
    return true;
}

bool stageShadowTrace(Solver& solver, Thread& thread, bool flush) {
    StageQueue queue = thread.paths.queue(kShadowTraceQueue);
    const uint32 n = warpSize(queue.size(), flush);
    if (n == 0) return false;

    RTCRayHit* rays[PathPool::kWarp];
    for (uint32 i = 0; i < n; ++i) {
        RTCRayHit& query = thread.paths.record(queue.at(i)).shadowRayHit;
        // A ray that meets nothing leaves the ids untouched, so the surface hit on the previous
        // pass would look like a new hit without this reset.
        query.hit.geomID = query.hit.primID = kNoId;
        query.hit.instID[0] = kNoId;
        rays[i] = &query;
    }
    const Scene& world = *solver.world;
    const SpacePartition& partition = world.spacePartition;
    IntersectArguments arguments;
    arguments.flags = RayQueryFlags::incoherent;
    // Without a committed scene the batch is skipped and the rays count as misses, unless the
    // ground stops them.
    if (partition.scene && (partition.flags & SpacePartition::kCommitted))
        intersectBatch(partition.scene, &arguments, rays, n);
    // The ground lies outside the traced scene and is tested per ray after the batch, when tfar
    // already holds the nearest hit found there.
    const GroundSurface* ground = partition.groundInstance
                                      ? static_cast<const GroundSurface*>(partition.groundSurface)
                                      : nullptr;

    StageQueue results = thread.paths.queue(kShadowResultQueue);
    for (uint32 i = 0; i < n; ++i) {
        const uint16 slot = queue.at(i);
        PathRecord& record = thread.paths.record(slot);
        RTCRayHit& query = record.shadowRayHit;
        // The ray counts as unblocked and keeps the transmittance gathered so far; there is no
        // segment left to attenuate.
        if (query.ray.tfar <= 0) {  // a target closer than the offset: nothing in between
            results.push(slot);
            continue;
        }
        if (ground) groundHit(query, *ground, *partition.groundInstance);
        // Instanced geometry is identified by its instance id, geometry placed directly in the
        // scene by its geometry id; both index the world's instance list.
        const uint32 id = query.hit.instID[0] != kNoId ? query.hit.instID[0] : query.hit.geomID;
        // An id that names no instance, or one without a surface, is treated like a miss: the
        // light is reached. The checks also guard the dereferences in resolveShadowHit() and
        // passSurface().
        if (query.hit.geomID == kNoId || id >= world.instances.size() || !world.instances[id] ||
            !world.instances[id]->surface) {
            attenuateSegment(record);
            results.push(slot);
            continue;
        }
        switch (resolveShadowHit(record, *world.instances[id], partition.clipPlanes)) {
            case ShadowOutcome::kContinue:
                // The slot goes back into the queue being drained, behind the entries of this
                // warp, so the re-aimed ray is traced by a later warp.
                queue.push(slot);
                break;
            case ShadowOutcome::kReached:
                results.push(slot);
                break;
            case ShadowOutcome::kBlocked:
                routeBlocked(thread, slot);
                break;
        }
    }
    queue.commit(n);
    return true;
}

bool stageShadowResult(Solver& solver, Thread& thread, bool flush) {
    StageQueue queue = thread.paths.queue(kShadowResultQueue);
    const uint32 n = warpSize(queue.size(), flush);
    if (n == 0) return false;
    for (uint32 i = 0; i < n; ++i) {
        const uint16 entry = queue.at(i);
        // The tag must be stripped before the entry can serve as a slot index.
        const uint16 slot = uint16(entry & ~kBlockedShadow);
        PathRecord& record = thread.paths.record(slot);
        // The light has to be added before the next sample is tried, because nextLightSample()
        // overwrites the evaluation list, the sample index and the shadow ray, and resets the
        // transmittance.
        if (!(entry & kBlockedShadow)) korvelAddDirectLight(solver, record);
        nextLightSample(thread, slot, int32(record.lightSampleInUse) - 1);
    }
    queue.commit(n);
    return true;
}

}  // namespace qm::vessa::korvel::cpu
