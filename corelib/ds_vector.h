#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "corelib/types.h"

namespace qm::ds {

// The plain growable array {items, count, capacity} behind typed vectors, string lists, hash-map
// buckets and byte blocks.
//
// Storage is exact: construction, assignment, reserve and resize allocate precisely the number
// of slots asked for; only appends and inserts over-allocate, by doubling (2 when empty).
// reserve(n) is an exact-capacity request, so below the count it truncates.
//
// Trivially copyable elements live in a raw block and move as bytes; the slots past the count
// hold nothing. Other elements (handles, records holding handles) are constructed in every slot,
// the unused ones default-constructed, so a removed handle releases its reference at once.
//
// Allocation failure throws std::bad_alloc and leaves the vector as it was.
template <class T>
class Vector {
    static constexpr bool kRawElements = std::is_trivially_copyable_v<T>;
    static_assert(alignof(T) <= alignof(std::max_align_t), "blocks come from malloc");

public:
    using value_type = T;

    Vector() = default;
    Vector(std::initializer_list<T> values) : Vector(values.begin(), values.end()) {}
    Vector(const T* first, const T* last) {
        const uint64 count = uint64(last - first);
        adopt(makeBlock(count, first, count), count, count);
    }
    // count elements, each a copy of value when fill is set; otherwise raw elements are left
    // uninitialised and others default-constructed. The block is adopted before the fill, so a
    // copy that throws midway leaves nothing behind.
    Vector(uint64 count, bool fill, const T& value) : Vector() {
        adopt(makeBlock(count, nullptr, 0), count, count);
        if (fill) std::fill_n(m_items, count, value);
    }
    // An empty source gives an empty copy without a block: a copied hash map would otherwise
    // allocate for each of its empty buckets.
    Vector(const Vector& other) {
        if (other.m_count)
            adopt(makeBlock(other.m_count, other.m_items, other.m_count), other.m_count,
                  other.m_count);
    }
    Vector(Vector&& other) noexcept { swap(other); }
    ~Vector() { destroyBlock(m_items, m_capacity); }

    Vector& operator=(const Vector& other) {
        if (this != &other) {
            Vector copy(other);
            swap(copy);
        }
        return *this;
    }
    // Takes the source's block; the destination's previous block is freed and the source left
    // empty.
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            Vector taken(std::move(other));
            swap(taken);
        }
        return *this;
    }

    // Access; nothing here checks its argument.
    uint64 size() const { return m_count; }
    uint64 capacity() const { return m_capacity; }
    bool empty() const { return m_count == 0; }
    T* data() { return m_items; }
    const T* data() const { return m_items; }
    const T* cdata() const { return m_items; }
    T* begin() { return m_items; }
    const T* begin() const { return m_items; }
    T* end() { return m_items + m_count; }
    const T* end() const { return m_items + m_count; }
    T& front() { return m_items[0]; }
    const T& front() const { return m_items[0]; }
    T& back() { return m_items[m_count - 1]; }
    const T& back() const { return m_items[m_count - 1]; }
    T& operator[](uint64 i) { return m_items[i]; }
    const T& operator[](uint64 i) const { return m_items[i]; }

    // Index of the first element equal to value, -1 when none.
    int64 find(const T& value) const {
        for (uint64 i = 0; i < m_count; ++i)
            if (m_items[i] == value) return int64(i);
        return -1;
    }
    bool contains(const T& value) const { return find(value) != -1; }

    void push_back(const T& value) { append(value); }
    void push_back(T&& value) { append(std::move(value)); }
    Vector& operator<<(const T& value) {
        push_back(value);
        return *this;
    }

    // index may be 0 .. count; a full vector doubles first.
    void insert(uint64 index, const T& value) { insertValue(index, value); }
    void insert(uint64 index, T&& value) { insertValue(index, std::move(value)); }

    void pop_back() {
        if (m_count == 0) return;
        clearSlot(--m_count);
    }

    bool erase_at(uint64 index) {
        if (index >= m_count) return false;
        extract(index);
        return true;
    }

    // Removes and returns the element at index (which must be below the count); the later
    // elements move down in order.
    T extract(uint64 index) {
        T removed(std::move(m_items[index]));
        std::move(m_items + index + 1, m_items + m_count, m_items + index);
        clearSlot(--m_count);
        return removed;
    }

    // Removes every element equal to value in one pass, keeping the order of the others; returns
    // how many. The value is copied first: it may be one of the elements that move.
    uint64 erase(const T& value) {
        const T target(value);
        uint64 kept = 0;
        for (uint64 i = 0; i < m_count; ++i) {
            if (m_items[i] == target) continue;
            if (kept != i) m_items[kept] = std::move(m_items[i]);
            ++kept;
        }
        const uint64 removed = m_count - kept;
        while (m_count > kept) clearSlot(--m_count);
        return removed;
    }

    void clear() { reallocate(0); }
    // Removes every element but keeps the block, for a vector that is filled again to about its
    // size; the slots are cleared as those that fall out of use are.
    void clear_keeping_block() {
        if constexpr (kRawElements) {
            if (m_count) std::memset(static_cast<void*>(m_items), 0, m_count * sizeof(T));
            m_count = 0;
        } else {
            while (m_count > 0) clearSlot(--m_count);
        }
    }

    // count copies of value in a new block of exactly count slots.
    void assign(uint64 count, const T& value) {
        Vector filled(count, true, value);
        swap(filled);
    }

    void reserve(uint64 n) { reallocate(n); }

    // Sets the count and, unless it is unchanged, the capacity to exactly count.
    void resize(uint64 count, bool fill = false, const T& value = T()) {
        if (count == m_count) return;
        const T copy(value);
        reallocate(count);
        if (fill && m_count < count) std::fill(m_items + m_count, m_items + count, copy);
        m_count = count;
    }

    void swap(Vector& other) noexcept {
        std::swap(m_items, other.m_items);
        std::swap(m_count, other.m_count);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    // Exactly n slots keeping the first min(count, n) elements; 0 frees everything. The new
    // block is complete before the old one goes, so a failed allocation changes nothing.
    void reallocate(uint64 n) {
        if (n == 0) {
            destroyBlock(m_items, m_capacity);
            m_items = nullptr;
            m_count = m_capacity = 0;
            return;
        }
        if (n == m_capacity) return;
        const uint64 kept = std::min(m_count, n);
        if constexpr (kRawElements) {
            // Bytes move as they are: realloc may grow in place or remap the pages of a large
            // block instead of copying them, and keeps the old block when it fails.
            T* block = static_cast<T*>(std::realloc(m_items, blockBytes(n)));
            if (!block) throw std::bad_alloc();
            return adopt(block, kept, n);
        }
        T* block = makeBlock(n, m_items, kept);
        destroyBlock(m_items, m_capacity);
        adopt(block, kept, n);
    }

    void adopt(T* block, uint64 count, uint64 capacity) {
        m_items = block;
        m_count = count;
        m_capacity = capacity;
    }

    // A full vector doubles first; the value may live in the block about to be replaced or
    // shifted, so it is taken out before either happens. The count grows only once the slot
    // holds the value, so a copy that throws adds nothing.
    template <class U>
    void append(U&& value) {
        if (m_count < m_capacity) {
            m_items[m_count] = std::forward<U>(value);
            ++m_count;
            return;
        }
        T kept(std::forward<U>(value));
        grow();
        m_items[m_count] = std::move(kept);
        ++m_count;
    }

    template <class U>
    void insertValue(uint64 index, U&& value) {
        if (index == m_count) return append(std::forward<U>(value));
        T kept(std::forward<U>(value));
        if (m_count == m_capacity) grow();
        std::move_backward(m_items + index, m_items + m_count, m_items + m_count + 1);
        m_items[index] = std::move(kept);
        ++m_count;
    }

    void grow() { reallocate(m_capacity == 0 ? 2 : m_capacity * 2); }

    // A slot that falls out of use reads as zero bytes (raw) or holds a default element.
    void clearSlot(uint64 i) {
        if constexpr (kRawElements)
            std::memset(static_cast<void*>(m_items + i), 0, sizeof(T));
        else
            m_items[i] = T();
    }

    // A block of n slots whose first `kept` elements are copies of source[0 .. kept).
    static T* makeBlock(uint64 n, const T* source, uint64 kept) {
        const uint64 bytes = blockBytes(n);
        T* block = static_cast<T*>(std::malloc(bytes));
        if (!block && bytes) throw std::bad_alloc();
        if constexpr (kRawElements) {
            if (kept) std::memcpy(static_cast<void*>(block), source, kept * sizeof(T));
        } else {
            uint64 built = 0;
            try {
                std::uninitialized_copy_n(source, kept, block);
                built = kept;
                std::uninitialized_value_construct_n(block + kept, n - kept);
            } catch (...) {
                std::destroy_n(block, built);
                std::free(block);
                throw;
            }
        }
        return block;
    }

    // A byte size that overflows fails like any other impossible request.
    static uint64 blockBytes(uint64 n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        return n * sizeof(T);
    }

    static void destroyBlock(T* block, uint64 capacity) {
        if constexpr (!kRawElements)
            if (block) std::destroy_n(block, capacity);
        std::free(block);
    }

    T* m_items = nullptr;
    uint64 m_count = 0;
    uint64 m_capacity = 0;
};

}  // namespace qm::ds
