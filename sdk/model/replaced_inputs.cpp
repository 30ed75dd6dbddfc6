/*
 * Moves one word from empty to a tagged pointer to a list of records as copies arrive, and on
 * destruction reads the same tag to tell which form to undo. No count is raised here: the
 * destructor's decRef balances the reference each caller handed over.
 */
#include "sdk/model/replaced_inputs.h"

#include "sdk/model/input.h"
#include "sdk/values/block_pool.h"

namespace qm::vessa_sdk::impl {

// Two kept copies (the second null while the record is the newest and half full) and the older
// records.
struct ReplacedInputs::Record {
    Input* entries[2];
    Record* next;

    static void* operator new(std::size_t size) { return poolOf<Record>().allocate(size); }
    static void operator delete(void* block, std::size_t size) {
        poolOf<Record>().release(block, size);
    }
};

ReplacedInputs::~ReplacedInputs() {
    if (m_word & kSingle) {
        reinterpret_cast<Input*>(m_word & ~kSingle)->decRef();
        return;
    }
    // An empty holder has a zero word, which becomes a null record and skips the loop.
    auto* record = reinterpret_cast<Record*>(m_word);
    while (record) {
        Record* next = record->next;
        for (Input* entry : record->entries)
            if (entry) entry->decRef();
        delete record;
        record = next;
    }
}

void ReplacedInputs::keep(Input* entry) {
    if (m_word == 0) {
        m_word = reinterpret_cast<std::uintptr_t>(entry) | kSingle;
        return;
    }
    if (m_word & kSingle) {
        m_word = reinterpret_cast<std::uintptr_t>(
            new Record{{reinterpret_cast<Input*>(m_word & ~kSingle), entry}, nullptr});
        return;
    }
    auto* newest = reinterpret_cast<Record*>(m_word);
    if (!newest->entries[1]) {
        newest->entries[1] = entry;
        return;
    }
    // Records are added in front, so only the newest can have a free slot: five copies a to e end
    // as {e, null}, {c, d}, {a, b}.
    m_word = reinterpret_cast<std::uintptr_t>(new Record{{entry, nullptr}, newest});
}

}  // namespace qm::vessa_sdk::impl
