/*
 * Shading runs on one warp of queued slots, and each slot pairs a path record with a shading state
 * that the helpers here read and update. The material first sets up the state from the ray and the
 * refractive indices on both sides. The weights of the last scatter are then folded into the
 * throughput, and only after that is light added to the path's XYZ. Emitters are weighed against
 * light sampling through the selection probability and the light's own density. A slot leaves for
 * light selection or material sampling, or its path ends.
 */
#include "core/solvers/korvel/stage_shade.h"

#include <algorithm>
#include <cmath>

#include "core/camera/camera.h"
#include "core/engine/engine_scene.h"
#include "core/engine/render_world_flags.h"
#include "core/materials/shading_records.h"
#include "core/sampling/colour_spaces.h"
#include "core/solvers/korvel/light_selection.h"
#include "core/solvers/korvel/solver.h"
#include "core/solvers/korvel/stage_support.h"
#include "core/world/emitter.h"
#include "core/world/instance.h"
#include "core/world/intersector.h"

namespace qm::vessa::korvel::cpu {

namespace {

// The interface record of eight refractive indices.
vessa::InterfaceRecord interfaceOf(const float (&indices)[8]) {
    vessa::InterfaceRecord record;
    std::copy(indices, indices + 8, record.ior);
    return record;
}

// The first camera hit's sample for every render pass.
void feedPasses(Solver& solver, Thread& thread, const PathRecord& record,
                const ShadingState& state) {
    float albedo[8];
    // A material that gives no albedo counts as white, so the array is never read unset.
    if (!record.material->albedo(albedo, state)) std::fill_n(albedo, 8, 1.0f);
    Passes::PassSample sample;
    sample.frame = &state.frame;
    sample.depth = record.travelled;
    const math::RgbaT<float>& material = record.material->displayColor;
    sample.materialColour = float3(material.r, material.g, material.b);
    const math::RgbaT<float>& object = record.instance->displayColor;
    sample.objectColour = float3(object.r, object.g, object.b);
    sample.albedo = xyzToRgb(spectrumToXyz(albedo, *record.wavelengths));
    sample.uv = float2(record.rayHit.hit.u, record.rayHit.hit.v);
    // Sub-pixels lie two to a pixel on each axis, so sub-pixel 7 belongs to pixel 3.
    sample.pixel = math::Vec2u(record.subPixelX >> 1, record.subPixelY >> 1);
    // The count image may be absent or smaller than the render; previousCount then keeps its
    // initial value. The row offset is computed in 64 bits so that a large image cannot overflow
    // it.
    const Vector2d<uint32>* counts = solver.stages.sampleCounts;
    if (counts && sample.pixel.x < counts->width && sample.pixel.y < counts->height)
        sample.previousCount =
            counts->data[uint64(sample.pixel.y) * counts->width + sample.pixel.x];
    sample.threadIndex = thread.index;
    for (const std::unique_ptr<Passes::Pass>& pass : solver.passes.camera) pass->addSample(sample);
}

// The weight of the light an emitting surface adds at vertex c, against the chance that light
// sampling from the previous vertex drew the same light.
float emissionWeight(const Solver& solver, const PathRecord& record, const Emitter& emitter,
                     const ShadingState& state) {
    const uint16 flags = emitter.lightFlags;
    // The camera's first hit is vertex 2, so below 3 no earlier surface could have sampled this
    // light. This return also skips emitterViewScale: falloff and partial fractions do not touch
    // the light here.
    if (record.vertex < 3 || (flags & kLightOtherSlot)) return 1.0f;
    const float d = record.previous.smoothness;
    // Where light sampling could not have drawn the light (no light record, excluded by the
    // candidate tests, no density), BSDF sampling alone brings it, whole.
    float w = 1.0f;
    // The absolute value lets a smoothness of -1 count as mirror-like too. In the ramp for
    // unsampled lights below, 0.98 gives about 0.2 and anything up to 0.975 gives 0.
    if (std::fabs(d) > 0.995f) {
        w = 1.0f;
    } else if (flags & kLightNotSampled) {
        // Never sampled as a light: only near-mirror views show it.
        w = std::clamp((d - 0.975f) * 40.00004f, 0.0f, 1.0f);
    } else if (const LightRecord* light = record.instance->lightRecord) {
        // The query and the sample both describe the previous vertex, because that is where light
        // sampling would have made its choice. The sample's fields must be set before the density
        // call, which reads the light from them.
        const LightQuery query = previousVertexQuery(record, *light);
        LightSample sample;
        sample.light = record.instance;
        sample.target = record.previous.position;
        sample.lightNormal = record.previous.normal;
        if (korvelEmitterLightPdf(solver, sample, query, ~uint64(0), state.flags & 32u)) {
            const RTCRay& ray = record.rayHit.ray;
            w = Solver::bsdfMisWeight(sample, record.previous.pdf, record.point.position,
                                      float3(ray.dir_x, ray.dir_y, ray.dir_z), record.point.normal);
        }
    }
    // The view scale multiplies whichever weight was chosen above, the whole weight of 1 included.
    return w * emitterViewScale(emitter, d, record.travelled);
}

// Adds the light of an emitting surface the path sees from its front, unless the opacity lets the
// path through without it.
void addEmission(Solver& solver, PathRecord& record, const Emitter& emitter,
                 const ShadingState& state) {
    // Full opacity passes without drawing a random number. An opacity of 0.25 passes when the draw
    // falls below 0.25, so the radiance is not scaled by opacity again. Below 1e-9, or when the
    // opacity is not a number, no light is added.
    const float o = state.opacity;
    if (!(state.flags & 2u) || !(o >= 1.0f || (o >= 1e-9f && o > record.random.sample1DFloat())))
        return;
    const RTCRay& ray = record.rayHit.ray;
    float radiance[8];
    // The emitters take the direction the light is seen along: the ray's own.
    emitter.radiance(radiance, state, float3(ray.dir_x, ray.dir_y, ray.dir_z));
    const float w = emissionWeight(solver, record, emitter, state);
    const bool compensated = emitter.lightFlags & kLightSourceUnit;
    float contribution[8];
    for (uint32 i = 0; i < 8; ++i)
        contribution[i] = radiance[i] * record.throughput[i] * w *
                          (compensated ? record.exposureWeights[i] : 1.0f);
    // The caustic clamp starts at vertex 4, so light met at vertices 2 and 3 keeps its full value.
    math::Vec3f xyz = spectrumToXyz(contribution, *record.wavelengths);
    if (record.vertex > 3)
        xyz = korvelClampCaustic(record.causticSmoothness, xyz, solver.causticClamp);
    // Tested after weighting and clamping, so that one bad value cannot spoil the sum the path has
    // already gathered.
    if (unusableLight(xyz)) return;
    record.xyz = record.xyz + xyz;
    if (const LightRecord* light = record.instance->lightRecord)
        addToLightGroup(solver, light->group, record, xyz);
}

// The camera-light preview: light from the camera's side, white at the path's wavelengths. True
// when the material answered with entries.
bool addCameraLight(const Solver& solver, PathRecord& record, ShadingState& state) {
    const Camera* camera = solver.stages.camera;
    if (!camera) return false;
    const RTCRay& ray = record.rayHit.ray;
    const float distance = float3::length(camera->position() - record.point.position);
    // Written as a negated comparison so that a distance that is not a number is refused along
    // with zero, before the division below.
    if (!(distance > 0.0f)) return false;
    const float3 wi = float3(-ray.dir_x, -ray.dir_y, -ray.dir_z) * (1.0f / distance);
    MaterialEvaluate list;
    record.material->evaluate(list, state, wi, record.point.normal);
    const float* white = record.wavelengths->emitWhite;
    float sum[8] = {};
    for (uint32 k = 0; k < list.numContributions; ++k) {
        const MaterialEvaluate::Entry& entry = list.entries[k];
        // Entries of negligible or undefined density add nothing, yet they still count towards the
        // return value.
        if (!(entry.pdf >= 1e-6f)) continue;
        for (uint32 i = 0; i < 8; ++i)
            sum[i] += entry.pdf * entry.weights[i] * record.throughput[i] * white[i];
    }
    const math::Vec3f xyz = spectrumToXyz(sum, *record.wavelengths);
    if (xyz.y > 1.1754944e-38f && !unusableLight(xyz)) record.xyz = record.xyz + xyz;
    // This reports that the material had entries, not that light was added: the caller may end the
    // path even when the sum was too dark to keep.
    return list.numContributions > 0;
}

}  // namespace

bool korvelEmitterLightPdf(const Solver& solver, LightSample& sample, const LightQuery& query,
                           uint64 lightMask, bool smooth) {
    // The selection probability comes first, so a light that selection rules out never has its own
    // density computed. A selection probability of 0.1 and a light density of 2 leave 0.2 in the
    // sample. The density is meaningful only after a true return.
    const float p = korvelLightSelectionProbability(solver, query, lightMask, smooth);
    if (!(p >= 1e-24f)) return false;
    const Instance* light = sample.light;
    if (!light || !light->surface || !light->surface->lightPdf(sample)) return false;
    sample.pdf *= p;
    return true;
}

bool stageShade(Solver& solver, Thread& thread, bool flush) {
    StageQueue queue = thread.paths.queue(kShadeQueue);
    const uint32 n = warpSize(queue.size(), flush);
    if (n == 0) return false;
    for (uint32 e = 0; e < n; ++e) {
        const uint16 slot = queue.at(e);
        PathRecord& record = thread.paths.record(slot);
        ShadingState* state = shadingStateOf(thread, slot);
        // Without a state, a material or an instance nothing can be shaded; the path still outputs
        // what it has gathered.
        if (!state || !record.material || !record.instance) {
            endPath(solver, thread, slot);
            continue;
        }
        const Material& material = *record.material;
        const RTCRay& ray = record.rayHit.ray;
        record.shadeOutside = interfaceOf(innermostMedium(record).indices);
        // The far side is the medium beyond when the hit leaves one, else the material's own.
        const vessa::InterfaceRecord* inside = nullptr;
        // With no exit indices the pointer stays null, so values left in shadeInside by an earlier
        // vertex are not passed on.
        if (const float* indices = record.media.exitIndices) {
            std::copy(indices, indices + 8, record.shadeInside.ior);
            inside = &record.shadeInside;
        }
        // Stored before the set-up call, which has no parameter for the wavelengths.
        state->spectral = record.wavelengths;
        // A path reduced to one wavelength passes its index; -1 stands for all eight.
        const int32 traced =
            record.flags & PathRecord::kSingleWavelength ? int32(record.wavelengthIndex) : -1;
        if (!material.setupShading(*state, record.random,
                                   float3(-ray.dir_x, -ray.dir_y, -ray.dir_z), record.point.normal,
                                   &record.shadeOutside, inside, traced, false)) {
            endPath(solver, thread, slot);
            continue;
        }
        record.mediumHit.state = state;
        material.scatterInterior(*state, record.random, 0.0);
        // Passes are fed once per path, at vertex 2, and not where the surface is fully
        // transparent.
        if (solver.stages.phase.phase != 0 && !solver.passes.camera.empty() && record.vertex == 2 &&
            state->opacity > 0)
            feedPasses(solver, thread, record, *state);
        // Must come before the emission and the camera light, which both multiply by the
        // throughput. A weight of 0.5 on a fresh path leaves 0.5.
        for (uint32 i = 0; i < 8; ++i) record.throughput[i] *= record.scatter.weights[i];

        // The kind flag is what makes the cast to Emitter valid. Emitters skip light selection.
        if (material.kindFlags & Material::kEmitter) {
            addEmission(solver, record, static_cast<const Emitter&>(material), *state);
            thread.paths.queue(kMaterialSamplingQueue).push(slot);
            continue;
        }
        if (solver.previewMode == 0) {
            thread.paths.queue(kLightSelectionQueue).push(slot);
            continue;
        }
        // In preview the camera light replaces light selection. The path goes on only if bit 2 of
        // the material's sides is set or the material gave no entries.
        const bool answered = addCameraLight(solver, record, *state);
        if ((material.sides & 2) || !answered)
            thread.paths.queue(kMaterialSamplingQueue).push(slot);
        else
            endPath(solver, thread, slot);
    }
    // Committed once for the whole warp, after the last read by index; ended paths are included in
    // n.
    queue.commit(n);
    return true;
}

}  // namespace qm::vessa::korvel::cpu
