#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "corelib/ds_vector.h"
#include "corelib/fnv.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::ds {

// The 64-bit key hash of the hash map. Strings bring their cached hash; handles are their
// implementation's address; other 8-byte keys (pointers, integers) are FNV-1a over their bytes.
// Other key types provide a mapKeyHash of their own beside their type, and an operator==.
inline uint64 mapKeyHash(const String& key) {
    return key.hash();
}

template <class K>
concept HandleKey = requires(const K& key) {
    { key.impl() } -> std::convertible_to<const void*>;
};

template <HandleKey K>
uint64 mapKeyHash(const K& key) {
    return uint64(reinterpret_cast<std::uintptr_t>(key.impl()));
}

template <class K>
requires(!HandleKey<K> && sizeof(K) == 8 && std::is_trivially_copyable_v<K>) uint64
    mapKeyHash(const K& key) {
    return fnv1a64(&key, sizeof(K));
}

namespace impl {

// The entries of one hash-map bucket, in insertion order. Each entry has a block of its own, so
// a reference to it stays valid until that entry is removed, however the bucket grows. The
// bucket keeps {hash, entry} pairs in order, scanned from the first while the bucket is small;
// from kIndexFrom entries on it also keeps an open-addressing index of their positions, so a lookup
// stays O(1) when a few hundred thousand names share 256 buckets.
template <class Entry>
class MapBucket {
    struct Slot {
        uint64 hash = 0;
        Entry* entry = nullptr;
    };
    // An index slot names a pair by position (+1; 0 is empty) and carries the high half of its
    // hash, so most probes that miss never touch the pairs.
    struct IndexSlot {
        uint32 tag = 0;
        uint32 position = 0;
    };

    template <class E, class S>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::remove_const_t<E>;
        using difference_type = std::ptrdiff_t;
        using pointer = E*;
        using reference = E&;

        Iterator() = default;
        explicit Iterator(S* slot) : m_slot(slot) {}
        E& operator*() const { return *m_slot->entry; }
        E* operator->() const { return m_slot->entry; }
        Iterator& operator++() {
            ++m_slot;
            return *this;
        }
        Iterator operator++(int) { return Iterator(m_slot++); }
        bool operator==(const Iterator&) const = default;

    private:
        S* m_slot = nullptr;
    };

public:
    // Below this many entries a scan of the pairs beats the index.
    static constexpr uint64 kIndexFrom = 16;
    // Positions in the index are 32-bit.
    static constexpr uint64 kMaxEntries = UINT32_MAX;

    using iterator = Iterator<Entry, Slot>;
    using const_iterator = Iterator<const Entry, const Slot>;

    MapBucket() = default;
    // The copy's pair array holds exactly the source's count.
    MapBucket(const MapBucket& other) {
        m_slots.reserve(other.size());
        for (const Entry& entry : other) append(std::make_unique<Entry>(entry));
    }
    MapBucket(MapBucket&& other) noexcept { swap(other); }
    MapBucket& operator=(MapBucket other) noexcept {
        swap(other);
        return *this;
    }
    ~MapBucket() { clear(); }

    uint64 size() const { return m_slots.size(); }
    uint64 capacity() const { return m_slots.capacity(); }
    bool empty() const { return m_slots.empty(); }
    Entry& operator[](uint64 position) { return *m_slots[position].entry; }
    const Entry& operator[](uint64 position) const { return *m_slots[position].entry; }
    iterator begin() { return iterator(m_slots.begin()); }
    iterator end() { return iterator(m_slots.end()); }
    const_iterator begin() const { return const_iterator(m_slots.begin()); }
    const_iterator end() const { return const_iterator(m_slots.end()); }

    // The first entry with this hash whose key equals `key`, or null.
    template <class K>
    Entry* find(uint64 hash, const K& key) const {
        if (!m_index) {
            for (const Slot& slot : m_slots)
                if (slot.hash == hash && slot.entry->key == key) return slot.entry;
            return nullptr;
        }
        const uint32 tag = indexTag(hash);
        for (uint64 i = indexStart(hash);; i = (i + 1) & m_indexMask) {
            const IndexSlot probe = m_index[i];
            if (!probe.position) return nullptr;
            if (probe.tag != tag) continue;
            const Slot& slot = m_slots[probe.position - 1];
            if (slot.hash == hash && slot.entry->key == key) return slot.entry;
        }
    }

    // Appends the entry, which the bucket owns from then on. An index is at most half full, so
    // a probe meets an empty slot soon.
    Entry& append(std::unique_ptr<Entry> entry) {
        const uint64 count = m_slots.size() + 1;
        if (count > kMaxEntries) throw std::bad_alloc();
        if (count >= kIndexFrom && (!m_index || count * 2 > m_indexMask + 1))
            makeIndex(std::bit_ceil(count * 4));
        m_slots.push_back(Slot{entry->hash, entry.get()});
        if (m_index) indexSlot(count - 1);
        return *entry.release();
    }

    // Removes the entry at `position` (below the count) and hands it over; the later entries
    // move down in order. The index is rebuilt in place, so removal allocates nothing.
    Entry extract(uint64 position) {
        const std::unique_ptr<Entry> owned(m_slots[position].entry);
        m_slots.extract(position);
        if (m_slots.size() < kIndexFrom)
            dropIndex();
        else
            fillIndex();
        return std::move(*owned);
    }

    // Every entry destroyed and every block freed.
    void clear() {
        if (m_slots.capacity() == 0) return;  // most of a map's 256 buckets: nothing to free
        for (const Slot& slot : m_slots) delete slot.entry;
        m_slots.clear();
        dropIndex();
    }

    void swap(MapBucket& other) noexcept {
        m_slots.swap(other.m_slots);
        std::swap(m_index, other.m_index);
        std::swap(m_indexMask, other.m_indexMask);
    }

private:
    // Fibonacci hashing over the whole 64-bit hash: within a bucket the low byte is the same,
    // and handle keys are aligned addresses.
    uint64 indexStart(uint64 hash) const {
        return (hash * 0x9e3779b97f4a7c15ull) >> std::countl_zero(m_indexMask);
    }
    static uint32 indexTag(uint64 hash) { return uint32(hash >> 32); }

    void makeIndex(uint64 slots) {
        m_index = std::make_unique<IndexSlot[]>(slots);
        m_indexMask = slots - 1;
        fillIndex();
    }

    void fillIndex() {
        std::fill_n(m_index.get(), m_indexMask + 1, IndexSlot{});
        for (uint64 position = 0; position < m_slots.size(); ++position) indexSlot(position);
    }

    void indexSlot(uint64 position) {
        const uint64 hash = m_slots[position].hash;
        uint64 i = indexStart(hash);
        while (m_index[i].position) i = (i + 1) & m_indexMask;
        m_index[i] = IndexSlot{indexTag(hash), uint32(position + 1)};
    }

    void dropIndex() {
        m_index.reset();
        m_indexMask = 0;
    }

    Vector<Slot> m_slots;
    std::unique_ptr<IndexSlot[]> m_index;
    uint64 m_indexMask = 0;
};

}  // namespace impl

// A table keyed by name or identity: 256 buckets held inline, chosen by the low byte of the key
// hash, each holding its entries in insertion order. A lookup compares the stored hash first and
// then the key itself, so two keys with one hash (names from a scene file can be made to
// collide) stay two entries. References to an entry and its value stay valid until that entry is
// removed or the map cleared. No lock: owners shared between threads guard the map themselves.
template <class K, class V>
class HashMap {
public:
    struct Entry {
        uint64 hash = 0;
        K key{};
        V value{};
    };
    using Bucket = impl::MapBucket<Entry>;
    static constexpr int kBucketCount = 256;

    HashMap() = default;
    // Pairs go in in order, as by set(): a repeated key ends with its last value.
    HashMap(std::initializer_list<std::pair<K, V>> pairs) {
        for (const auto& [key, value] : pairs) set(key, value);
    }

    static uint64 keyHash(const K& key) { return mapKeyHash(key); }

    // The key's entry, or null.
    const Entry* find(const K& key) const {
        const uint64 hash = keyHash(key);
        return bucketOf(hash).find(hash, key);
    }
    Entry* find(const K& key) {
        const uint64 hash = keyHash(key);
        return bucketOf(hash).find(hash, key);
    }

    // Replaces the value of the key's entry (its stored key stays) or appends a new entry.
    V& set(const K& key, V value) {
        const uint64 hash = keyHash(key);
        if (Entry* entry = bucketOf(hash).find(hash, key)) {
            entry->value = std::move(value);
            return entry->value;
        }
        return append(hash, key, std::move(value));
    }

    // The key's value, inserted as a default value when missing.
    V& operator[](const K& key) {
        const uint64 hash = keyHash(key);
        if (Entry* entry = bucketOf(hash).find(hash, key)) return entry->value;
        return append(hash, key, V());
    }

    // Calls visit(entry) for every entry, bucket by bucket and in insertion order within a
    // bucket.
    template <class Visit>
    void forEach(Visit&& visit) const {
        for (const Bucket& bucket : m_buckets)
            for (const Entry& entry : bucket) visit(entry);
    }

    // The stored keys, in the order of forEach.
    Vector<K> keys() const {
        Vector<K> result;
        forEach([&](const Entry& entry) { result.push_back(entry.key); });
        return result;
    }

    // The key's bucket, for owners that walk or edit it directly; bucket(key).extract(position)
    // removes an entry and keeps the order of the others.
    Bucket& bucket(const K& key) { return bucketOf(keyHash(key)); }
    const Bucket& bucket(const K& key) const { return bucketOf(keyHash(key)); }

    void clear() {
        for (Bucket& bucket : m_buckets) bucket.clear();
    }

private:
    Bucket& bucketOf(uint64 hash) { return m_buckets[hash & 0xff]; }
    const Bucket& bucketOf(uint64 hash) const { return m_buckets[hash & 0xff]; }

    // A new entry for a key the map does not hold yet.
    V& append(uint64 hash, const K& key, V value) {
        return bucketOf(hash)
            .append(std::unique_ptr<Entry>(new Entry{hash, key, std::move(value)}))
            .value;
    }

    Bucket m_buckets[kBucketCount];
};

}  // namespace qm::ds
