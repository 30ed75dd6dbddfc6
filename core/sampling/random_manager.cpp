/*
 * Supplies managers with a zero-checked integer draw and default three- and four-component draws,
 * which call the derived class's own scalar draw once per component.
 */
#include "core/sampling/random_manager.h"

#include "corelib/soft_assertions.h"

namespace qm::vessa {

uint32 uniformIntFrom(PcgRng& rng, uint32 n) {
    if (n == 0) {
        recordAssertion("uniformInt(0)");
        // Leaves `rng` unadvanced, so later draws keep their values.
        return 0;
    }
    return rng.uniformUInt(n);
}

math::Vec3f RandomManager::random3Float() {
    return fillFromLast<math::Vec3f>([this] { return randomFloat(); });
}

math::Vec4f RandomManager::random4Float() {
    return fillFromLast<math::Vec4f>([this] { return randomFloat(); });
}

math::Vec3d RandomManager::random3Double() {
    return fillFromLast<math::Vec3d>([this] { return randomDouble(); });
}

math::Vec4d RandomManager::random4Double() {
    // Successive draws 0.1, 0.2, 0.3, 0.4 give w = 0.1, z = 0.2, y = 0.3, x = 0.4.
    return fillFromLast<math::Vec4d>([this] { return randomDouble(); });
}

}  // namespace qm::vessa
