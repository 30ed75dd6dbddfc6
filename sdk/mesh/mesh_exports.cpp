#include "sdk/api/mesh_tools.h"
#include "sdk/mesh/mesh_optimizer.h"

using qm::vessa_sdk::Node;
using qm::vessa_sdk::NodeVector;

bool EngineOptimizeMesh(qm::vessa_sdk::interfaces::INode* node) {
    return qm::vessa_sdk::impl::optimizeMeshes(NodeVector{Node(node)});
}

bool EngineOptimizeMeshes(qm::vessa_sdk::interfaces::INode** nodes, qm::uint32 count) {
    NodeVector list;
    // A null list is an empty one; null entries become null handles, which are no meshes.
    for (qm::uint32 i = 0; nodes && i < count; ++i) list.push_back(Node(nodes[i]));
    return qm::vessa_sdk::impl::optimizeMeshes(list);
}
