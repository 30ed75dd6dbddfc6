#pragma once

#include "corelib/ds_vector.h"
#include "corelib/types.h"

namespace qm::vessa_sdk::impl {

class Input;
class Node;

// Node references set one after another once every node they name exists, as a scene file's
// reader sets them. Whether they close a cycle is asked once for all of them, in one walk that
// visits each node at most once, instead of a search per reference. While a batch free of cycles
// is set on this thread, the cycle test of each of its references answers at once. A batch that
// would close a cycle leaves every reference to its own search, so the reference that closes it
// is refused as it always was, with the same message.
class ReferenceBatch {
public:
    ReferenceBatch() = default;
    ReferenceBatch(const ReferenceBatch&) = delete;
    ReferenceBatch& operator=(const ReferenceBatch&) = delete;
    ~ReferenceBatch();

    // Room for `count` references, for a caller that knows how many it may add.
    void reserve(uint64 count) { m_links.reserve(count); }
    // A reference to be set: `input` will hold `target`. Added in the order they will be set.
    void add(Input* input, Node* target);
    // Checks the references added together with the links the nodes hold now; when they close no
    // cycle, the batch answers for them on this thread until it goes (node_dependencies.cpp).
    void check();
    // The reference about to be set, through the usual setter. One other than the next added, or
    // a cycle test of any other link meanwhile, ends the batch's answers: every later test
    // searches again, since the links may no longer be the ones checked.
    void setting(Input* input, Node* target);

    // For the cycle test: whether the batch standing on this thread vouches that `owner` may
    // hold `target`. Any other question withdraws the batch.
    static bool vouches(Node* target, Node* owner);

private:
    struct Link {
        Node* owner = nullptr;
        Node* target = nullptr;
    };

    // Whether the links held now, with the batch's, are free of cycles through the batch's
    // links: a depth-first walk against the links, from the batch's targets, that meets a node
    // still on its path has found one.
    bool acyclic() const;
    void withdraw();

    ds::Vector<Link> m_links;
    uint64 m_next = 0;
    Link m_armed;
};

}  // namespace qm::vessa_sdk::impl
