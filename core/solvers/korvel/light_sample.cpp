/*
 * Points a light sample at its instance and emitter, copies the footprint, and rebuilds the flags
 * from zero, so a reused sample carries over no flags.
 */
#include "core/solvers/korvel/light_sample.h"

#include "core/engine/render_world_flags.h"
#include "core/world/emitter.h"

namespace qm::vessa::korvel::cpu {

void LightSample::init(const Instance& instance, const Emitter& lightEmitter,
                       const Footprint* region, bool front, bool back) {
    light = &instance;
    emitter = &lightEmitter;
    footprint = region ? *region : Footprint{};
    flags = 0;
    if (front) flags |= kFrontAllowed;
    if (back) flags |= kBackAllowed;
    // Either the light flag or the emitter's own answer is enough to mark the sample.
    if ((lightEmitter.lightFlags & kLightTextured) || lightEmitter.isTextured())
        flags |= kTexturedEmitter;
}

}  // namespace qm::vessa::korvel::cpu
