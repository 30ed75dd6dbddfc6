#pragma once

#include <string>
#include <unordered_map>

#include "corelib/types.h"
#include "sdk/api/interfaces/forward_types.h"

// How many elements a new node of a type starts with in one of its arrays. A reader makes those
// by itself, so both writers write an array's last element, whatever it holds, only when the
// array is longer: that way it keeps its length.
namespace qm::vessa_sdk::impl {

class Input;
class Node;

// The definition of `node`'s type in its scene; null when there is none or `node` is one.
// Writers look it up once per node, not once per array.
const Node* typeDefinition(const Node& node);

// The elements a new node of `definition`'s type starts with at the array's path. `definition`
// is the typeDefinition of the node whose walk reached the array: an input shared with the nodes
// made from one source belongs to none of them. 0 for a null definition.
uint64 definitionElementCount(const Node* definition, const Input& array);
// The same for an array attached to its node.
uint64 definitionElementCount(const interfaces::IInput* array);

// definitionElementCount, kept for one write by definition and the names of the array's levels:
// the nodes of a type ask for the same few, and each answer matches the definition's inputs level
// by level. A path that starts with the definition's own name is looked up on its own, as
// definitionElementCount does.
class DefinitionCounts {
public:
    uint64 of(const Node* definition, const Input& array);

private:
    std::unordered_map<std::string, uint64> m_counts;
    std::string m_key;
};

}  // namespace qm::vessa_sdk::impl
