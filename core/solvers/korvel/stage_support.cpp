#include "core/solvers/korvel/stage_support.h"

#include "core/solvers/korvel/solver.h"

namespace qm::vessa::korvel::cpu {

void endPath(Solver& solver, Thread& thread, uint16 slot) {
    korvelOutputSample(solver.stages, thread.paths.record(slot), thread.sampleCursor);
    thread.paths.queue(kFreeQueue).push(slot);
}

void addToLightGroup(Solver& solver, int32 group, const PathRecord& record,
                     const math::Vec3f& xyz) {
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
