#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "corelib/ds_vector.h"
#include "corelib/fnv.h"
#include "corelib/string.h"
#include "corelib/types.h"

namespace qm::ds {

// The 64-bit key hash of the hash map. Strings bring their cached hash; handles are their
// implementation's address; other 8-byte keys (pointers, integers) are FNV-1a over their bytes.
// Other key types provide a mapKeyHash of their own beside their type.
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

// A table keyed by name or identity: 256 buckets held inline, chosen by the low byte of the key
// hash, each a growable array of entries searched from the first. Keys are told apart by their
// 64-bit hash alone, never compared: two keys with one hash are one key here. Entries of a bucket
// stay in insertion order. No lock: owners shared between threads guard the map themselves.
template <class K, class V>
class HashMap {
public:
    struct Entry {
        uint64 hash = 0;  // the only field lookups compare
        K key{};
        V value{};
    };
    using Bucket = Vector<Entry>;
    static constexpr int kBucketCount = 256;

    HashMap() = default;
    // Pairs go in in order, as by set(): a repeated key ends with its last value.
    HashMap(std::initializer_list<std::pair<K, V>> pairs) {
        for (const auto& [key, value] : pairs) set(key, value);
    }

    static uint64 keyHash(const K& key) { return mapKeyHash(key); }

    // The entry with the key's hash, or null.
    const Entry* find(const K& key) const { return findHash(keyHash(key)); }
    Entry* find(const K& key) { return findHash(keyHash(key)); }

    // Replaces the value of the key's entry (its stored key stays) or appends a new entry.
    V& set(const K& key, V value) {
        const uint64 hash = keyHash(key);
        if (Entry* entry = findHash(hash)) {
            entry->value = std::move(value);
            return entry->value;
        }
        return append(hash, key, std::move(value));
    }

    // The key's value, inserted as a default value when missing.
    V& operator[](const K& key) {
        const uint64 hash = keyHash(key);
        if (Entry* entry = findHash(hash)) return entry->value;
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
    Bucket& bucket(const K& key) { return m_buckets[keyHash(key) & 0xff]; }
    const Bucket& bucket(const K& key) const { return m_buckets[keyHash(key) & 0xff]; }

    void clear() {
        for (Bucket& bucket : m_buckets) bucket.clear();
    }

private:
    const Entry* findHash(uint64 hash) const {
        for (const Entry& entry : m_buckets[hash & 0xff])
            if (entry.hash == hash) return &entry;
        return nullptr;
    }
    Entry* findHash(uint64 hash) { return const_cast<Entry*>(std::as_const(*this).findHash(hash)); }

    // A new entry for a key the map does not hold yet.
    V& append(uint64 hash, const K& key, V value) {
        Bucket& bucket = m_buckets[hash & 0xff];
        bucket.push_back(Entry{hash, key, std::move(value)});
        return bucket.back().value;
    }

    Bucket m_buckets[kBucketCount];
};

}  // namespace qm::ds
