#pragma once

#include <unordered_map>
#include <vector>

#include "core/world/instance.h"
#include "core/world/ptr_vector.h"
#include "sdk/api/handle_vectors.h"

namespace qm::vessa {

// The placed instances below each node of their paths, so that a move finds the instances it
// moved without visiting the others. Made from the instance list as it is; it must be made again
// once instances come, go or change their paths.
class InstancesByNode {
public:
    // Files the instances with a surface from position `first` on under every node above the
    // leaves of their paths.
    void build(const PtrVector<Instance>& instances, uint64 first);
    void clear();
    bool built() const { return m_built; }
    // The filed instances below any of the nodes, each once, in the order of their indices.
    std::vector<Instance*> below(const vessa_sdk::NodeVector& nodes) const;

private:
    // Keyed by the node's model object.
    std::unordered_map<const void*, std::vector<Instance*>> m_below;
    bool m_built = false;
};

}  // namespace qm::vessa
