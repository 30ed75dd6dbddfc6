// Small look-ups shared by change tracking, classification and the merge. Inputs are looked up
// quietly: a node type that lacks an input the rules name simply does not match.
#pragma once

#include <initializer_list>

#include "corelib/string.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa_sdk::impl {

inline bool isOneOf(const String& name, std::initializer_list<const char*> names) {
    for (const char* candidate : names)
        if (name == candidate) return true;
    return false;
}

// Whether `node` is `other`, which must be a node: a missing node matches nothing.
inline bool is(const Node& node, const Node& other) {
    return other && node == other;
}

// The node's top-level input of that name; null when it has none.
inline Input inputOf(const Node& node, const char* name) {
    return node && node.hasInput(name) ? node.input(name) : Input();
}

// The node that input refers to; null when absent.
inline Node nodeIn(const Node& owner, const char* name) {
    const Input input = inputOf(owner, name);
    return input ? input.asNode(false) : Node();
}

}  // namespace qm::vessa_sdk::impl
