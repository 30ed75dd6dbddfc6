#include "sdk/files/definition_counts.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sdk/api/interfaces/i_scene.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"

namespace qm::vessa_sdk::impl {

namespace {

// The input of `candidate`'s subtree at the place `chain[level..]` names, matched level by level
// and ignoring case, depth first: where the path lookup of the definition would stop, without
// making a path for every input it passes.
const Input* matchingAt(const std::vector<const Input*>& chain, uint64 level, Input* candidate) {
    if (candidate->nameText().compareNoCase(chain[level]->nameText()) != 0) return nullptr;
    if (level + 1 == chain.size()) return candidate;
    if (!candidate->isArray(AttrType_Null) && !candidate->isObject()) return nullptr;
    for (uint64 i = 0; i < candidate->inputCount(); ++i) {
        auto* child = static_cast<Input*>(candidate->input(i));
        if (const Input* found = matchingAt(chain, level + 1, child)) return found;
    }
    return nullptr;
}

// The definition's input at the place of `input` in its node. A path whose first name is the
// definition's own reads, to the path lookup, as naming the node: that rare case keeps it.
const interfaces::IInput* definitionTwin(const Node& definition, const Input& input) {
    std::vector<const Input*> chain;
    for (const Input* level = &input; level; level = level->parentInput()) chain.push_back(level);
    std::reverse(chain.begin(), chain.end());
    if (chain.front()->nameText().compareNoCase(definition.name()) == 0) {
        // The path below the node: a shared input, which belongs to no node, has an empty node
        // name before its first ".".
        return definition.findInput(input.path().fromFirst('.'));
    }
    for (uint64 i = 0; i < definition.inputCount(); ++i)
        if (const Input* found = matchingAt(chain, 0, definition.inputByIndex(i))) return found;
    return nullptr;
}

}  // namespace

const Node* typeDefinition(const Node& node) {
    interfaces::IScene* scene = node.scene(false);
    auto* definition = scene ? static_cast<Node*>(scene->findDef(node.type())) : nullptr;
    return definition == &node ? nullptr : definition;
}

uint64 definitionElementCount(const Node* definition, const Input& array) {
    if (!definition) return 0;
    const interfaces::IInput* twin = definitionTwin(*definition, array);
    return twin ? static_cast<const Input*>(twin)->inputCount() : 0;
}

uint64 definitionElementCount(const interfaces::IInput* anyArray) {
    const auto* array = static_cast<const Input*>(anyArray);
    const Node* node = array->ownerNode();
    return node ? definitionElementCount(typeDefinition(*node), *array) : 0;
}

uint64 DefinitionCounts::of(const Node* definition, const Input& array) {
    if (!definition) return 0;
    return array.parentInput() ? nested(definition, array) : topLevel(definition, array);
}

uint64 DefinitionCounts::topLevel(const Node* definition, const Input& array) {
    const std::string_view name = array.nameText().bytes();
    const uint64 mixed = reinterpret_cast<std::uintptr_t>(definition) / alignof(Node) +
                         name.size() * 31 + (name.empty() ? 0 : uint8(name.back()));
    TopLevel& slot = m_topLevel[mixed % kTopLevelSlots];
    if (slot.definition != definition || slot.name != name) {
        slot.definition = definition;
        slot.name.assign(name);
        // Named as the definition itself, its path reads as the node's, whose name decides.
        slot.asked = array.nameText().compareNoCase(definition->nameText()) == 0;
        slot.count = slot.asked ? 0 : definitionElementCount(definition, array);
    }
    return slot.asked ? definitionElementCount(definition, array) : slot.count;
}

uint64 DefinitionCounts::nested(const Node* definition, const Input& array) {
    m_key.assign(reinterpret_cast<const char*>(&definition), sizeof definition);
    const Input* top = &array;
    for (const Input* level = &array; level; level = level->parentInput()) {
        const InputName& name = level->nameText();
        const uint64 length = name.len();
        m_key.append(reinterpret_cast<const char*>(&length), sizeof length);
        m_key.append(name.buf(), length);
        top = level;
    }
    if (top->nameText().compareNoCase(definition->name()) == 0)
        return definitionElementCount(definition, array);
    if (const auto kept = m_counts.find(m_key); kept != m_counts.end()) return kept->second;
    const uint64 count = definitionElementCount(definition, array);
    // Bounded, so that a scene of many distinct nested arrays costs no more than a few.
    constexpr size_t kMaxEntries = 4096;
    if (m_counts.size() >= kMaxEntries) m_counts.clear();
    m_counts.emplace(m_key, count);
    return count;
}

}  // namespace qm::vessa_sdk::impl
