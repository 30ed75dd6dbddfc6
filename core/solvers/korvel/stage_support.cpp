/*
 * These helpers serve several path stages: they scale an emitter's light by view and distance,
 * rebuild the light query of the vertex a path left, and finish paths. Light group images are
 * written at two resolutions, luminance per sub-pixel and colour per pixel.
 */
#include "core/solvers/korvel/stage_support.h"

#include "core/engine/render_world_flags.h"
#include "core/solvers/korvel/solver.h"
#include "core/world/emitter.h"

namespace qm::vessa::korvel::cpu {

float emitterViewScale(const Emitter& emitter, float smoothness, float distance) {
    float w = 1.0f;
    if (emitter.falloff == Emitter::kLinear) w = distance;
    if (emitter.falloff == Emitter::kConstant) w = distance * distance;
    if (!(emitter.lightFlags & kLightPartialContribution)) return w;
    const float rough = emitter.diffuseFraction, smooth = emitter.specularFraction;
    if (smoothness >= 0.93f) return w * smooth;
    if (smoothness <= 0.73f) return w * rough;
    // The square runs from 0 at 0.73 to 1 at 0.93, so the blend meets both ends without a jump. At
    // 0.8 it is 0.1225, the share of the specular fraction.
    const float g = (smoothness - 0.73f) * (smoothness - 0.73f) * 25.000006f;
    return w * (g * smooth + (1.0f - g) * rough);
}

LightQuery previousVertexQuery(const PathRecord& record, const LightRecord& light) {
    LightQuery query;
    query.light = &light;
    query.point = record.previous.position;
    query.normal = record.previous.normal;
    // Side bits 1 and 2 become query bits 8 and 16; a material with both gives 24.
    query.flags = (record.previousMaterialFlags & 1 ? 8u : 0u) |
                  (record.previousMaterialFlags & 2 ? 16u : 0u);
    // A negative index becomes 0, since the query's index is unsigned.
    query.lightIndex = light.lightIndex < 0 ? 0 : uint32(light.lightIndex);
    return query;
}

void endPath(Solver& solver, Thread& thread, uint16 slot) {
    // The sample goes out before the slot is freed, because a free slot may be reused for another
    // path.
    korvelOutputSample(solver.stages, thread.paths.record(slot), thread.sampleCursor);
    thread.paths.queue(kFreeQueue).push(slot);
}

void addToLightGroup(Solver& solver, int32 group, const PathRecord& record,
                     const math::Vec3f& xyz) {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (group < 0 || uint32(group) >= solver.lightGroups.size()) return;
    LightGroupImages& images = solver.lightGroups[uint32(group)];
    const uint32 sx = record.subPixelX, sy = record.subPixelY;
    // One render thread owns each pixel at a time, so the shared images take plain additions.
    if (sx < images.luminance.width && sy < images.luminance.height)
        images.luminance.data[uint64(sy) * images.luminance.width + sx] += xyz.y;
    const uint32 px = sx >> 1, py = sy >> 1;
    if (px < images.xyz.width && py < images.xyz.height) {
        math::Vec3f& texel = images.xyz.data[uint64(py) * images.xyz.width + px];
        texel.x += xyz.x;
        texel.y += xyz.y;
        texel.z += xyz.z;
    }
}

}  // namespace qm::vessa::korvel::cpu
