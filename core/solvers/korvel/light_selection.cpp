/*
 * Chooses the lights a path vertex samples, and reports the probability of that choice for a light
 * the path met by BSDF sampling. selectLights and lightSelectionProbability both gather candidates
 * through lightReaches and count strata by the same formula, so a change to either rule has to be
 * made in both, or the pdfs and the reported probabilities stop agreeing. The korvel-prefixed
 * wrappers take the light table from the solver's world and, for sampling, two random values from
 * the path. Two separate functions scale contributions by lobe smoothness.
 */
#include "core/solvers/korvel/light_selection.h"

#include <algorithm>
#include <cmath>

#include "core/engine/engine_scene.h"
#include "core/engine/render_world_flags.h"
#include "core/materials/shading_records.h"
#include "core/solvers/korvel/path_slot.h"
#include "core/solvers/korvel/solver.h"
#include "corelib/soft_assertions.h"

namespace qm::vessa::korvel::cpu {

namespace {

// Lobes smoother than this see hidden lights fade out; from kMirror on they see none.
constexpr float kFadeStart = 0.73f;
// The slopes written out below depend on these limits: 3.773585 is 1 / (0.995 - 0.73) and
// 3.0303025 is 1 / (0.73 - 0.4). Moving a limit without its slope makes the fade jump.
constexpr float kMirror = 0.995f;

// Caustic clamp bands of the lobe smoothness.
constexpr float kCausticSharp = 0.93f;

// Below this a connection grazes the shading point's tangent plane.
constexpr float kSideEpsilon = 1e-6f;

// Keeps the footprint found by the reach test, so that sampling needs no second query. `light` is
// a position in the light table, not in the candidate list.
struct Candidate {
    Footprint footprint;
    uint32 light = 0;
};

// The two limits leave a gap around the tangent plane, so a cosine of 0 fails for either side. A
// NaN cosine fails too, as both comparisons are then false.
bool leavesOnItsSide(const LightSample& sample, const SurfaceHit& point) {
    if (sample.flags & LightSample::kNoSides) return true;
    const float cosine = math::Vec3f::dot(sample.direction, point.sideNormal());
    return (sample.flags & LightSample::kLeavesFront) ? cosine >= kSideEpsilon
                                                      : cosine < -kSideEpsilon;
}

// Starts the sample on the light and lets the light's surface sample it, with `probability`
// of having chosen the light folded into its pdf. False when the record is incomplete or the
// surface gives no usable sample (a pdf that is not a positive finite number included).
bool sampleLight(LightSample& sample, const LightRecord& light, const Footprint* region,
                 float probability, uint32 sides, const SelectionRandoms& randoms,
                 const SurfaceHit& point) {
    const Instance* instance = light.instance;
    const Emitter* emitter = asEmitter(light.material);
    if (!instance || !instance->surface || !emitter) return false;
    sample.init(*instance, *emitter, region, (sides & kFrontSide) != 0, (sides & kBackSide) != 0);
    if (!instance->surface->sampleLight(sample, point, randoms.u1, randoms.pair)) return false;
    // Written as !(pdf > 0) so that NaN is refused along with zero and negative values.
    if (!(sample.pdf > 0) || !std::isfinite(sample.pdf)) return false;
    sample.pdf *= probability;
    return true;
}

// Whether there is a light, and a side the vertex lets light in on: the back side needs an
// inside medium record unless the point lies inside a medium.
bool canSelect(const LightTable& table, uint32 shadingFlags, uint32 sides) {
    if (table.count == 0) return false;
    const bool back = (sides & kBackSide) &&
                      ((sides & kMediumPoint) || !(shadingFlags & ShadingState::kNoInsideRecord));
    return (sides & kFrontSide) || back;
}

// The candidate the stratum's position picks, never past the last.
uint32 pick(float position, uint32 count) {
    // Needs count > 0, as count - 1 would wrap. The upper clamp matters for rounding: with s = 7
    // and u2 just below 1, the float sum can become 8, and 8 strata of width 8 then give 64, one
    // past the last candidate.
    return std::min(count - 1, uint32(std::max(0.0f, position)));
}

}  // namespace

LightTable lightTableOf(const Solver& solver) {
    LightTable table;
    if (!solver.world) return table;
    const Vector<LightRecord>& lights = solver.world->lights.sampledLights;
    // The table borrows the world's storage, so it must not be kept across a change to that
    // vector.
    table.lights = lights.begin();
    table.count = uint32(lights.size());
    table.perLight = table.count ? 1.0f / float(table.count) : 0.0f;
    return table;
}

bool lightReaches(const LightRecord& light, const math::Vec3f& point, const math::Vec3f& normal,
                  uint32 sides, Footprint& footprint) {
    const Instance* instance = light.instance;
    const Emitter* emitter = asEmitter(light.material);
    if (!instance || !instance->surface || !emitter) return false;
    const Intersector& surface = *instance->surface;
    const bool both = (sides & (kFrontSide | kBackSide)) == (kFrontSide | kBackSide);
    const bool seen =
        both ? surface.isInFront(point, *instance)
             : surface.overlapsHemisphereFront(point, normal, *instance, (sides & kFrontSide) != 0);
    // The emitter is asked only after the geometric test passes, so a false result may leave
    // `footprint` unset.
    return seen && emitter->spreadFootprint(footprint, point, *instance);
}

float lightSelectionProbability(const LightTable& table, const LightQuery& query, uint64 lightMask,
                                bool smooth) {
    // The query holds its sides three bits higher than LightSides: 24 >> 3 = 3, front and back.
    const uint32 sides = (query.flags >> 3) & (kFrontSide | kBackSide);
    if (!sides || table.count == 0) return 0;
    if (table.count > kTestedLights) return table.perLight;
    uint32 candidates = 0;
    bool met = false;
    for (uint32 i = 0; i < table.count; ++i) {
        // The shift stays below the mask's 64 bits because larger tables have already returned.
        if (!(lightMask >> i & 1)) continue;
        // The path has hit this light, so it counts without a test. This also keeps the divisor
        // below at 1 or more.
        if (i == query.lightIndex) {
            met = true;
            ++candidates;
            continue;
        }
        Footprint footprint;
        if (lightReaches(table.lights[i], query.point, query.normal, sides, footprint))
            ++candidates;
    }
    if (!met) return 0;
    const float count = float(candidates);
    if (smooth) return 1.0f / count;
    // Rounds up to one stratum per 8 candidates: 8 give 1, 9 give 2, 64 give 8.
    const uint32 strata = std::min((candidates + 7) / 8, kLightSamples);
    return float(strata) / count;
}

uint32 selectLights(const LightTable& table, LightSample (&samples)[kLightSamples],
                    const SelectionRandoms& randoms, const SurfaceHit& point, uint32 shadingFlags,
                    uint32 sides, uint64 lightMask, bool smooth) {
    if (!canSelect(table, shadingFlags, sides)) return 0;
    if (table.count > kTestedLights) {
        const LightRecord& light = table.lights[pick(float(table.count) * randoms.u2, table.count)];
        return sampleLight(samples[0], light, nullptr, table.perLight, sides, randoms, point) ? 1
                                                                                              : 0;
    }

    const bool both = (sides & (kFrontSide | kBackSide)) == (kFrontSide | kBackSide);
    const math::Vec3f& from = both ? point.point : (sides & kFrontSide) ? point.above : point.below;
    Candidate candidates[kTestedLights];
    uint32 count = 0;
    for (uint32 i = 0; i < table.count; ++i) {
        if (!(lightMask >> i & 1)) continue;
        // A light that fails leaves count unchanged, so the next one reuses its slot.
        Candidate& candidate = candidates[count];
        if (!lightReaches(table.lights[i], from, point.sideNormal(), sides, candidate.footprint))
            continue;
        candidate.light = i;
        ++count;
    }
    if (count == 0) return 0;

    const uint32 strata = std::min((count + 7) / 8, kLightSamples);
    if (smooth || strata == 1) {
        const Candidate& chosen = candidates[pick(float(count) * randoms.u2, count)];
        LightSample& sample = samples[0];
        if (!sampleLight(sample, table.lights[chosen.light], &chosen.footprint, 1.0f / float(count),
                         sides, randoms, point))
            return 0;
        return leavesOnItsSide(sample, point) ? 1 : 0;
    }
    // Strata may share a candidate. With 9 candidates the width is 4.5, and candidate 4 covers the
    // last 0.5 of stratum 0 and the first 0.5 of stratum 1: 0.5 / 4.5 twice makes 2 / 9, the same
    // as for the others.
    const float width = float(count) / float(strata);
    uint32 accepted = 0;
    for (uint32 s = 0; s < strata; ++s) {
        const Candidate& chosen = candidates[pick((float(s) + randoms.u2) * width, count)];
        // A rejected sample stays in this slot until the next stratum overwrites it, so entries
        // from the returned count on must not be read.
        LightSample& sample = samples[accepted];
        if (!sampleLight(sample, table.lights[chosen.light], &chosen.footprint, 1.0f / width, sides,
                         randoms, point))
            continue;
        if (leavesOnItsSide(sample, point)) ++accepted;
    }
    return accepted;
}

uint32 korvelSelectLights(const Solver& solver, LightSample (&samples)[kLightSamples],
                          PathRecord& record, const math::Vec2f& pair, const SurfaceHit& point,
                          uint32 shadingFlags, uint32 sides, uint64 lightMask, bool smooth) {
    const LightTable table = lightTableOf(solver);
    // Checked before drawing, so a vertex with nothing to select uses up no random values.
    if (!canSelect(table, shadingFlags, sides)) return 0;
    SelectionRandoms randoms;
    randoms.u1 = record.random.sample1DFloat();
    randoms.u2 = record.random.sample1DFloat();
    randoms.pair = pair;
    return selectLights(table, samples, randoms, point, shadingFlags, sides, lightMask, smooth);
}

float korvelLightSelectionProbability(const Solver& solver, const LightQuery& query,
                                      uint64 lightMask, bool smooth) {
    return lightSelectionProbability(lightTableOf(solver), query, lightMask, smooth);
}

// The kept share falls from 1 at 0.4 to 0 at 0.73, stays 0 up to 0.93, then rises as a square to 1
// at 0.97, so neither band edge shows a step. For x = 0.95 the ramp is 0.5 and the share 0.25.
math::Vec3f korvelClampCaustic(float x, math::Vec3f xyz, float clampValue) {
    if (x <= kCausticBandLow || x >= kCausticBandHigh) return xyz;
    float kept;
    if (x >= kFadeStart) {
        const float ramp = std::clamp((x - kCausticSharp) * 24.999987f, 0.0f, 1.0f);
        kept = ramp * ramp;
    } else {
        kept = 1.0f - (x - kCausticBandLow) * 3.0303025f;
    }
    math::Vec3f rest = xyz * (1.0f - kept);
    // One factor for all three components keeps the colour while luminance drops to the clamp.
    if (rest.y > clampValue) rest = rest * (clampValue / rest.y);
    return xyz * kept + rest;
}

float korvelEmitterRayTypeFactor(const PathRecord& record, const Emitter& emitter,
                                 float smoothness) {
    const uint16 hidden =
        emitter.lightFlags & (kLightHiddenFromReflection | kLightHiddenFromCameraAndTransmission);
    if (!hidden) return 1;
    const uint32 rayType = record.flags & PathRecord::kRayTypeMask;
    if (rayType == 1 || smoothness <= kFadeStart) return 1;
    // A camera ray meets a light directly, never through a lobe: reaching here is a fault.
    if (rayType == 0) recordAssertion("0");
    const uint16 bit =
        rayType == 2 ? kLightHiddenFromReflection : kLightHiddenFromCameraAndTransmission;
    if (!(hidden & bit)) return 1;
    if (smoothness >= kMirror) return 0;
    // At smoothness 0.9 this gives 1 - 0.17 * 3.773585 = 0.358.
    return 1.0f - (smoothness - kFadeStart) * 3.773585f;
}

}  // namespace qm::vessa::korvel::cpu
