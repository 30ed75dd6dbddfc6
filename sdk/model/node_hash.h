#pragma once

#include <memory>

#include "corelib/string_vector.h"

namespace qm::vessa_sdk::impl {

class HashWalk;

// Keeps one hash computation open on this thread for its life: node, input and output hashes
// asked meanwhile under the same exclusions share the hashes it has made, so hashing every node
// of a scene in turn costs what the scene holds once (node_hash.cpp).
class HashScope {
public:
    explicit HashScope(const StringVector& excludedTypes);
    ~HashScope();
    HashScope(const HashScope&) = delete;
    HashScope& operator=(const HashScope&) = delete;

private:
    std::unique_ptr<HashWalk> m_walk;
    HashWalk* m_outer;
};

}  // namespace qm::vessa_sdk::impl
