#pragma once

#include <array>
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
    // Whether `array`, of `count` elements, is longer than a new node's: an empty one never is,
    // and needs no answer.
    bool extends(const Node* definition, const Input& array, uint64 count) {
        return count > 0 && count > of(definition, array);
    }

private:
    // An array at the top of its node: the answer depends on the definition and the array's name
    // alone, and a node's few such arrays are asked for node after node.
    struct TopLevel {
        const Node* definition = nullptr;
        std::string name;
        uint64 count = 0;
        bool asked = false;  // never kept: asked anew each time
    };
    static constexpr uint64 kTopLevelSlots = 64;

    uint64 topLevel(const Node* definition, const Input& array);
    uint64 nested(const Node* definition, const Input& array);

    std::array<TopLevel, kTopLevelSlots> m_topLevel;
    std::unordered_map<std::string, uint64> m_counts;
    std::string m_key;
};

}  // namespace qm::vessa_sdk::impl
