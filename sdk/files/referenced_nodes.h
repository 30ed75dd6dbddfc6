#pragma once

#include <array>

#include "corelib/ds_vector.h"
#include "corelib/types.h"

// The nodes that the node references of a read name, found once for the cycle check of them all
// and kept for their setting while the scene's names stay as they were: a handler told of an
// earlier set may remove a node or make another under a name, and each name is then looked up
// again. A read of a large scene sets two references per instance, and the second lookup of each
// cost as much as the first. Most references of such a scene name one of a few shared nodes (the
// meshes its instances place): a name found before is answered from a small cache, whose slot
// the name's length and last byte choose, without hashing it and probing the scene's names.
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
    // A name found before, kept where the reader keeps the references' names.
    struct Recent {
        const char* name = nullptr;
        uint64 length = 0;
        Node* node = nullptr;
    };
    static constexpr unsigned kRecentBits = 6;

    // The node the scene's names give `name` (of `length` bytes) now.
    Node* lookUp(const char* name, uint64 length);

    Scene& m_scene;
    // The scene's naming version before the first lookup.
    uint64 m_version;
    ds::Vector<Node*> m_found;
    std::array<Recent, uint64{1} << kRecentBits> m_recent{};
};

}  // namespace qm::vessa_sdk::impl
