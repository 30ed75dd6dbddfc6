/*
 * Answers a merge's questions from an index of displaced or grassed meshes, built at the first
 * question after construction or forget().
 */
#include "core/sdk_engine/mesh_dependents.h"

#include "core/sdk_engine/node_lookup.h"

namespace qm::vessa_sdk::impl {

const NodeVector& MeshDependents::of(const Node& node) {
    if (!m_gathered) gather();
    const auto* found = m_meshesOf.find(node);
    // The reference lasts until the next gather clears the index; an unlisted node gets the shared
    // empty vector.
    return found ? found->value : m_none;
}

void MeshDependents::gather() {
    m_meshesOf.clear();
    for (const Node& mesh : m_copy.nodes("mesh", false)) {
        const bool displaced = inputOf(mesh, "displacement").connected();
        const bool grassed = !nodeIn(mesh, "grass").isNull();
        if (!displaced && !grassed) continue;
        for (const Node& dependency : mesh.dependencies(false, false))
            m_meshesOf[dependency].push_back(mesh);
    }
    m_gathered = true;
}

}  // namespace qm::vessa_sdk::impl
