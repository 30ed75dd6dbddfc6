#pragma once

#include <atomic>

#include "corelib/hash_map.h"
#include "corelib/string.h"

namespace qm::vessa_sdk::impl {

// The names that nodes asked for under a clone or a read were given instead, written and read
// under the scene's node lock. Whether it holds any is also readable without the lock: most
// reads repair no name, and their lookups then need neither the lock nor the record.
class RenameRecord {
public:
    void set(const String& asked, const String& given) {
        m_given.set(asked, given);
        m_empty.store(false, std::memory_order_release);
        m_changes.fetch_add(1);
    }
    void clear() {
        m_given.clear();
        m_empty.store(true, std::memory_order_release);
        m_changes.fetch_add(1);
    }
    // The name given for `asked`, else null.
    const String* find(const String& asked) const {
        const auto* entry = m_given.find(asked);
        return entry ? &entry->value : nullptr;
    }
    // False once a name went in and until the record is cleared, on any thread. A lookup that
    // still sees it empty while a rename goes in answers as if it ran just before.
    bool empty() const { return m_empty.load(std::memory_order_acquire); }
    // Grows with every set and clear, so that a reader can tell the record stayed as it was.
    uint64 changes() const { return m_changes.load(); }

private:
    ds::HashMap<String, String> m_given;
    std::atomic<bool> m_empty{true};
    std::atomic<uint64> m_changes{0};
};

}  // namespace qm::vessa_sdk::impl
