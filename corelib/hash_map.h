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
#include <vector>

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
// from kIndexFrom entries on it also keeps an open-addressing index of the same pairs, so a
// lookup stays O(1) when a few hundred thousand names share 256 buckets and goes from the index
// straight to the entry.
template <class Entry>
class MapBucket {
    // In the index, a null entry marks an empty slot.
    struct Slot {
        uint64 hash = 0;
        Entry* entry = nullptr;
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
        for (uint64 i = indexStart(hash);; i = (i + 1) & m_indexMask) {
            const Slot& probe = m_index[i];
            if (!probe.entry) return nullptr;
            if (probe.hash == hash && probe.entry->key == key) return probe.entry;
        }
    }

    // Appends the entry, which the bucket owns from then on. An index is between a quarter and
    // half full, so a probe meets an empty slot soon.
    Entry& append(std::unique_ptr<Entry> entry) {
        const uint64 count = m_slots.size() + 1;
        if (count > kMaxEntries) throw std::bad_alloc();
        if (count >= kIndexFrom && !m_index)
            makeIndex(std::bit_ceil(count * 4));
        else if (m_index && count * 2 > m_indexMask + 1)
            makeIndex((m_indexMask + 1) * 2);
        const Slot slot{entry->hash, entry.get()};
        m_slots.push_back(slot);
        if (m_index) indexSlot(slot);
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
        if (m_slots.capacity() == 0) return;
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

    void makeIndex(uint64 slots) {
        m_index = std::make_unique<Slot[]>(slots);
        m_indexMask = slots - 1;
        fillIndex();
    }

    void fillIndex() {
        std::fill_n(m_index.get(), m_indexMask + 1, Slot{});
        for (const Slot& slot : m_slots) indexSlot(slot);
    }

    void indexSlot(const Slot& slot) {
        uint64 i = indexStart(slot.hash);
        while (m_index[i].entry) i = (i + 1) & m_indexMask;
        m_index[i] = slot;
    }

    void dropIndex() {
        m_index.reset();
        m_indexMask = 0;
    }

    Vector<Slot> m_slots;
    std::unique_ptr<Slot[]> m_index;
    uint64 m_indexMask = 0;
};

// Which of the 256 buckets a map holds: one bit each, in bucket order. A bucket's place among
// the held ones is the number of bits set below its own.
class BucketMask {
public:
    static constexpr unsigned kBuckets = 256;

    bool has(unsigned bucket) const { return (m_words[bucket >> 6] >> (bucket & 63)) & 1; }
    void add(unsigned bucket) { m_words[bucket >> 6] |= uint64(1) << (bucket & 63); }

    // The place of `bucket` among `held` buckets; a full map needs no counting.
    uint64 rank(unsigned bucket, uint64 held) const {
        if (held == kBuckets) return bucket;
        const unsigned word = bucket >> 6;
        uint64 below = bitCount(m_words[word] & ((uint64(1) << (bucket & 63)) - 1));
        for (unsigned i = 0; i < word; ++i) below += bitCount(m_words[i]);
        return below;
    }

private:
    // The target has no population-count instruction by default, and std::popcount becomes a
    // library call there.
    static uint64 bitCount(uint64 x) {
        x -= (x >> 1) & 0x5555555555555555ull;
        x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
        x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
        return (x * 0x0101010101010101ull) >> 56;
    }

    uint64 m_words[kBuckets / 64] = {};
};

}  // namespace impl

// A table keyed by name or identity: 256 buckets chosen by the low byte of the key hash, each
// holding its entries in insertion order. Only buckets that have held an entry exist, so an
// empty map allocates nothing and a small one a few blocks. A lookup compares the stored hash
// first and then the key itself, so two keys with one hash (names from a scene file can be made
// to collide) stay two entries. References to an entry and its value stay valid until that entry
// is removed or the map cleared; a reference to a bucket until another bucket is added. No
// lock: owners shared between threads guard the map themselves.
template <class K, class V>
class HashMap {
public:
    struct Entry {
        uint64 hash = 0;
        K key{};
        V value{};
    };
    using Bucket = impl::MapBucket<Entry>;
    static constexpr int kBucketCount = impl::BucketMask::kBuckets;

    HashMap() = default;
    // Pairs go in in order, as by set(): a repeated key ends with its last value.
    HashMap(std::initializer_list<std::pair<K, V>> pairs) {
        for (const auto& [key, value] : pairs) set(key, value);
    }
    HashMap(const HashMap&) = default;
    // The source is left empty.
    HashMap(HashMap&& other) noexcept { swap(other); }
    HashMap& operator=(HashMap other) noexcept {
        swap(other);
        return *this;
    }

    static uint64 keyHash(const K& key) { return mapKeyHash(key); }

    // The key's entry, or null.
    const Entry* find(const K& key) const {
        const uint64 hash = keyHash(key);
        const Bucket* bucket = heldBucket(hash);
        return bucket ? bucket->find(hash, key) : nullptr;
    }
    Entry* find(const K& key) {
        const uint64 hash = keyHash(key);
        const Bucket* bucket = heldBucket(hash);
        return bucket ? bucket->find(hash, key) : nullptr;
    }

    // Replaces the value of the key's entry (its stored key stays) or appends a new entry.
    V& set(const K& key, V value) {
        const uint64 hash = keyHash(key);
        Bucket& bucket = bucketOf(hash);
        if (Entry* entry = bucket.find(hash, key)) {
            entry->value = std::move(value);
            return entry->value;
        }
        return append(bucket, hash, key, std::move(value));
    }

    // The key's value, inserted as a default value when missing.
    V& operator[](const K& key) {
        const uint64 hash = keyHash(key);
        Bucket& bucket = bucketOf(hash);
        if (Entry* entry = bucket.find(hash, key)) return entry->value;
        return append(bucket, hash, key, V());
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
    const Bucket& bucket(const K& key) const {
        static const Bucket none;
        const Bucket* held = heldBucket(keyHash(key));
        return held ? *held : none;
    }

    // Every entry and bucket freed.
    void clear() {
        m_held = impl::BucketMask();
        std::vector<Bucket>().swap(m_buckets);
    }

    void swap(HashMap& other) noexcept {
        std::swap(m_held, other.m_held);
        m_buckets.swap(other.m_buckets);
    }

private:
    const Bucket* heldBucket(uint64 hash) const {
        const unsigned index = unsigned(hash & 0xff);
        if (!m_held.has(index)) return nullptr;
        return &m_buckets[m_held.rank(index, m_buckets.size())];
    }

    // The bucket of the hash, made empty when the map has none yet.
    Bucket& bucketOf(uint64 hash) {
        const unsigned index = unsigned(hash & 0xff);
        const uint64 place = m_held.rank(index, m_buckets.size());
        if (!m_held.has(index)) {
            m_buckets.insert(m_buckets.begin() + std::ptrdiff_t(place), Bucket());
            m_held.add(index);
        }
        return m_buckets[place];
    }

    // A new entry for a key the map does not hold yet.
    static V& append(Bucket& bucket, uint64 hash, const K& key, V value) {
        return bucket.append(std::unique_ptr<Entry>(new Entry{hash, key, std::move(value)})).value;
    }

    impl::BucketMask m_held;
    // The held buckets in bucket order; moved, never copied, when the array grows.
    std::vector<Bucket> m_buckets;
};

}  // namespace qm::ds
