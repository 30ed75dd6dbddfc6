#pragma once

#include <atomic>
#include <cstring>
#include <string_view>

#include "corelib/ds_vector.h"
#include "corelib/log.h"
#include "corelib/string.h"
#include "corelib/string_impl.h"
#include "corelib/types.h"
#include "sdk/api/attr_type.h"
#include "sdk/model/input_list.h"

// The lookups a node makes in its two ordered lists, of inputs and of outputs: names compare
// ignoring case and the first match in list order wins. `kind` ("Input", "Output") and the
// node's type and name fill the messages of the logged lookups. `List` is the node's InputList
// or its ds::Vector of outputs.
namespace qm::vessa_sdk::impl::node_lists {

// The entry at `index`, loaded with acquire: a node makes a shared input its own in place while
// other threads read its list (Node::ownInput publishes it with release).
template <class Entry>
Entry* entryAt(const ds::Vector<Entry*>& list, uint64 index) {
    return std::atomic_ref<Entry*>(const_cast<Entry*&>(list[index]))
        .load(std::memory_order_acquire);
}

inline Input* entryAt(const InputList& list, uint64 index) {
    return list.at(index);
}

template <class List>
auto firstNamed(const List& list, const String& name) -> decltype(entryAt(list, 0)) {
    // Names that differ in length never match: case folding is byte for byte. The bytes are read
    // straight from the records, and the first ones compared here: a lookup passes every entry
    // before its own, and most of those differ in length or at once.
    const std::string_view wanted = qm::impl::bytesOf(name);
    const char first = wanted.empty() ? '\0' : String::toLower(wanted[0]);
    for (uint64 i = 0; i < list.size(); ++i) {
        auto* entry = entryAt(list, i);
        const std::string_view candidate = entry->nameBytes();
        if (candidate.size() != wanted.size()) continue;
        if (!wanted.empty() && String::toLower(candidate[0]) != first) continue;
        // Most lookups spell the name as it was made: equal bytes need no folding loop.
        if (wanted.empty() || std::memcmp(candidate.data(), wanted.data(), wanted.size()) == 0)
            return entry;
        if (qm::impl::compareBytes(candidate.data(), candidate.size(), wanted.data(), wanted.size(),
                                   true) == 0)
            return entry;
    }
    return nullptr;
}

// Whether an entry of that name exists and, unless `type` is Null, has that kind.
template <class List>
bool hasNamed(const List& list, const String& name, AttrType type) {
    const auto* entry = firstNamed(list, name);
    return entry && (type == AttrType_Null || type == entry->type());
}

template <class List>
bool hasAt(const List& list, uint64 index, AttrType type) {
    return index < list.size() && (type == AttrType_Null || type == entryAt(list, index)->type());
}

template <class List>
auto namedOrLogged(const List& list, const String& name, const char* kind, const String& nodeType,
                   const String& nodeName) -> decltype(entryAt(list, 0)) {
    if (auto* entry = firstNamed(list, name)) return entry;
    logError("%s '%s' not found in '%s' node '%s'.", kind, name.buf(), nodeType.buf(),
             nodeName.buf());
    return nullptr;
}

template <class List>
auto atOrLogged(const List& list, uint64 index, const char* kind, const String& nodeType,
                const String& nodeName) -> decltype(entryAt(list, 0)) {
    if (index < list.size()) return entryAt(list, index);
    logError("%s index %llu out of range (%llu) for '%s' node '%s'.", kind,
             static_cast<unsigned long long>(index), static_cast<unsigned long long>(list.size()),
             nodeType.buf(), nodeName.buf());
    return nullptr;
}

}  // namespace qm::vessa_sdk::impl::node_lists
