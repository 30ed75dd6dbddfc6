#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::vessa_sdk::impl {

class Node;

// The scene's nodes by name, read without a lock. A lookup reads the table under a version that
// every change makes odd while it runs: a lookup that saw no change finish or start meanwhile
// has its answer, any other asks again under the writers' lock. What a change unlinks (the text
// of a removed name, the slot array a growing table replaced) may still be read by a lookup that
// began before it, so it is freed only once every lookup that could have seen it has ended:
// lookups count themselves under one of two phases, and a writer that unlinked something moves
// the phase on and frees what went before once the former phase's count is seen at zero (see
// reclaim()). A large replaced array gives its pages back at once: a lookup still reading it
// meets empty slots, and its answer is thrown away with the version. A name's slot keeps its hash
// and text beside the node, so a probe compares hash and length before any characters.
class NameTable {
public:
    NameTable();
    ~NameTable();
    NameTable(const NameTable&) = delete;
    NameTable& operator=(const NameTable&) = delete;

    // The node under exactly `name`, else null.
    Node* find(const String& name) const;
    // The node under exactly these bytes (hashed as a String of them is), else null: a reader
    // looks its names up without making a String of each.
    Node* findByBytes(std::string_view name) const;
    // What findByBytes answers for each of `count` names, into `found`: for a reader that
    // resolves a file's references at its end. The probes of a group of names count as one
    // lookup, and each slot is asked of memory a few names before its probe, so that the misses
    // of a large table overlap instead of following one another.
    void findAllByBytes(const std::string_view* names, uint64 count, Node** found) const;
    // Enters `node` under `name`, replacing the node entered under it before; null is refused.
    void set(const String& name, Node* node);
    // Removes the name's entry when accept(node) agrees; true when one went.
    template <class Accept>
    bool eraseIf(const String& name, Accept accept) {
        std::lock_guard lock(m_writeLock);
        const uint64 slot = slotOf(name);
        if (slot == kNone || !accept(static_cast<Node*>(nodeAt(slot)))) return false;
        eraseSlot(slot);
        return true;
    }
    // Every entry removed.
    void clear();
    // Every entry removed and its key let go at once, for an owner that is going away: no lookup
    // may run meanwhile or later.
    void clearForGood();
    uint64 size() const;
    // Texts of removed names and replaced arrays not yet freed, for tests.
    uint64 retiredCount() const;
    // Moves with every change: equal at two reads when no change ran between them.
    uint64 version() const { return m_version.load(std::memory_order_acquire); }

private:
    struct Slot {
        std::atomic<uint64> hash{0};
        // The key's immutable text record, read as one pointer so that its length and
        // characters always belong together; an occupied slot holds one reference to it, which
        // moves with the entry.
        std::atomic<IRefCounted*> key{nullptr};
        std::atomic<Node*> node{nullptr};
    };
    struct Table;
    // What changes unlinked, held until no lookup can read it.
    struct Retired {
        std::vector<IRefCounted*> keys;
        std::vector<std::unique_ptr<Table>> tables;

        bool empty() const { return keys.empty() && tables.empty(); }
        uint64 count() const { return keys.size() + tables.size(); }
        void free();
    };
    static constexpr uint64 kNone = ~uint64(0);

    // The lookup of both finds, without the lock unless a change met it.
    Node* findHashed(uint64 hash, std::string_view name) const;
    // One group of findAllByBytes (name_table.cpp says how many names).
    void findGroupByBytes(const std::string_view* names, uint64 count, Node** found) const;
    // The probe shared by lookups with and without the lock.
    Node* probe(uint64 hash, std::string_view name) const;
    // Under the writers' lock: the slot holding `name`, else kNone.
    uint64 slotOf(const String& name) const;
    Node* nodeAt(uint64 slot) const;
    void eraseSlot(uint64 slot);
    // Under the writers' lock: empties every slot, handing each entry's key to `letGo`.
    template <class LetGo>
    void emptySlots(LetGo letGo);
    static void storeSlot(Slot& slot, uint64 hash, IRefCounted* key, Node* node);
    void grow();
    // A change runs between these two; the version is odd meanwhile. The end frees what earlier
    // changes unlinked once no lookup can read it.
    void beginChange();
    void endChange();
    void reclaim();
    // A lock-free lookup runs between these two; enterLookup gives the phase it counted under.
    unsigned enterLookup() const;
    void leaveLookup(unsigned phase) const;

    std::atomic<uint64> m_version{0};
    std::atomic<Table*> m_table{nullptr};
    // Writers and lookups that met a change take this.
    mutable std::mutex m_writeLock;
    uint64 m_count = 0;
    // The lock-free lookups running, by the phase they began in; the phase changes under the
    // writers' lock only.
    mutable std::atomic<uint64> m_lookups[2] = {0, 0};
    std::atomic<unsigned> m_phase{0};
    // Unlinked since the phase last moved, and unlinked before that: the latter waits for the
    // former phase's lookups to end.
    Retired m_unlinked;
    Retired m_waiting;
};

}  // namespace qm::vessa_sdk::impl
