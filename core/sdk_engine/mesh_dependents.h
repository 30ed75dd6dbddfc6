#pragma once

#include "corelib/hash_map.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk::impl {

// The render copy's displaced or grassed meshes by the nodes they depend on, asked record after
// record by one merge. The meshes' dependencies are gathered once into an index, and again only
// after a record that may have changed them, so a merge walks the meshes once, not once for each
// record of a node that any of them might depend on.
class MeshDependents {
public:
    explicit MeshDependents(Scene copy) : m_copy(copy) {}

    // The displaced or grassed meshes whose dependencies hold `node`.
    const NodeVector& of(const Node& node);
    // A record changed a connection or a node reference: the next question gathers again.
    void forget() { m_gathered = false; }

private:
    void gather();

    Scene m_copy;
    bool m_gathered = false;
    ds::HashMap<Node, NodeVector> m_meshesOf;
    NodeVector m_none;
};

}  // namespace qm::vessa_sdk::impl
