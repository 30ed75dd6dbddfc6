#pragma once

#include <memory>

#include "core/solvers/korvel/passes.h"
#include "corelib/math_vectors.h"
#include "corelib/vessa_vector.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa::korvel::cpu::Passes {

// The extra passes of a render, one per pass node of the scene that has a pass here: those fed
// with camera samples and the shadow passes, both owned, and every pass in scene order.
class PassSet {
public:
    // Rebuilds the set from the scene's pass nodes for the resolution. A pass whose images
    // cannot be had is left out, logged, and the result is false.
    bool build(vessa_sdk::Scene scene, math::Vec2u size);
    // Deletes every pass.
    void release();
    // Whether the set holds a pass for every pass node of the scene that has one here, by name
    // and in order: otherwise it needs rebuilding.
    bool matches(vessa_sdk::Scene scene) const;

    Vector<Pass*> all;
    Vector<std::unique_ptr<Pass>> camera;
    Vector<std::unique_ptr<Pass>> shadow;
    Vector<String> names;  // of the nodes of `all`, in order

private:
    // Lists the pass in `all` and gives it to `owner`; false, nothing changed, without memory.
    bool adopt(std::unique_ptr<Pass> pass, const String& name,
               Vector<std::unique_ptr<Pass>>& owner);
};

}  // namespace qm::vessa::korvel::cpu::Passes
