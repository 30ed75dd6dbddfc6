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

// A map entry with the links of its bucket's insertion order. Each entry has a block of its own,
// so a reference to it stays valid until that entry is removed.
template <class Entry>
struct MapNode {
    Entry entry;
    MapNode* prev = nullptr;
    MapNode* next = nullptr;
};

// The entries of one hash-map bucket, in insertion order: a list through the entries, so an
// entry leaves from anywhere in O(1) and the others keep their order without moving.
template <class Entry>
class MapBucket {
    template <class E, class N>
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::remove_const_t<E>;
        using difference_type = std::ptrdiff_t;
        using pointer = E*;
        using reference = E&;

        Iterator() = default;
        explicit Iterator(N* node) : m_node(node) {}
        E& operator*() const { return m_node->entry; }
        E* operator->() const { return &m_node->entry; }
        Iterator& operator++() {
            m_node = m_node->next;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            m_node = m_node->next;
            return before;
        }
        bool operator==(const Iterator&) const = default;

    private:
        N* m_node = nullptr;
    };

public:
    using Node = MapNode<Entry>;
    using iterator = Iterator<Entry, Node>;
    using const_iterator = Iterator<const Entry, const Node>;

    MapBucket() = default;
    MapBucket(const MapBucket& other) {
        for (const Entry& entry : other) append(new Node{entry});
    }
    MapBucket(MapBucket&& other) noexcept { swap(other); }
    MapBucket& operator=(MapBucket other) noexcept {
        swap(other);
        return *this;
    }
    ~MapBucket() { clear(); }

    uint64 size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    iterator begin() { return iterator(m_first); }
    iterator end() { return iterator(); }
    const_iterator begin() const { return const_iterator(m_first); }
    const_iterator end() const { return const_iterator(); }
    Node* firstNode() const { return m_first; }

    // The first entry with this hash whose key equals `key`, or null.
    template <class K>
    Node* find(uint64 hash, const K& key) const {
        for (Node* node = m_first; node; node = node->next)
            if (node->entry.hash == hash && node->entry.key == key) return node;
        return nullptr;
    }

    // Appends the entry, which the bucket owns from then on.
    void append(Node* node) {
        node->prev = m_last;
        (m_last ? m_last->next : m_first) = node;
        m_last = node;
        ++m_size;
    }

    // Takes the entry out of the order, and hands it back to the caller to free.
    void unlink(Node* node) {
        (node->prev ? node->prev->next : m_first) = node->next;
        (node->next ? node->next->prev : m_last) = node->prev;
        --m_size;
    }

    void clear() {
        for (Node* node = m_first; node;) delete std::exchange(node, node->next);
        m_first = m_last = nullptr;
        m_size = 0;
    }

    void swap(MapBucket& other) noexcept {
        std::swap(m_first, other.m_first);
        std::swap(m_last, other.m_last);
        std::swap(m_size, other.m_size);
    }

private:
    Node* m_first = nullptr;
    Node* m_last = nullptr;
    uint64 m_size = 0;
};

// An open-addressing index over every entry of a map, by the key's spot: the address itself
// for address keys, the hash otherwise. The home slot is the spot modulo a prime, so
// neighbouring addresses land in neighbouring slots (a walk over adjacent objects stays in the
// cache, as with the standard map's identity hash) while aligned strides still spread over every
// slot. Between a quarter and half full.
// One pointer in the map: the table's size and count sit in front of its slots.
template <class Node>
class MapIndex {
public:
    // Larger maps would outgrow the largest table.
    static constexpr uint64 kMaxEntries = uint64(1) << 29;

    bool active() const { return m_table != nullptr; }
    uint64 count() const { return m_table->count; }
    // Whether `count` entries would fill it past half.
    bool fullFor(uint64 count) const { return count * 2 > m_table->size; }

    // The first entry with this spot that `same` accepts, or null.
    template <class Same>
    Node* find(uint64 spot, Same same) const {
        const Slot* slots = m_table->slots();
        for (uint32 i = home(spot);; i = following(i)) {
            const Slot& slot = slots[i];
            if (!slot.node) return nullptr;
            if (slot.spot == spot && same(slot.node)) return slot.node;
        }
    }

    void insert(uint64 spot, Node* node) {
        Slot* slots = m_table->slots();
        uint32 i = home(spot);
        while (slots[i].node) i = following(i);
        slots[i] = Slot{spot, node};
        ++m_table->count;
    }

    // Takes the entry out and moves later entries of its run back, so no probe meets a hole.
    void remove(uint64 spot, const Node* node) {
        Slot* slots = m_table->slots();
        uint32 hole = home(spot);
        while (slots[hole].node != node) hole = following(hole);
        for (uint32 i = following(hole); slots[i].node; i = following(i)) {
            const uint32 wanted = home(slots[i].spot);
            const bool staysAfterHole =
                hole < i ? (hole < wanted && wanted <= i) : (hole < wanted || wanted <= i);
            if (staysAfterHole) continue;
            slots[hole] = slots[i];
            hole = i;
        }
        slots[hole] = Slot{};
        --m_table->count;
    }

    // An empty table with room for `count` entries.
    void reset(uint64 count) {
        if (count > kMaxEntries) throw std::bad_alloc();
        const uint32 size = *std::lower_bound(std::begin(kPrimes), std::end(kPrimes), count * 4);
        void* block = ::operator new(sizeof(Table) + size * sizeof(Slot));
        m_table.reset(new (block) Table{UINT64_MAX / size + 1, size, 0});
        std::uninitialized_value_construct_n(m_table->slots(), size);
    }

    void drop() { m_table.reset(); }
    void swap(MapIndex& other) noexcept { m_table.swap(other.m_table); }

private:
    struct Slot {
        uint64 spot = 0;
        Node* node = nullptr;
    };
    struct Table {
        uint64 magic;  // 2^64 / size, rounded up
        uint32 size;
        uint32 count;
        Slot* slots() { return reinterpret_cast<Slot*>(this + 1); }
    };
    struct FreeTable {
        void operator()(Table* table) const { ::operator delete(table); }
    };
    static_assert(sizeof(Table) % alignof(Slot) == 0 && std::is_trivially_destructible_v<Slot>);

    // The first prime above each power of two.
    static constexpr uint32 kPrimes[] = {
        67,        131,       257,       521,        1031,       2053,     4099,
        8209,      16411,     32771,     65537,      131101,     262147,   524309,
        1048583,   2097169,   4194319,   8388617,    16777259,   33554467, 67108879,
        134217757, 268435459, 536870923, 1073741827, 2147483659u};

    // The spot folded to 32 bits modulo the prime, by a multiplication with the table's
    // reciprocal instead of a division. The rotation takes the zero bits of 8-byte aligned
    // addresses out of the way and the factor 4 puts adjacent objects four slots apart: one
    // cache line each, and arrays whose runs of slots overlap still leave most slots free.
    uint32 home(uint64 spot) const {
        __extension__ using Wide = unsigned __int128;
        const uint64 turned = std::rotr(spot, 3);
        const uint32 folded = (uint32(turned) + uint32(turned >> 32)) * 4;
        return uint32((Wide(m_table->magic * folded) * m_table->size) >> 64);
    }
    uint32 following(uint32 i) const { return i + 1 == m_table->size ? 0 : i + 1; }

    std::unique_ptr<Table, FreeTable> m_table;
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
// empty map allocates nothing and a small one a few blocks; from kIndexFrom entries on, one index
// over the whole map finds a key without computing its hash. A lookup compares the stored hash
// (or identity) first and then the key itself, so two keys with one hash (names from a scene
// file can be made to collide) stay two entries. References to an entry and its value stay
// valid until that entry is removed or the map cleared; a reference to a bucket until another
// bucket is added. No lock: owners shared between threads guard the map themselves.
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
    // Below this many entries a walk of the key's bucket beats the index.
    static constexpr uint64 kIndexFrom = 16;

    HashMap() = default;
    // Pairs go in in order, as by set(): a repeated key ends with its last value.
    HashMap(std::initializer_list<std::pair<K, V>> pairs) {
        for (const auto& [key, value] : pairs) set(key, value);
    }
    HashMap(const HashMap& other) : m_held(other.m_held), m_buckets(other.m_buckets) {
        if (other.m_index.active()) reindex(other.size());
    }
    // The source is left empty.
    HashMap(HashMap&& other) noexcept { swap(other); }
    HashMap& operator=(HashMap other) noexcept {
        swap(other);
        return *this;
    }

    static uint64 keyHash(const K& key) { return mapKeyHash(key); }

    // The index counts its entries; a map without one has a few buckets to add up.
    uint64 size() const {
        if (m_index.active()) return m_index.count();
        uint64 count = 0;
        for (const Bucket& bucket : m_buckets) count += bucket.size();
        return count;
    }

    // The key's entry, or null.
    const Entry* find(const K& key) const {
        const Node* node = findNode(key);
        return node ? &node->entry : nullptr;
    }
    Entry* find(const K& key) {
        Node* node = findNode(key);
        return node ? &node->entry : nullptr;
    }

    // Replaces the value of the key's entry (its stored key stays) or appends a new entry.
    V& set(const K& key, V value) {
        if (Node* node = findNode(key)) {
            node->entry.value = std::move(value);
            return node->entry.value;
        }
        return append(key, std::move(value));
    }

    // The key's value, inserted as a default value when missing.
    V& operator[](const K& key) {
        if (Node* node = findNode(key)) return node->entry.value;
        return append(key, V());
    }

    // Removes the key's entry when accept(value) agrees; the others keep their order. True when
    // one went.
    template <class Accept>
    bool eraseIf(const K& key, Accept accept) {
        Node* node = findNode(key);
        if (!node || !accept(std::as_const(node->entry.value))) return false;
        if (m_index.active()) m_index.remove(spotOf(node->entry), node);
        m_buckets[m_held.rank(bucketNumber(node->entry.hash), m_buckets.size())].unlink(node);
        delete node;
        if (size() < kIndexFrom) m_index.drop();
        return true;
    }
    bool erase(const K& key) {
        return eraseIf(key, [](const V&) { return true; });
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

    // The entries of the key's bucket, in insertion order.
    const Bucket& bucket(const K& key) const {
        static const Bucket none;
        const Bucket* held = heldBucket(keyHash(key));
        return held ? *held : none;
    }

    // Every entry and bucket freed.
    void clear() {
        m_held = impl::BucketMask();
        std::vector<Bucket>().swap(m_buckets);
        m_index.drop();
    }

    void swap(HashMap& other) noexcept {
        std::swap(m_held, other.m_held);
        m_buckets.swap(other.m_buckets);
        m_index.swap(other.m_index);
    }

private:
    using Node = typename Bucket::Node;

    // Address keys are their own spot, so an equal spot is an equal key. Numbers are not:
    // runs of consecutive numbers would fill runs of slots.
    static constexpr bool kIdentityKeys = std::is_pointer_v<K>;

    static uint64 keySpot(const K& key) {
        if constexpr (kIdentityKeys)
            return std::bit_cast<uint64>(key);
        else
            return keyHash(key);
    }
    static uint64 spotOf(const Entry& entry) {
        if constexpr (kIdentityKeys)
            return std::bit_cast<uint64>(entry.key);
        else
            return entry.hash;
    }
    static unsigned bucketNumber(uint64 hash) { return unsigned(hash & 0xff); }

    Node* findNode(const K& key) const {
        if (m_index.active())
            return m_index.find(keySpot(key), [&](const Node* node) {
                return kIdentityKeys || node->entry.key == key;
            });
        const uint64 hash = keyHash(key);
        const Bucket* bucket = heldBucket(hash);
        return bucket ? bucket->find(hash, key) : nullptr;
    }

    const Bucket* heldBucket(uint64 hash) const {
        const unsigned number = bucketNumber(hash);
        if (!m_held.has(number)) return nullptr;
        return &m_buckets[m_held.rank(number, m_buckets.size())];
    }

    // The bucket of the hash, made empty when the map has none yet.
    Bucket& bucketOf(uint64 hash) {
        const unsigned number = bucketNumber(hash);
        const uint64 place = m_held.rank(number, m_buckets.size());
        if (!m_held.has(number)) {
            m_buckets.insert(m_buckets.begin() + std::ptrdiff_t(place), Bucket());
            m_held.add(number);
        }
        return m_buckets[place];
    }

    // A new entry for a key the map does not hold yet.
    V& append(const K& key, V value) {
        const uint64 hash = keyHash(key);
        // Sized before the entry exists, so a failed allocation leaves the map as it was.
        const uint64 count = size() + 1;
        if (m_index.active() ? m_index.fullFor(count) : count >= kIndexFrom) reindex(count);
        Bucket& bucket = bucketOf(hash);
        Node* node = new Node{Entry{hash, key, std::move(value)}};
        bucket.append(node);
        if (m_index.active()) m_index.insert(spotOf(node->entry), node);
        return node->entry.value;
    }

    // A fresh index of the present entries, with room for `count`.
    void reindex(uint64 count) {
        m_index.reset(count);
        for (Bucket& bucket : m_buckets)
            for (Node* node = bucket.firstNode(); node; node = node->next)
                m_index.insert(spotOf(node->entry), node);
    }

    impl::BucketMask m_held;
    // The held buckets in bucket order; moved, never copied, when the array grows.
    std::vector<Bucket> m_buckets;
    impl::MapIndex<Node> m_index;
};

}  // namespace qm::ds
