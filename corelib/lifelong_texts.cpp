#include "corelib/lifelong_texts.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "corelib/string_impl.h"

namespace qm::impl {

namespace {

// Names are short; a longer text is made as before without a probe.
constexpr uint64 kLongest = 31;
// Twice the entries the built-in definitions make (about 2,600), at most half of them filled, so
// that a probe ends at an empty slot after a step or two.
constexpr uint64 kSlots = 8192;
constexpr uint64 kMostEntries = kSlots / 2;

// A slot is one word, written once: the record's address in the low 48 bits and 16 bits of its
// bytes' mix above, so that a probe passes unequal texts without reading their records.
constexpr uint64 kAddressBits = (uint64(1) << 48) - 1;
constinit std::atomic<uint64> g_slots[kSlots] = {};
constinit uint64 g_entries = 0;
constinit std::mutex g_entering;

uint64 word(const char* bytes) {
    uint64 w;
    std::memcpy(&w, bytes, 8);
    return w;
}

uint64 halfWord(const char* bytes) {
    uint32 w;
    std::memcpy(&w, bytes, 4);
    return w;
}

// A cheap mix of the first and last bytes and the length, reading none past the text; it only
// spreads the probes, the bytes decide.
inline uint64 mix(const char* bytes, uint64 length) {
    uint64 head, tail;
    if (length >= 8) {
        head = word(bytes);
        tail = word(bytes + length - 8) ^ (length > 16 ? word(bytes + 8) : 0);
    } else if (length >= 4) {
        head = halfWord(bytes);
        tail = halfWord(bytes + length - 4);
    } else {
        head = uint8(bytes[0]) | uint64(uint8(bytes[length / 2])) << 8 |
               uint64(uint8(bytes[length - 1])) << 16;
        tail = 0;
    }
    uint64 h = (head ^ (tail * 0x9e3779b97f4a7c15ull) ^ length) * 0xff51afd7ed558ccdull;
    return h ^ (h >> 32);
}

uint64 tagOf(uint64 h) {
    return h >> 48;
}

String* recordIn(uint64 slot) {
    return reinterpret_cast<String*>(slot & kAddressBits);
}

// Whether the record holds exactly these bytes, compared a word at a time: only `length` bytes
// of `bytes` may be read.
bool holds(const String& record, const char* bytes, uint64 length) {
    if (record.length() != length) return false;
    const char* mine = record.characters();
    if (length >= 8) {
        for (uint64 i = 0; i + 8 < length; i += 8)
            if (word(mine + i) != word(bytes + i)) return false;
        return word(mine + length - 8) == word(bytes + length - 8);
    }
    if (length >= 4)
        return halfWord(mine) == halfWord(bytes) &&
               halfWord(mine + length - 4) == halfWord(bytes + length - 4);
    for (uint64 i = 0; i < length; ++i)
        if (mine[i] != bytes[i]) return false;
    return true;
}

// Where a probe for some bytes ends: their slot, or the empty one where they would go.
struct Probed {
    uint64 index;
    uint64 slot;  // 0 when empty
};

inline Probed probe(const char* bytes, uint64 length, uint64 h, std::memory_order order) {
    for (uint64 i = h & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
        const uint64 slot = g_slots[i].load(order);
        if (slot == 0 || (tagOf(slot) == tagOf(h) && holds(*recordIn(slot), bytes, length)))
            return {i, slot};
    }
}

}  // namespace

void enterLifelongText(String* record) {
    const uint64 length = record->length();
    const auto address = reinterpret_cast<std::uintptr_t>(record);
    // An address above 48 bits (a five-level page table's upper half) has no room for the tag.
    if (length == 0 || length > kLongest || (address & ~kAddressBits) != 0) return;
    const uint64 h = mix(record->characters(), length);
    std::lock_guard lock(g_entering);
    if (g_entries == kMostEntries) return;
    const Probed found = probe(record->characters(), length, h, std::memory_order_relaxed);
    if (found.slot != 0) return;
    // Released: a lookup that reads the slot sees the record's bytes and its lifelong mark.
    g_slots[found.index].store(tagOf(h) << 48 | address, std::memory_order_release);
    ++g_entries;
}

String* findLifelongText(const char* bytes, uint64 length) {
    if (length == 0 || length > kLongest) return nullptr;
    const uint64 h = mix(bytes, length);
    const uint64 slot = probe(bytes, length, h, std::memory_order_acquire).slot;
    return slot ? recordIn(slot) : nullptr;
}

}  // namespace qm::impl
