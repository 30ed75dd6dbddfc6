// The nodes whose edits the engine follows.
#include "core/sdk_engine/sdk_engine.h"

namespace qm::vessa_sdk::impl {

void Engine::setFilter(const NodeVector& nodes) {
    std::lock_guard lock(m_filterLock);
    // A list of its own: the host's vector shares its elements with every copy.
    m_filter = nodes.dup();
}

bool Engine::tracked(const Node& node) {
    std::lock_guard lock(m_filterLock);
    return m_filter.empty() || m_filter.find(node) >= 0;
}

}  // namespace qm::vessa_sdk::impl
