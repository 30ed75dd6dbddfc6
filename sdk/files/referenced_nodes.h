#pragma once

#include "corelib/ds_vector.h"
#include "corelib/types.h"

// The nodes that the node references of a read name, found once for the cycle check of them all
// and kept for their setting while the scene's names stay as they were: a handler told of an
// earlier set may remove a node or make another under a name, and each name is then looked up
// again. A read of a large scene sets two references per instance, and the second lookup of each
// cost as much as the first.
namespace qm::vessa_sdk::impl {

class Node;
class Scene;

class ReferencedNodes {
public:
    // Room for `count` references.
    ReferencedNodes(Scene& scene, uint64 count);

    // The node `name` finds now (null for an empty name and for none), for the next reference in
    // the order they will be set.
    Node* find(const char* name);
    // The node the name of reference `index` (counted from 0 in the order of find) finds now:
    // the one found then while the scene's names stayed, else a new lookup.
    Node* findAgain(uint64 index, const char* name);

private:
    Scene& m_scene;
    // The scene's naming version before the first lookup.
    uint64 m_version;
    ds::Vector<Node*> m_found;
};

}  // namespace qm::vessa_sdk::impl
