#pragma once

#include <algorithm>
#include <array>

#include "corelib/ds_vector.h"
#include "corelib/prefetch.h"
#include "corelib/types.h"

// The nodes that the node references of a read name, found once for the cycle check of them all
// and kept for their setting while the scene's names stay as they were: a handler told of an
// earlier set may remove a node or make another under a name, and each name is then looked up
// again. A read of a large scene sets two references per instance, and the second lookup of each
// cost as much as the first. Most references of such a scene name one of a few shared nodes (the
// meshes its instances place): a name found before is answered from a small cache, whose slot
// the name's length and last byte choose, without hashing it and probing the scene's names.
// The others are looked up a group at a time, so that their probes overlap: a large file's
// references name nodes all over the scene's table of names.
namespace qm::vessa_sdk::impl {

class Node;
class Scene;

// How many references ahead of the one in hand a reader asks memory for the input and node it
// will reach: the inputs and nodes of a large file lie all over their pools, a miss or more each,
// and the misses of a few references then overlap.
constexpr uint64 kReferencesAhead = 8;

class ReferencedNodes {
public:
    // Room for `count` references.
    ReferencedNodes(Scene& scene, uint64 count);

    // The node `name` finds now (null for an empty name and for none), for the next reference in
    // the order they will be set.
    Node* find(const char* name);
    // find of the names of the next references, one for each entry from `begin` to `end`, whose
    // name nameOf(entry) gives; found(i) answers them.
    template <class Iterator, class NameOf>
    void findAll(Iterator begin, Iterator end, NameOf nameOf) {
        std::array<const char*, kGroup> group;
        while (begin != end) {
            uint64 size = 0;
            for (; size < kGroup && begin != end; ++begin) group[size++] = nameOf(*begin);
            findGroup(group.data(), size);
        }
    }
    // What find answered for reference `index`.
    Node* found(uint64 index) const { return m_found[index]; }
    // The node the name of reference `index` (counted from 0 in the order of find) finds now:
    // the one found then while the scene's names stayed, else a new lookup.
    Node* findAgain(uint64 index, const char* name);

private:
    static constexpr uint64 kGroup = 256;
    static constexpr uint64 kNone = ~uint64{0};
    // A name found before, kept where the reader keeps the references' names; while the group
    // that first asked for it is looked up, the place of its lookup there instead of its node.
    struct Recent {
        const char* name = nullptr;
        uint64 length = 0;
        Node* node = nullptr;
        uint64 lookup = kNone;
    };
    static constexpr unsigned kRecentBits = 6;

    // find of each of `count` names, at most kGroup.
    void findGroup(const char* const* names, uint64 count);
    // The cache's slot for `name` (of `length` bytes, at least one).
    Recent& recentSlot(const char* name, uint64 length);

    Scene& m_scene;
    // The scene's naming version before the first lookup.
    uint64 m_version;
    ds::Vector<Node*> m_found;
    std::array<Recent, uint64{1} << kRecentBits> m_recent{};
};

}  // namespace qm::vessa_sdk::impl
