#pragma once

#include "core/geometry/ray_records.h"
#include "core/geometry/surface_hit.h"
#include "corelib/types.h"

namespace qm::vessa {
class Emitter;
}  // namespace qm::vessa

namespace qm::vessa::korvel::cpu {

// One light sample of a path vertex: the connection its light's surface samples, with the
// emitter to ask for radiance and the part of the light its cone reaches. The footprint is held
// by value: the candidate list it was found in does not outlive the selection.
struct LightSample : vessa::LightSample {
    static constexpr uint32 kTexturedEmitter = 0x4;

    // Starts the sample on `instance` and `emitter`, with the sides its vertex scatters on.
    void init(const Instance& instance, const Emitter& lightEmitter, const Footprint* region,
              bool front, bool back);

    const Emitter* emitter = nullptr;
    Footprint footprint;  // valid = false: the whole light
};

}  // namespace qm::vessa::korvel::cpu
