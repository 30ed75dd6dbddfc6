/*
 * Finds the instances below given nodes from a map filled in one pass over the instance list.
 * build() files an instance under the nodes above its leaf, and below() joins the lists of the
 * nodes asked for, then sorts and removes repeats. The map holds plain pointers and doesn't keep
 * the instances alive.
 */
#include "core/engine/instances_by_node.h"

#include <algorithm>

#include "core/world/intersector.h"
#include "sdk/api/interfaces/i_path.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

void InstancesByNode::build(const PtrVector<Instance>& instances, uint64 first) {
    clear();
    for (uint64 i = first; i < instances.size(); ++i) {
        Instance* instance = instances[i];
        if (!instance || !instance->surface) continue;
        const vessa_sdk::interfaces::IPath* path = instance->path.impl();
        if (!path) continue;
        // The leaf places nothing: only the transforms above it do.
        for (uint64 level = 0; level + 1 < path->count(); ++level)
            m_below[path->parent(level)].push_back(instance);
    }
    m_built = true;
}

void InstancesByNode::clear() {
    m_below.clear();
    m_built = false;
}

std::vector<Instance*> InstancesByNode::below(const vessa_sdk::NodeVector& nodes) const {
    std::vector<Instance*> found;
    for (const vessa_sdk::Node& node : nodes) {
        const auto filed = node ? m_below.find(node.impl()) : m_below.end();
        if (filed != m_below.end())
            found.insert(found.end(), filed->second.begin(), filed->second.end());
    }
    // A path through two of the nodes was met twice.
    std::sort(found.begin(), found.end(),
              [](const Instance* a, const Instance* b) { return a->index < b->index; });
    // unique() drops only neighbouring copies, so it relies on the sort above and on instances
    // having distinct indices when below() is called.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

}  // namespace qm::vessa
