/*
 * Decides what each traced path does next. A ray that met no surface scatters in its medium or
 * ends; one that met a surface it may not see is moved past it and traced again; the others get
 * their surface interaction, smoothness and medium attenuation, then go to the rounded-edge or the
 * shading queue. All state is carried in the path record, where the sign of the free flight and
 * the travelled distance link the pieces of a ray that passes through surfaces.
 */
#include "core/solvers/korvel/stage_hit.h"

#include <algorithm>
#include <cmath>

#include "core/engine/engine_scene.h"
#include "core/solvers/korvel/solver.h"
#include "core/solvers/korvel/stage_support.h"
#include "core/world/instance.h"
#include "core/world/intersector.h"
#include "core/world/material.h"

namespace qm::vessa::korvel::cpu {

namespace {


// The visibility bit an instance needs for each ray type: camera, diffuse or glossy, specular
// reflection, specular transmission.
constexpr uint32 kVisibleTo[4] = {0x4, 0x20, 0x8, 0x10};
constexpr uint32 kShadowCatcher = 0x80;

// The accumulated smoothness of a path with `last` the newest vertex's (-1: none on either).
float combineSmoothness(float accumulated, float last) {
    if (accumulated == -1.0f) return last;
    if (last == -1.0f) return accumulated;
    // The smaller value is scaled by a factor that depends on the larger: 0.8 and 0.4 give (1 -
    // 0.04) * 0.4 = 0.384, in either order. The floor of 0.5 keeps one step from taking more than
    // half of the smaller value.
    if (last < accumulated)
        return std::max(1.0f - (1.0f - accumulated) * (1.0f - accumulated), 0.5f) * last;
    return std::max(1.0f - (1.0f - last) * (1.0f - last), 0.5f) * accumulated;
}

// exp(-extinction x distance) per wavelength, its argument in the single-precision range.
void transmittance(float (&out)[8], const float (&extinction)[8], float distance) {
    // The lower bound keeps the result just above the smallest normal float instead of letting it
    // reach 0.
    for (uint32 i = 0; i < 8; ++i)
        out[i] = std::exp(std::clamp(-extinction[i] * distance, -87.3f, 88.37626f));
}

// Moves the ray just past the surface it met and queues it again.
void passThrough(PathRecord& record, const Instance& instance, Thread& thread, uint16 slot) {
    RTCRayHit& query = record.rayHit;
    RTCRay& ray = query.ray;
    float3 normal;
    instance.surface->facingNormal(normal, query, instance);
    const float t = ray.tfar;
    const float3 hit(ray.org_x + t * ray.dir_x, ray.org_y + t * ray.dir_y,
                     ray.org_z + t * ray.dir_z);
    // Float spacing grows with the coordinates, so the offset does too: a reach of 100 moves the
    // origin by about 0.00038. The fixed minimum serves hits close to the world origin.
    const float reach = std::max({std::fabs(hit.x), std::fabs(hit.y), std::fabs(hit.z), t});
    const float offset = std::max(reach * 3.814688e-6f, 1e-12f);
    ray.org_x = hit.x - offset * normal.x;
    ray.org_y = hit.y - offset * normal.y;
    ray.org_z = hit.z - offset * normal.z;
    ray.tnear = kTiny;
    ray.tfar = 1e24f;
    if (innermostMedium(record).flags & MediumRecord::kHasScattering) {
        // The free flight left is kept as a non-positive value once a surface was crossed.
        const float r = record.freeFlight;
        // A flight of 5 that crosses a surface at 2 becomes -3 and the ray may go 3 further;
        // another surface 1 later makes it -2. The bound of -kTiny keeps the sign negative, which
        // korvelScatterInMedium relies on.
        record.freeFlight = std::min(r >= 0 ? t - r : t + r, -kTiny);
        ray.tfar = -record.freeFlight;
    }
    ray.flags = 0;
    ray.mask = 1;
    // Cleared because stageHit reads a leftover id as a surface hit.
    query.hit.primID = query.hit.geomID = kNoId;
    thread.paths.queue(kTraceQueue).push(slot);
}

// The smoothness bookkeeping of a new surface vertex; `before` is the accumulated smoothness
// before it.
void keepSmoothness(const Solver& solver, PathRecord& record, float before) {
    const float last = record.scatter.smoothness;
    // Vertices without a smoothness are not counted, and the path's value stays as it was until
    // the count passes 2.
    if (last != -1.0f) ++record.vertex;
    if (record.vertex > 2) record.pathSmoothness = combineSmoothness(before, last);
    if (solver.causticLimiting && last >= 0) {
        // Roughness of this vertex, capped once the path before it was smoother than 0.73. With
        // before = 0.865, r is 0.5, and a sharpness of 0.9 caps q at 0.55.
        float q = 1.0f - last;
        const float r = (std::fabs(before) - 0.73f) * 3.7037039f;
        if (r > 0) q = std::min(q, 1.0f - std::min(r, 1.0f) * solver.causticSharpness);
        record.causticSmoothness = std::max(record.causticSmoothness, q);
    }
}

// The medium the ray crossed weighs the throughput; false when nothing gets through.
bool attenuate(PathRecord& record, const Material* before) {
    const MediumRecord& medium = innermostMedium(record);
    if (!(medium.flags & MediumRecord::kHasExtinction)) return true;
    float t[8];
    const float d = record.travelled;
    transmittance(t, medium.extinction, d);
    if (medium.flags & MediumRecord::kHasScattering) {
        float a = 0;
        for (uint32 i = 0; i < 8; ++i) a += t[i] * record.channelWeights[i];
        // Too little gets through to divide by; the negated test catches NaN as well.
        if (!(a >= 1e-24f)) return false;
        // A thin random-walk layer right behind a surface: its short segments are stretched.
        if (before && (medium.flags & MediumRecord::kRandomWalk) && d < 0.0015f)
            transmittance(t, medium.extinction, std::pow(d, 0.35f) * 0.0146036f);
        // In a scattering medium the ray reached the surface only by chance, and dividing by the
        // mean a makes up for that. The mean still belongs to the unstretched distance. Stretching
        // turns 0.001 into about 0.0013 and meets d again at 0.0015, so there is no jump at the
        // limit.
        for (float& v : t) v /= a;
    }
    for (uint32 i = 0; i < 8; ++i) record.throughput[i] *= t[i];
    return true;
}

}  // namespace

// Makes the end of the free flight a new path vertex. Returns false when the scattering density is
// next to nothing, as with zero extinction, before the record is changed; stageHit then ends the
// path.
bool korvelScatterInMedium(const Solver& solver, PathRecord& record) {
    const MediumRecord& medium = innermostMedium(record);
    const RTCRay& ray = record.rayHit.ray;
    const float3 direction(ray.dir_x, ray.dir_y, ray.dir_z);
    float d = record.freeFlight;
    // Surfaces were crossed on the way, so the distance is measured from the last vertex, not from
    // the moved ray origin: a flight of 5 split at 2 gives about 5 again.
    if (d < 0) {
        const float3 end =
            float3(ray.org_x, ray.org_y, ray.org_z) + direction * ray.tfar - record.point.position;
        d = float3::length(end);
    }
    float t[8];
    transmittance(t, medium.extinction, d);
    float a = 0;
    // Density of scattering at d, averaged over the wavelengths; unlike in attenuate the
    // extinction is a factor, because the flight ends here instead of passing.
    for (uint32 i = 0; i < 8; ++i) a += t[i] * record.channelWeights[i] * medium.extinction[i];
    if (!(a >= 1e-24f)) return false;
    const uint8 vertex = record.vertex++;
    for (uint32 i = 0; i < 8; ++i) record.throughput[i] *= t[i] * record.scatter.weights[i] / a;
    record.point.position = record.point.position + direction * d;
    record.point.normalSelector = 2;
    // This is the count before the increment, so the condition matches the vertex > 2 of
    // keepSmoothness.
    if (vertex >= 2) {
        const float last = record.scatter.smoothness;
        record.pathSmoothness = combineSmoothness(record.pathSmoothness, last);
        // Held as a roughness, hence the conversion to smoothness and back.
        if (solver.causticLimiting)
            record.causticSmoothness =
                1.0f - combineSmoothness(1.0f - record.causticSmoothness, last);
    }
    // Ray type 1 makes the next hit use the visibility bit for diffuse or glossy rays.
    record.flags = uint16((record.flags & ~PathRecord::kRayTypeMask) | 1);
    // With no material here, attenuate does not take the next segment for one right behind a
    // surface.
    record.material = nullptr;
    return true;
}

bool stageHit(Solver& solver, Thread& thread, bool flush) {
    StageQueue queue = thread.paths.queue(kHitQueue);
    const uint32 n = warpSize(queue.size(), flush);
    if (n == 0) return false;
    const Scene& world = *solver.world;
    for (uint32 i = 0; i < n; ++i) {
        const uint16 slot = queue.at(i);
        PathRecord& record = thread.paths.record(slot);
        if (solver.stages.camera) record.evalCtx.setCamera(*solver.stages.camera);
        RTCRayHit& query = record.rayHit;
        if (query.hit.geomID == kNoId) {
            if (!korvelScatterInMedium(solver, record)) {
                endPath(solver, thread, slot);
                continue;
            }
            // Random-walk media skip light selection and go straight to sampling the next
            // direction.
            const bool noLights = innermostMedium(record).flags & MediumRecord::kRandomWalk;
            thread.paths.queue(noLights ? kMaterialSamplingQueue : kLightSelectionQueue).push(slot);
            continue;
        }
        // A hit on an instance the world does not hold is not read.
        const uint32 id = query.hit.instID[0];
        const Instance* instance = id < world.instances.size() ? world.instances[id] : nullptr;
        if (!instance || !instance->surface) {
            endPath(solver, thread, slot);
            continue;
        }
        // Read before the hit's own material replaces it; attenuate needs the surface the segment
        // started from.
        const Material* before = record.material;
        bool visible = query.hit.primID != kNoId;
        if (visible) {
            const uint32 part = query.hit.primID;
            record.material = part < instance->partMaterials.size() ? instance->partMaterials[part]
                                                                    : instance->material;
            const math::Vec2f r = record.random.random2Float();
            record.hitRandom = {r.y, r.x};
        }
        // Adds up across surfaces passed through, so attenuate can weigh the whole distance once,
        // at the surface that is finally accepted.
        record.travelled += query.ray.tfar;
        const uint32 type = record.flags & PathRecord::kRayTypeMask;
        visible = visible && (instance->flags & kVisibleTo[type]);
        // Only camera rays see the shadow material; other ray types keep the instance's own.
        if (visible && type == 0 && (instance->flags & kShadowCatcher))
            record.material = world.shadowMaterial.get();
        if (visible) {
            record.mediumHit.instance = instance;
            record.mediumHit.material = record.material;
            // Asked only for hits still visible. It can turn the hit down or change the material,
            // so the material is read back afterwards.
            visible = record.media.classifyHit(record.mediumHit);
            record.material = record.mediumHit.material;
        }
        if (!visible || !record.material) {
            passThrough(record, *instance, thread, slot);
            continue;
        }
        record.instance = instance;

        float3 local;
        SurfaceHit hit;
        Frame frame;
        const bool front =
            instance->surface->interactionAt(local, hit, frame, record.uvs, query, *instance);
        record.point.position = hit.point;
        record.point.above = hit.above;
        record.point.below = hit.below;
        record.point.normal = hit.geometricNormal;
        record.point.shadingNormal = hit.shadingNormal;
        record.evalCtx.setHit(*instance, record.uvs, math::Pos3f(local.x, local.y, local.z), frame,
                              instance->surface->bounds);

        // keepSmoothness may overwrite the path's value, and the state flags below need the one
        // from before this vertex.
        const float priorSmoothness = record.pathSmoothness;
        keepSmoothness(solver, record, priorSmoothness);
        // Rises from 0 at kSmoothPath to 1 at 0.53 above it; 0.265 above gives 0.5.
        const float s =
            std::clamp((std::fabs(record.pathSmoothness) - kSmoothPath) * 1.8867923f, 0.0f, 1.0f);
        if (ShadingState* state = shadingStateOf(thread, slot)) {
            state->ctx = &record.evalCtx;
            state->frame = frame;
            state->flags =
                (front ? 2u : 0u) | (std::fabs(priorSmoothness) >= kSmoothPath ? 32u : 0u);
            state->lightInstance = instance;
            state->lobeBlend = s;
        }

        const MediumRecord& medium = innermostMedium(record);
        const bool emits = record.material->kindFlags & Material::kEmitter;
        // The emitter test comes first, so the throughput is left alone for a path that ends on
        // it.
        if ((emits && (medium.flags & MediumRecord::kRandomWalk)) || !attenuate(record, before)) {
            endPath(solver, thread, slot);
            continue;
        }
        const uint8 probes = record.material->bevelSamples;
        // Probes are spent only on paths whose smoothness lies above kSmoothPath.
        if (s > 0 && probes > 0) {
            RoundedEdgeSums& sums = record.roundedEdge;
            sums.normalSum = {};
            sums.tangentSum = {};
            // One count runs down with the visits while the other stays as the divisor for the
            // tangent hits.
            sums.batchesLeft = sums.batches = probes;
            sums.tangentHits = 0;
            thread.paths.queue(kBevelQueue).push(slot);
        } else {
            thread.paths.queue(kShadeQueue).push(slot);
        }
    }
    queue.commit(n);
    return true;
}

}  // namespace qm::vessa::korvel::cpu
