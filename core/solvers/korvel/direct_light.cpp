/*
 * Adds what one light sample contributes at the current path vertex. The sample's radiance is
 * scaled by the path's throughput and the shadow ray's transmittance, then combined with each
 * entry of the material evaluation that passes the bounce limits. The usable contributions are
 * summed first and stored once, in the shadow image or in the path's radiance and its light group.
 * The sample, the evaluation and any shadow transmittance must therefore be in the record before
 * the call.
 */
#include "core/solvers/korvel/direct_light.h"

#include <algorithm>

#include "core/engine/path_instances.h"
#include "core/shapes/analytic.h"
#include "core/solvers/korvel/light_selection.h"
#include "core/solvers/korvel/path_slot.h"
#include "core/solvers/korvel/solver.h"
#include "core/solvers/korvel/stage_support.h"
#include "core/world/emitter.h"
#include "core/world/instance.h"
#include "core/world/intersector.h"
#include "corelib/soft_assertions.h"

namespace qm::vessa::korvel::cpu {

namespace {

constexpr float kLeastEntryWeight = 1e-6f;
constexpr float kLeastWeight = 1e-24f;
constexpr float kSmallestNormal = 1.1754944e-38f;

// Whether the bounce counter that the entry's kind of scattering uses is still below its limit.
bool bounceAllowed(const Solver& solver, const PathRecord& record, const LightSample& sample,
                   const MaterialEvaluate::Entry& entry) {
    const BounceLimits& limits = solver.bounces;
    // Without a material the vertex lies in a medium, whose flags choose between the volumetric
    // and the scattering limit.
    if (!record.material) {
        const bool subsurface =
            record.media.entries[record.media.current].flags & MediumRecord::kRandomWalk;
        return subsurface ? record.bounces[4] < limits.volumetric
                          : record.bounces[3] < limits.scattering;
    }
    if (sample.flags & LightSample::kLeavesFront)
        return entry.smoothness > 0 ? record.bounces[1] < limits.glossy
                                    : record.bounces[0] < limits.diffuse;
    // Entries with a subsurface state are exempt from the refraction limit that applies to the
    // rest of the light not leaving the front.
    if (entry.state && (entry.state->flags & ShadingState::kSubsurface)) return true;
    return record.bounces[2] < limits.refraction;
}

// The probability that material sampling would continue the path at this vertex.
float continuationAt(const Solver& solver, const PathRecord& record,
                     const MaterialEvaluate::Entry& entry) {
    const uint32 phase = solver.stages.phase.phase;
    if (!record.material) {
        if (record.vertex <= 4) return 1;
        const float* albedo = record.media.entries[record.media.current].albedo;
        // The strongest of the eight channels decides, with a floor of 0.01 so that a black medium
        // doesn't give a probability of zero.
        return std::max(0.01f, *std::max_element(albedo, albedo + 8));
    }
    if (phase != 0 && record.vertex <= 3) return 1;
    const uint8 depth = uint8(phase == 0 ? record.vertex + 1 : record.vertex);
    return Solver::survivalProbability(entry.weights, record.pathSmoothness, 1, depth);
}

// The sample's radiance toward the receiver, with the light point's texture coordinates when
// the emitter is textured.
void sampleRadiance(float (&out)[8], const LightSample& sample, const WavelengthSet& wavelengths) {
    UvChannels uvs = {};
    // Texture coordinates are found in the instance's own space, so the world-space light point is
    // transformed back first.
    if (sample.flags & LightSample::kTexturedEmitter) {
        const Instance& instance = *sample.light;
        instance.surface->sampleUvs(uvs, transformPoint(instance.inverseF, sample.target),
                                    sample.uv, sample.primitive);
    }
    sample.emitter->radianceToward(out, wavelengths, sample, sample.direction * -1.0f, uvs);
}

void addToShadowImage(Solver& solver, const PathRecord& record, float direct, float reached) {
    ImageFloat3& image = solver.shadowImage;
    const uint32 x = record.subPixelX >> 1, y = record.subPixelY >> 1;
    if (x >= image.width || y >= image.height) return;
    // One render thread owns each pixel at a time: a plain addition.
    math::Vec3f& texel = image.data[uint64(y) * image.width + x];
    // x sums the light before shadowing, y the same light after it and z the number of additions;
    // two sub-pixels per axis share a texel.
    texel.x += direct;
    texel.y += reached >= 1e-9f ? direct * reached : 0.0f;
    texel.z += 1;
}

}  // namespace

void korvelAddDirectLight(Solver& solver, PathRecord& record) {
    const LightSample& sample = record.lightSamples[record.lightSampleInUse];
    const float p = sample.pdf;
    // The negated test also rejects a NaN density, and p is divided by below.
    if (!(p > 0) || !sample.emitter || !sample.light || !record.wavelengths) return;
    const bool areaDensity = sample.flags & LightSample::kAreaDensity;
    // For a density per area the geometric term converts between area and direction; it scales
    // both the estimate and the material's density, so the two densities compared below share one
    // measure.
    const float geometry = areaDensity ? sample.geometricTerm : 1.0f;
    const float o = geometry / p;
    const bool pointLight = sample.light->surface && sample.light->surface->isPoint();

    float light[8];
    sampleRadiance(light, sample, *record.wavelengths);
    for (uint32 j = 0; j < 8; ++j) light[j] *= record.throughput[j];

    const bool catcherView = (record.flags & PathRecord::kRayTypeMask) == 0 && record.instance &&
                             (record.instance->flags & kCaptureShadows);
    float reached = 1;
    if (record.flags & PathRecord::kShadowTransmittance) {
        if (catcherView) {
            // A catcher needs the light with and without its shadow, so the transmittance is
            // averaged into one number instead of dimming the channels: four at 1 and four at 0
            // give 0.5.
            reached = 0;
            for (const float t : record.shadowTransmittance) reached += t * 0.125f;
        } else {
            for (uint32 j = 0; j < 8; ++j) light[j] *= record.shadowTransmittance[j];
        }
    }

    math::Vec3f sums;
    const MaterialEvaluate& list = record.lightEvaluation;
    const uint32 entries = std::min(list.numContributions, MaterialEvaluate::kCapacity);
    for (uint32 e = 0; e < entries; ++e) {
        const MaterialEvaluate::Entry& entry = list.entries[e];
        if (!(entry.pdf >= kLeastEntryWeight) || !bounceAllowed(solver, record, sample, entry))
            continue;
        float w = 1;
        // Sampling the material can't hit a point, so a point light keeps the full weight.
        // Otherwise the power heuristic applies: p = 2 against a material density of 1 gives 4 / 5
        // = 0.8. Two vanishing densities give 1 instead of 0 / 0.
        if (!pointLight) {
            const float bsdf = entry.pdf * continuationAt(solver, record, entry) * geometry;
            const float sum = p * p + bsdf * bsdf;
            w = sum < kLeastWeight ? 1.0f : p * p / sum;
        }
        const float opacity = catcherView || !entry.state ? 1.0f : entry.state->opacity;
        w *= emitterViewScale(*sample.emitter, entry.smoothness, sample.distance);
        const float c =
            korvelEmitterRayTypeFactor(record, *sample.emitter, entry.smoothness) * w * o * opacity;
        // Besides negligible factors, this drops a NaN, for which the comparison is false.
        if (!(c >= kLeastWeight)) continue;
        float values[8];
        for (uint32 j = 0; j < 8; ++j) values[j] = light[j] * entry.weights[j];
        math::Vec3f contribution = spectrumToXyz(values, *record.wavelengths) * (c * entry.pdf);
        const float x = std::min(1 - record.causticSmoothness, entry.smoothness);
        if (record.vertex >= 3 && x > kCausticBandLow && x < kCausticBandHigh)
            contribution = korvelClampCaustic(x, contribution, solver.causticClamp);
        // One bad entry is recorded and skipped, so it can't spoil the sum of the others.
        if (unusableLight(contribution)) {
            recordAssertion("direct light that is not a number");
            continue;
        }
        sums = sums + contribution;
    }

    // The return comes even when nothing is stored, as in phase 0, so this light doesn't reach the
    // path's radiance.
    if (catcherView && record.vertex < 3) {
        if (solver.stages.phase.phase != 0 && solver.shadowImage.data)
            addToShadowImage(solver, record, sums.x + sums.y + sums.z, reached);
        return;
    }
    if (!(sums.y > kSmallestNormal)) return;
    record.xyz = record.xyz + sums;
    if (sample.light->lightRecord)
        addToLightGroup(solver, sample.light->lightRecord->group, record, sums);
}

}  // namespace qm::vessa::korvel::cpu
