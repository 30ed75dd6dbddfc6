/*
 * Moves waiting paths one step on: each path taken from the material queue gets a new direction,
 * at a surface if its record has a material and inside a medium otherwise, then goes to the trace,
 * hit or free queue. The steps communicate through record.scatter, which the sampler fills and the
 * later steps read and rescale, so sampling has to come first. Random values come from one
 * sequence per path, so moving a draw changes the values that all later draws receive.
 */
#include "core/solvers/korvel/stage_material_sampling.h"

#include <cfloat>
#include <cmath>

#include "core/geometry/embree.h"
#include "core/materials/optics/schlick_phase.h"
#include "core/sampling/colour_spaces.h"
#include "core/solvers/korvel/free_flight.h"
#include "core/solvers/korvel/path_output.h"
#include "core/solvers/korvel/solver.h"
#include "core/solvers/korvel/stage_support.h"
#include "core/world/material.h"
#include "corelib/soft_assertions.h"

namespace qm::vessa::korvel::cpu {

namespace {

constexpr float kFarAway = 1e24f;
// Marks a sample that goes straight on. It is compared for exact equality, so it has to be
// assigned as this constant and never computed.
constexpr float kPassThrough = -1.0f;
// Also serves as the smallest accepted cosine and weight sum, not just as a limit on densities.
constexpr float kMinPdf = 1e-6f;
// Smoothness from which a sample below the surface is mirrored back rather than lost, and from
// which the mirrored one keeps its full weight.
constexpr float kRescueSmoothness = 0.55f;
constexpr float kFullRescue = 0.85f;
// The previous-vertex material flags of a scattering point inside a medium.
constexpr uint8 kMediumPointFlags = 7;
// The shading state's interior kind of a volume, whose entry counts as a volume event.
constexpr uint8 kVolumeInterior = 3;

// Hit skips tracing: the path goes back to the hit queue with the ray it already has.
enum class Next { Trace, Hit, End };

// Counts one more bounce of a kind; false when that exceeds the kind's limit (a counter equal to
// its limit has still bounced).
bool countBounce(PathRecord& record, const uint8 (&limits)[5], BounceKind kind) {
    uint8& counter = record.bounces[kind];
    // Testing before the increment keeps the counter at or below its limit, so it cannot wrap even
    // at 255. A limit of 0 forbids the kind altogether.
    if (counter >= limits[kind]) return false;
    ++counter;
    return true;
}

// The material's albedo at the hit as linear sRGB, white when it gives none.
math::Vec3f albedoRgb(const PathRecord& record, const ShadingState& state) {
    float values[8];
    if (!record.material->albedo(values, state)) return {1, 1, 1};
    const WavelengthSet& set = *record.wavelengths;
    math::Vec3f xyz;
    for (uint32 j = 0; j < 8; ++j)
        xyz = xyz + math::Vec3f(set.cmfX[j], set.cmfY[j], set.cmfZ[j]) * values[j];
    return xyzToRgb(xyz);
}

// The denoiser's first-hit sums: a smooth lobe hands part of the weight left on to the vertices
// behind it, anything else takes all of it.
void addAuxiliaries(PathRecord& record, const ShadingState& state, float share) {
    record.albedoSum = record.albedoSum + albedoRgb(record, state) * share;
    record.normalSum = record.normalSum + state.frame.normal * share;
}

// Above a smoothness of about 0.4 the share falls linearly to nothing at 1: at 0.7 it is half of
// what is left, and the other half waits for a later vertex. A passed-through surface takes
// nothing. What is still left when a path ends at a surface is added by continuePaths.
void shareAuxiliaries(PathRecord& record, const ShadingState& state) {
    const float smoothness = record.scatter.smoothness;
    const float left = record.auxWeight;
    if (smoothness == kPassThrough || !(left > 0)) return;
    const float share = smoothness > 0.39999998f ? (smoothness - 1) * -1.6666666f * left : left;
    record.auxWeight = smoothness > 0.39999998f ? left - share : 0.0f;
    addAuxiliaries(record, state, share);
}

// Russian roulette from the fourth vertex on (phase 0 counts one vertex more); false when the
// path ends. A probability that is not a number ends the path too, counted as a fault.
bool survives(const StageInputs& inputs, PathRecord& record) {
    BsdfSample& sample = record.scatter;
    // Clamped because the count is narrowed to uint8, where 256 would turn into 0.
    const uint32 vertex = inputs.phase.phase == 0 ? record.vertex + 1u : record.vertex;
    const float p = Solver::survivalProbability(sample.weights, record.pathSmoothness, 1.0f,
                                                uint8(std::min(vertex, 255u)));
    // Tested first because a NaN would fail both comparisons below and then be divided into every
    // weight.
    if (std::isnan(p)) {
        recordAssertion("continuation probability is not a number");
        return false;
    }
    record.continuation = p;
    if (p >= 1.0f) return true;
    if (record.random.sample1DFloat() >= p) return false;
    // Dividing by p makes up for the paths that were ended: with p = 0.25 the weights grow
    // fourfold, while the density shrinks to a quarter. A p of 0 does not get here, since no
    // sample value lies below it.
    for (float& w : sample.weights) w /= p;
    sample.pdf *= p;
    return true;
}

// The next segment from the shading point, `side` (+1 above, -1 below) of the surface.
void startRay(PathRecord& record, const math::Vec3f& direction, float side) {
    const math::Vec3f& p = record.point.position;
    // Float error grows with the size of the coordinates and the distance travelled, so the offset
    // scales with the largest of them: a reach of 1000 moves the origin by about 0.004. The floor
    // keeps the offset from vanishing near the world origin.
    const float reach = std::max(std::max(std::fabs(p.x), std::fabs(p.y)),
                                 std::max(std::fabs(p.z), record.rayHit.ray.tfar));
    const float offset = std::max(reach * 3.814688e-6f, 1e-12f) * side;
    const math::Vec3f origin = p + record.point.normal * offset;
    const BsdfSample& sample = record.scatter;
    // Passing through is no scattering event, so the previous vertex stays the last point where
    // the path really changed direction.
    if (sample.smoothness != kPassThrough) {
        const math::Vec3f& normal =
            record.point.normalSelector == 1 ? record.point.shadingNormal : record.point.normal;
        record.previous = {origin, normal, sample.pdf, sample.smoothness};
        record.previousMaterialFlags = record.material->sides;
    }
    startClosestHitQuery(record.rayHit, origin, direction, kFarAway);
}

// A free-flight distance in the medium the path is in, from the next two sample values; a
// channel without extinction lets the ray run to the far end.
float drawFlight(PathRecord& record, const MediumRecord& medium, bool testExtinction) {
    // Both values are drawn before extinction is looked at, so a flight uses up two of the
    // sequence whatever its outcome.
    const float pick = record.random.sample1DFloat();
    const float t = record.random.sample1DFloat();
    const float extinction = medium.extinction[pickFlightChannel(record, medium, pick)];
    if (testExtinction && !(extinction > FLT_MIN)) return kFarAway;
    // Inverts the exponential distribution: t = 0.5 with an extinction of 2 gives about 0.35.
    // Using 1 - t keeps the logarithm finite at t = 0.
    return -std::log(1.0f - t) / extinction;
}

Next continueAtSurface(const StageInputs& inputs, const uint8 (&limits)[5], PathRecord& record,
                       ShadingState& state) {
    const bool sampled = korvelSampleBsdf(record, state);
    if (!sampled) return Next::End;
    // Shared before roulette, so a path that roulette ends here has still given its share to the
    // first-hit sums.
    shareAuxiliaries(record, state);
    korvelChooseRayType(record);
    if (!survives(inputs, record)) return Next::End;

    BsdfSample& sample = record.scatter;
    // Transmitted and passed-through rays both leave below the surface; the reflection branch
    // alone switches to above.
    float side = -1.0f;
    if (sample.continuation) {
        const MediumSource source{state.interfaceSpectra[0], state.interfaceSpectra[1],
                                  state.interfaceValue, state.interfaceKind};
        // The medium entered takes the indices of the interface the sample continues in.
        record.mediumHit.interfaceIndices = sample.continuation->ior;
        record.media.crossSurface(record.mediumHit, source);
        // Entering a subsurface medium is not charged to the transmission limit; its scattering
        // points are counted in continueInMedium instead.
        if (!(state.flags & ShadingState::kSubsurface) &&
            !countBounce(record, limits, kTransmissionBounce))
            return Next::End;
        if (record.material->isVolumetric() && record.media.pendingMaterial) return Next::Hit;
    } else if (sample.smoothness != kPassThrough) {
        // A smoothness of exactly 0, or a negative one other than the pass-through mark, counts as
        // diffuse.
        if (!countBounce(record, limits, sample.smoothness > 0 ? kGlossyBounce : kDiffuseBounce))
            return Next::End;
        side = 1.0f;
    }
    startRay(record, sample.direction, side);

    // Looked up after the crossing, so a transmitted path uses the medium it has just entered and
    // a reflected one the medium it was in.
    const MediumRecord& medium = record.media.entries[record.media.current];
    if (medium.flags & MediumRecord::kHasScattering) {
        if (state.interfaceKind == kVolumeInterior && !countBounce(record, limits, kVolumeBounce))
            return Next::End;
        const float distance = drawFlight(record, medium, true);
        record.freeFlight = distance;
        // startRay set the far end to kFarAway, so this has to follow it; surfaces beyond the
        // flight distance are then not hit.
        record.rayHit.ray.tfar = distance;
    }
    record.travelled = 0;
    return Next::Trace;
}

// Scatters the path at a point inside the current medium: a phase function gives the direction,
// roulette may end the path, and a new flight distance limits the ray. No surface is involved, so
// there is no origin offset and the previous vertex gets an empty normal.
Next continueInMedium(const StageInputs&, const uint8 (&limits)[5], PathRecord& record) {
    const MediumRecord& medium = record.media.entries[record.media.current];
    const bool subsurface = (medium.flags & MediumRecord::kRandomWalk) != 0;
    if (!countBounce(record, limits, subsurface ? kSubsurfaceBounce : kVolumeBounce))
        return Next::End;

    const float t1 = record.random.sample1DFloat();
    const float t2 = record.random.sample1DFloat();
    const RTCRay& ray = record.rayHit.ray;
    const math::Vec3f incoming(ray.dir_x, ray.dir_y, ray.dir_z);
    math::Vec3f direction;
    const float g = medium.anisotropy;
    const float density = SchlickPhase::sample(direction, incoming, g, float2(t2, t1));
    // Written as a negation so that NaN ends the path as well as zero; NaN alone is recorded as a
    // fault.
    if (!(density > 0)) {
        if (std::isnan(density)) recordAssertion("phase sample density is not a number");
        return Next::End;
    }
    // Strong forward scattering counts as smooth: g = 0.5 gives 0.0625, and g near 1 stops at
    // 0.995. Backward scattering counts as fully rough.
    const float smoothness = g >= 0 ? std::min(g * g * g * g, 0.995f) : 0.0f;

    float keep = 1.0f;
    if (record.vertex >= 5) {
        // The largest albedo is the chance to go on: 0.8 keeps four paths in five and scales their
        // weights by 1.25. The floor of 0.01 limits that gain to a factor of 100, and a largest
        // albedo of 1 or more skips the draw.
        float largest = 0.01f;
        for (float a : medium.albedo) largest = std::max(largest, a);
        if (largest < 1.0f) {
            keep = largest;
            if (record.random.sample1DFloat() >= keep) return Next::End;
        }
    }

    const float distance = drawFlight(record, medium, false);
    BsdfSample& sample = record.scatter;
    sample.direction = direction;
    sample.pdf = keep * density;
    sample.smoothness = smoothness;
    sample.continuation = nullptr;
    // Any value from 8 up names no single wavelength, which korvelCollapseWavelengths relies on.
    sample.lobe = 255;
    for (uint32 j = 0; j < 8; ++j) sample.weights[j] = medium.scattering[j] / keep;
    record.freeFlight = distance;
    const math::Vec3f& point = record.point.position;
    record.previous = {point, {}, sample.pdf, smoothness};
    record.previousMaterialFlags = kMediumPointFlags;
    startClosestHitQuery(record.rayHit, point, direction, distance);
    record.travelled = 0;
    return Next::Trace;
}

}  // namespace

// Fills record.scatter with a world-space direction, density and weights. Each false return leaves
// the density at 0, and the caller must then end the path.
bool korvelSampleBsdf(PathRecord& record, ShadingState& state) {
    const Material& material = *record.material;
    BsdfSample& sample = record.scatter;
    const RTCRay& ray = record.rayHit.ray;
    const math::Vec3f rayDirection(ray.dir_x, ray.dir_y, ray.dir_z);

    // An emitter never scatters: the path goes on through it.
    float opacity = 0;
    bool passes = true;
    if (!(material.kindFlags & Material::kEmitter)) {
        // An opacity that is not a number counts as opaque.
        opacity = state.opacity < 1.0f ? std::max(state.opacity, 0.0f) : 1.0f;
        // With an opacity of 0.25, values from 0.25 up pass through, giving a density of 0.75; a
        // scattered sample has its density multiplied by 0.25 at the end. Fully opaque and
        // practically clear surfaces use no random value.
        passes = opacity < 1.0f && (opacity < 1e-9f || !(opacity > record.random.sample1DFloat()));
    }
    if (passes) {
        sample.pdf = 1.0f - opacity;
        for (float& w : sample.weights) w = 1.0f;
        sample.continuation = nullptr;
        sample.direction = rayDirection;
        sample.lobe = 255;
        sample.smoothness = kPassThrough;
        sample.state = &state;
        return true;
    }

    sample.state = &state;
    material.sample(sample, record.random, state);
    if (!(sample.pdf >= kMinPdf)) {
        // A density that is not a number would carry into the pixel: the path ends.
        if (std::isnan(sample.pdf)) recordAssertion("material sample density is not a number");
        sample.pdf = 0;
        return false;
    }
    if (sample.smoothness == kPassThrough) {
        sample.direction = rayDirection;
        return true;
    }

    math::Vec3f direction = toWorld(state.frame, sample.direction);
    const math::Vec3f& ng = record.point.normal;
    const bool transmitted = sample.continuation != nullptr;
    float side = math::Vec3f::dot(direction, ng);
    if (transmitted) {
        // Has to run before the weight sum is tested, because it can zero seven of the eight
        // weights.
        korvelCollapseWavelengths(record, state);
        // Flipped so that a positive value means the expected side of the geometric surface for
        // reflection and transmission alike.
        side = -side;
    }
    if (!(side >= kMinPdf)) {
        // A smooth lobe's sample just across the surface is mirrored back to its side.
        const math::Vec3f& ns = state.frame.normal;
        const float s = sample.smoothness;
        // Reverses just the part along the geometric normal: a cosine of -0.2 becomes 0.2 and the
        // tangential part is kept.
        const math::Vec3f mirrored = direction + ng * (2 * -math::Vec3f::dot(direction, ng));
        const float sign = transmitted ? -1.0f : 1.0f;
        // The mirrored direction must also lie on the right side of the shading normal, and the
        // two normals must agree. Grazing and NaN directions fail the first test and are lost.
        const bool rescued = side <= -kMinPdf && s >= kRescueSmoothness &&
                             sign * math::Vec3f::dot(mirrored, ns) >= kMinPdf &&
                             math::Vec3f::dot(ng, ns) >= kMinPdf;
        if (!rescued) {
            sample.pdf = 0;
            return false;
        }
        direction = mirrored;
        if (s < kFullRescue) {
            // Fades the rescue in without a jump: a smoothness of 0.7 gives a factor of 0.5. At
            // 0.55 it is about 0, and the sum test below then ends the path.
            const float factor = 1 - (kFullRescue - s) * 3.3333335f;
            for (float& w : sample.weights) w *= factor;
        }
    }
    float sum = 0;
    for (float w : sample.weights) sum += w;
    if (!(sum >= kMinPdf)) {
        sample.pdf = 0;
        return false;
    }
    sample.direction = direction;
    sample.pdf *= opacity;
    return true;
}

// Classifies the ray as 1 for rough, 2 for specular reflection or 3 for specular transmission.
// Type 1 is final here: once a path has it, later smooth bounces do not change it back.
void korvelChooseRayType(PathRecord& record) {
    const BsdfSample& sample = record.scatter;
    const float s = sample.smoothness;
    if (s == kPassThrough) return;
    const uint16 type = record.flags & PathRecord::kRayTypeMask;
    if (type == 1) return;
    const float smooth = std::fabs(s);
    const uint16 specular = sample.continuation ? 3 : 2;
    uint16 next = 1;
    if (smooth >= 0.995f)
        next = specular;
    else if (smooth > 0.73f && (smooth - 0.73f) * 3.773585f > record.random.sample1DFloat())
        next = specular;
    record.flags = uint16((record.flags & ~PathRecord::kRayTypeMask) | next);
}

// Reduces the path to the wavelength given by the sampled lobe. The blend value is the
// probability: 1 or more collapses without a draw, and a tiny or NaN value leaves the path as it
// is.
void korvelCollapseWavelengths(PathRecord& record, const ShadingState& state) {
    BsdfSample& sample = record.scatter;
    const float sigma = state.lobeBlend;
    if (sample.lobe >= 8 || (record.flags & PathRecord::kSingleWavelength) || !(sigma >= 1e-9f))
        return;
    if (sigma < 1.0f && sigma < record.random.sample1DFloat()) return;
    // The flag stops a second collapse, which would multiply the surviving weight by 8 again.
    record.flags |= PathRecord::kSingleWavelength;
    // Times 8 preserves the mean over the set: a uniform weight of 0.3 becomes one of 2.4 and
    // seven zeros.
    for (uint32 j = 0; j < 8; ++j) sample.weights[j] = j == sample.lobe ? sample.weights[j] * 8 : 0;
}

// Handles at most one warp per call. A smaller batch waits until flush is set, and false means
// that no path was taken.
bool continuePaths(const StageInputs& inputs, const BounceLimits& limits, Thread& thread,
                   bool flush) {
    PathPool& pool = thread.paths;
    StageQueue queue = pool.queue(kMaterialSamplingQueue);
    const uint32 count = queue.size();
    if (count == 0 || (count < PathPool::kWarp && !flush)) return false;
    const uint32 taken = std::min(count, PathPool::kWarp);
    // Indexed by BounceKind in countBounce, so the order must match that enumeration.
    const uint8 counters[5] = {limits.diffuse, limits.glossy, limits.refraction, limits.scattering,
                               limits.volumetric};
    StageQueue trace = pool.queue(kTraceQueue);
    StageQueue hits = pool.queue(kHitQueue);
    StageQueue free = pool.queue(kFreeQueue);
    for (uint32 e = 0; e < taken; ++e) {
        const uint16 slot = queue.at(e);
        if (slot >= PathPool::kSlots) {
            recordAssertion("material queue holds a slot out of range");
            continue;
        }
        PathRecord& record = pool.record(slot);
        ShadingState& state = *shadingStateOf(thread, slot);
        const Next next = record.material ? continueAtSurface(inputs, counters, record, state)
                                          : continueInMedium(inputs, counters, record);
        if (next == Next::Trace) {
            trace.push(slot);
        } else if (next == Next::Hit) {
            hits.push(slot);
        } else {
            // Added before the sample is output, so the first-hit sums are complete by then. The
            // slot is freed last, once its record is no longer needed.
            if (record.material && record.auxWeight > 0)
                addAuxiliaries(record, state, record.auxWeight);
            record.auxWeight = 0;
            korvelOutputSample(inputs, record, thread.sampleCursor);
            free.push(slot);
        }
    }
    // Covers the whole batch, including entries skipped for a slot out of range.
    queue.commit(taken);
    return true;
}

bool stageMaterialSampling(Solver& solver, Thread& thread, bool flush) {
    return continuePaths(solver.stages, solver.bounces, thread, flush);
}

}  // namespace qm::vessa::korvel::cpu
