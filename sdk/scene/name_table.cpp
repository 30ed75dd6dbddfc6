#include "sdk/scene/name_table.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "corelib/hash.h"
#include "corelib/prefetch.h"
#include "corelib/string_impl.h"
#include "sdk/values/page_memory.h"

namespace qm::vessa_sdk::impl {

namespace {

// Pages for a large array, which the kernel may back with huge pages: its slots are probed at
// random, one miss of the address cache each on small pages, and every page of it is touched.
PageBlock* hugePages(uint64 bytes) {
    auto* pages = new PageBlock(bytes);
    madvise(pages->data(), bytes, MADV_HUGEPAGE);  // only a hint
    return pages;
}

}  // namespace

// Open addressing over a power-of-two array, at most half full; a name's home slot is the top
// bits of its hash times a large odd number, so hashes that differ only high up still spread.
// Arrays of this size and more come straight from pages, so that retiring one gives its memory
// back; the smaller ones of a table add up to less than this.
struct NameTable::Table {
    static constexpr uint64 kPagedBytes = uint64(64) << 10;

    explicit Table(unsigned bits)
        : shift(64 - bits),
          size(uint64(1) << bits),
          pages(size * sizeof(Slot) >= kPagedBytes ? hugePages(size * sizeof(Slot)) : nullptr),
          slots(pages ? new (pages->data()) Slot[size] : new Slot[size]) {}
    ~Table() {
        if (!pages) delete[] slots;
    }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    uint64 home(uint64 hash) const { return (hash * 0x9e3779b97f4a7c15ull) >> shift; }
    uint64 next(uint64 i) const { return (i + 1) & (size - 1); }
    // Once replaced: a paged array's memory goes back, and its slots read as empty from then on.
    void retire() {
        if (pages) pages->drop();
    }

    const unsigned shift;
    const uint64 size;
    const std::unique_ptr<PageBlock> pages;  // null for a small array
    Slot* const slots;
};

namespace {

constexpr unsigned kFirstBits = 6;
// findAllByBytes: the names of one lookup, and how many names ahead of its probe a slot is asked
// for (about as many misses as a core keeps in flight).
constexpr uint64 kGroup = 256;
constexpr uint64 kAhead = 8;

// Every field is published with a release store and read with an acquire load, which cost
// nothing more than plain moves here and order the characters of a name before its slot.
constexpr auto kRead = std::memory_order_acquire;
constexpr auto kWrite = std::memory_order_release;

// String::hash gives the empty text 0 and hashes every other exactly as qm::hash does.
uint64 hashOfBytes(std::string_view name) {
    return name.empty() ? 0 : qm::hash(name.data(), name.size());
}

bool sameText(const IRefCounted* key, std::string_view name) {
    const auto* record = static_cast<const qm::impl::String*>(key);
    return record->length() == name.size() &&
           (name.empty() || std::memcmp(record->characters(), name.data(), name.size()) == 0);
}

}  // namespace

NameTable::NameTable() : m_table(new Table(kFirstBits)) {}

NameTable::~NameTable() {
    clearForGood();
    m_unlinked.free();
    m_waiting.free();
    delete m_table.load(kRead);
}

void NameTable::Retired::free() {
    for (IRefCounted* key : keys) key->decRef();
    keys.clear();
    tables.clear();
}

template <class LetGo>
void NameTable::emptySlots(LetGo letGo) {
    Table* table = m_table.load(kRead);
    for (uint64 i = 0; i < table->size; ++i) {
        Slot& slot = table->slots[i];
        if (!slot.node.load(kRead)) continue;
        slot.node.store(nullptr, kWrite);
        letGo(slot.key.load(kRead));
    }
    m_count = 0;
}

// The keys go at once, never parked as retired first.
void NameTable::clearForGood() {
    std::lock_guard lock(m_writeLock);
    emptySlots([](IRefCounted* key) { key->decRef(); });
}

Node* NameTable::find(const String& name) const {
    return findHashed(name.hash(), qm::impl::bytesOf(name));
}

Node* NameTable::findByBytes(std::string_view name) const {
    return findHashed(hashOfBytes(name), name);
}

void NameTable::findAllByBytes(const std::string_view* names, uint64 count, Node** found) const {
    for (uint64 first = 0; first < count; first += kGroup)
        findGroupByBytes(names + first, std::min(kGroup, count - first), found + first);
}

// As findHashed, for the whole group at once. A slot asked for ahead is only a hint: the probe
// reads whatever array is current then.
void NameTable::findGroupByBytes(const std::string_view* names, uint64 count, Node** found) const {
    std::array<uint64, kGroup> hashes;
    for (uint64 i = 0; i < count; ++i) hashes[i] = hashOfBytes(names[i]);
    const unsigned phase = enterLookup();
    const uint64 before = m_version.load(std::memory_order_acquire);
    bool whole = false;
    if ((before & 1) == 0) {
        // Two steps: the home slot, and half as many names later, from the slot then at hand,
        // the text the probe compares.
        const Table* table = m_table.load(kRead);
        const auto home = [&](uint64 i) { return table->slots + table->home(hashes[i]); };
        // A text record's characters follow it in its block.
        const auto askText = [&](uint64 i) {
            if (const auto* key = reinterpret_cast<const char*>(home(i)->key.load(kRead))) {
                qm::prefetch(key);
                qm::prefetch(key + sizeof(qm::impl::String));
            }
        };
        for (uint64 i = 0; i < std::min(kAhead, count); ++i) qm::prefetch(home(i));
        for (uint64 i = 0; i < std::min(kAhead / 2, count); ++i) askText(i);
        for (uint64 i = 0; i < count; ++i) {
            if (i + kAhead < count) qm::prefetch(home(i + kAhead));
            if (i + kAhead / 2 < count) askText(i + kAhead / 2);
            found[i] = probe(hashes[i], names[i]);
        }
        whole = m_version.load(std::memory_order_acquire) == before;
    }
    leaveLookup(phase);
    if (whole) return;
    std::lock_guard lock(m_writeLock);
    for (uint64 i = 0; i < count; ++i) found[i] = probe(hashes[i], names[i]);
}

Node* NameTable::findHashed(uint64 hash, std::string_view name) const {
    const unsigned phase = enterLookup();
    const uint64 before = m_version.load(std::memory_order_acquire);
    Node* found = nullptr;
    bool whole = false;
    if ((before & 1) == 0) {
        // The probe's loads are all acquires, so the second read of the version cannot move
        // before them.
        found = probe(hash, name);
        whole = m_version.load(std::memory_order_acquire) == before;
    }
    leaveLookup(phase);
    if (whole) return found;
    // Under the lock no change runs, so nothing this probe reads is freed meanwhile.
    std::lock_guard lock(m_writeLock);
    return probe(hash, name);
}

// A lookup that counted itself under a phase it then no longer reads counts again: the phase it
// keeps is the one it read after counting, which reclaim() relies on.
unsigned NameTable::enterLookup() const {
    for (;;) {
        const unsigned phase = m_phase.load(std::memory_order_seq_cst);
        m_lookups[phase].fetch_add(1, std::memory_order_seq_cst);
        if (m_phase.load(std::memory_order_seq_cst) == phase) return phase;
        m_lookups[phase].fetch_sub(1, std::memory_order_seq_cst);
    }
}

void NameTable::leaveLookup(unsigned phase) const {
    m_lookups[phase].fetch_sub(1, std::memory_order_seq_cst);
}

// Why nothing freed here can still be read. A check of a phase's count is a read-modify-write,
// so it reads the count's latest value: at zero, every lookup counted under that phase either
// ended before the check (its decrement orders its reads before the free) or counted itself
// after it, and then its increment reads from the check, so it sees every unlink made before the
// check and cannot reach what goes. A lookup counted under the new phase read that phase after
// the flip, whose store orders the unlinks before it. The phases repeat two flips apart, but a
// flip comes only after the former phase was seen empty: a lookup still counted under a phase
// two flips old counted after that check, so its second read of the phase already saw the
// flip in between. Unlinked texts wait for the next change, or the table's end, while the former
// phase still has lookups running; new lookups count under the new phase, so they end.
void NameTable::reclaim() {
    const unsigned phase = m_phase.load(std::memory_order_relaxed);
    if (!m_waiting.empty()) {
        if (m_lookups[phase ^ 1].fetch_add(0, std::memory_order_seq_cst) != 0) return;
        m_waiting.free();
    }
    if (m_unlinked.empty()) return;
    std::swap(m_waiting, m_unlinked);
    m_phase.store(phase ^ 1, std::memory_order_seq_cst);
    if (m_lookups[phase].fetch_add(0, std::memory_order_seq_cst) == 0) m_waiting.free();
}

// Bounded by the array's size: a lookup racing a change may meet slots in any state, and its
// answer is then thrown away, but it must end.
Node* NameTable::probe(uint64 hash, std::string_view text) const {
    const Table* table = m_table.load(kRead);
    uint64 i = table->home(hash);
    for (uint64 tries = 0; tries < table->size; ++tries, i = table->next(i)) {
        const Slot& slot = table->slots[i];
        Node* node = slot.node.load(kRead);
        if (!node) return nullptr;
        if (slot.hash.load(kRead) != hash) continue;
        // Null in an array emptied after it was replaced.
        const IRefCounted* key = slot.key.load(kRead);
        if (key && sameText(key, text)) return node;
    }
    return nullptr;
}

uint64 NameTable::slotOf(const String& name) const {
    const uint64 hash = name.hash();
    const std::string_view text = qm::impl::bytesOf(name);
    const Table* table = m_table.load(kRead);
    for (uint64 i = table->home(hash);; i = table->next(i)) {
        const Slot& slot = table->slots[i];
        if (!slot.node.load(kRead)) return kNone;
        if (slot.hash.load(kRead) == hash && sameText(slot.key.load(kRead), text)) return i;
    }
}

Node* NameTable::nodeAt(uint64 slot) const {
    return m_table.load(kRead)->slots[slot].node.load(kRead);
}

uint64 NameTable::size() const {
    std::lock_guard lock(m_writeLock);
    return m_count;
}

uint64 NameTable::retiredCount() const {
    std::lock_guard lock(m_writeLock);
    return m_unlinked.count() + m_waiting.count();
}

// One probe finds the name's slot or the empty slot that ends its run, where a new name goes
// (no slot is ever left marked as removed, see eraseSlot).
void NameTable::set(const String& name, Node* node) {
    if (!node) return;
    std::lock_guard lock(m_writeLock);
    const uint64 hash = name.hash();
    const std::string_view text = qm::impl::bytesOf(name);
    Table* table = m_table.load(kRead);
    uint64 i = table->home(hash);
    for (; table->slots[i].node.load(kRead); i = table->next(i)) {
        Slot& slot = table->slots[i];
        if (slot.hash.load(kRead) != hash || !sameText(slot.key.load(kRead), text)) continue;
        beginChange();
        slot.node.store(node, kWrite);
        endChange();
        return;
    }
    beginChange();
    if ((m_count + 1) * 2 > table->size) {
        grow();
        table = m_table.load(kRead);
        i = table->home(hash);
        while (table->slots[i].node.load(kRead)) i = table->next(i);
    }
    IRefCounted* key = const_cast<IRefCounted*>(name.impl());
    key->incRef();
    storeSlot(table->slots[i], hash, key, node);
    ++m_count;
    endChange();
}

void NameTable::storeSlot(Slot& slot, uint64 hash, IRefCounted* key, Node* node) {
    slot.hash.store(hash, kWrite);
    slot.key.store(key, kWrite);
    slot.node.store(node, kWrite);
}

// The former array stays for lookups still reading it (a paged one emptied); its key references
// move to the new slots, so the keys themselves are not touched.
void NameTable::grow() {
    Table* old = m_table.load(kRead);
    auto table = std::make_unique<Table>(unsigned(64 - old->shift + 1));
    for (uint64 i = 0; i < old->size; ++i) {
        const Slot& from = old->slots[i];
        Node* node = from.node.load(kRead);
        if (!node) continue;
        const uint64 hash = from.hash.load(kRead);
        uint64 j = table->home(hash);
        while (table->slots[j].node.load(kRead)) j = table->next(j);
        storeSlot(table->slots[j], hash, from.key.load(kRead), node);
    }
    m_unlinked.tables.emplace_back(old);
    m_table.store(table.release(), kWrite);
    old->retire();
}

// Later entries of the run move back into the hole, so that no probe meets an empty slot
// before its name.
void NameTable::eraseSlot(uint64 slot) {
    beginChange();
    Table* table = m_table.load(kRead);
    Slot* slots = table->slots;
    m_unlinked.keys.push_back(slots[slot].key.load(kRead));
    uint64 hole = slot;
    for (uint64 i = table->next(hole); slots[i].node.load(kRead); i = table->next(i)) {
        const uint64 wanted = table->home(slots[i].hash.load(kRead));
        const bool staysAfterHole =
            hole < i ? (hole < wanted && wanted <= i) : (hole < wanted || wanted <= i);
        if (staysAfterHole) continue;
        storeSlot(slots[hole], slots[i].hash.load(kRead), slots[i].key.load(kRead),
                  slots[i].node.load(kRead));
        hole = i;
    }
    slots[hole].node.store(nullptr, kWrite);
    --m_count;
    endChange();
}

void NameTable::clear() {
    std::lock_guard lock(m_writeLock);
    beginChange();
    emptySlots([this](IRefCounted* key) { m_unlinked.keys.push_back(key); });
    endChange();
}

// Every slot store of a change is a release, so a lookup that reads one also sees the odd
// version (no fence needed, and none that the thread checker cannot follow).
void NameTable::beginChange() {
    m_version.store(m_version.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void NameTable::endChange() {
    m_version.store(m_version.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    if (!m_unlinked.empty() || !m_waiting.empty()) reclaim();
}

}  // namespace qm::vessa_sdk::impl
