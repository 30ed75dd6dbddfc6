/*
 * Answers by name whether a definition has an input, and repeats inputs made earlier by cloning a
 * kept copy. has() builds the index of names, which cloneInto() and madeBy() then extend without
 * looking at the definition, so has() must have been asked about that same definition first.
 */
#include "sdk/defs/vnf_declared_inputs.h"

#include "sdk/model/input.h"
#include "sdk/model/node.h"

namespace qm::vessa_sdk::impl {

// FNV-1a over the folded bytes.
uint64 VnfDeclaredInputs::FoldedHash::operator()(const String& name) const {
    uint64 hash = 14695981039346656037ull;
    const char* text = name.buf();
    for (uint64 i = 0; i < name.len(); ++i)
        hash = (hash ^ uint8(String::toLower(text[i]))) * 1099511628211ull;
    return hash;
}

VnfDeclaredInputs::~VnfDeclaredInputs() {
    m_made.forEach([](const auto& entry) { entry.value->decRef(); });
}

bool VnfDeclaredInputs::has(const Node* definition, const String& name) {
    // Rebuilt for another definition, or when inputs came by another way than this index's.
    if (definition != m_indexed || definition->inputCount() != m_indexedCount) {
        m_indexed = definition;
        m_names.clear();
        m_names.reserve(definition->inputCount());
        // Set to zero because index() counts each input again, which brings it back level with
        // inputCount().
        m_indexedCount = 0;
        for (uint64 i = 0; i < definition->inputCount(); ++i)
            index(definition->inputByIndex(i)->name());
    }
    return m_names.count(name) != 0;
}

bool VnfDeclaredInputs::cloneInto(Node* definition, const VnfJson& declaration) {
    const auto* kept = m_made.find(&declaration);
    if (!kept) return false;
    definition->appendInput(Input::clone(*kept->value, definition, nullptr));
    index(kept->value->name());
    return true;
}

void VnfDeclaredInputs::madeBy(const VnfJson& declaration, const Input& made, bool keep) {
    index(made.name());
    if (keep && !m_made.find(&declaration))
        m_made.set(&declaration, Input::clone(made, made.ownerNode(), nullptr));
}

void VnfDeclaredInputs::index(const String& name) {
    // The set ignores a name it already holds, but the count still rises: it is compared with the
    // number of inputs, not of names.
    m_names.insert(name);
    ++m_indexedCount;
}

}  // namespace qm::vessa_sdk::impl
