/*
 * Builds each pair from two single draws of the manager's generator, filling y first and then x.
 */
#include "core/sampling/standard_random_manager.h"

namespace qm::vessa {

math::Vec2f StandardRandomManager::random2Float() {
    return fillFromLast<math::Vec2f>([this] { return randomFloat(); });
}

math::Vec2d StandardRandomManager::random2Double() {
    return fillFromLast<math::Vec2d>([this] { return randomDouble(); });
}

}  // namespace qm::vessa
