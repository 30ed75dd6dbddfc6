#pragma once

#include "corelib/hash_map.h"
#include "corelib/string.h"
#include "corelib/string_impl.h"

namespace qm::vessa_sdk::impl {

class Node;

// A scene's node definitions by type, with the entry last found at hand: a scene makes or reads
// its nodes mostly many of one type in a row, and every node made asks for its definition. Used
// under the scene's definition lock, like the map it wraps.
class DefinitionTable {
public:
    DefinitionTable() = default;
    DefinitionTable(const DefinitionTable&) = delete;
    DefinitionTable& operator=(const DefinitionTable&) = delete;

    // The definition under exactly `type`, else null. Equal bytes are the same key whatever the
    // map's key rule.
    Node* find(const String& type) const {
        if (m_last && qm::impl::bytesOf(m_lastType) == qm::impl::bytesOf(type)) return m_last;
        const auto* entry = m_byType.find(type);
        if (!entry) return nullptr;
        m_lastType = type;
        m_last = entry->value;
        return m_last;
    }
    void set(const String& type, Node* definition) {
        forget();
        m_byType.set(type, definition);
    }
    void clear() {
        forget();
        m_byType = ds::HashMap<String, Node*>();
    }
    template <class Visit>
    void forEach(Visit&& visit) const {
        m_byType.forEach(visit);
    }

private:
    void forget() {
        m_last = nullptr;
        m_lastType = String();
    }

    ds::HashMap<String, Node*> m_byType;
    mutable String m_lastType;
    mutable Node* m_last = nullptr;  // the entry of m_lastType
};

}  // namespace qm::vessa_sdk::impl
