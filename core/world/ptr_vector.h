#pragma once

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>
#include <vector>

#include "corelib/types.h"
#include "corelib/vessa_vector.h"

namespace qm::vessa {

// Block size in bytes of a pointer list that needs `need` bytes and holds `old`: the smallest
// power of two that holds them, at least 16, in the large steps of the renderer's arrays.
constexpr uint64 ptrVectorBlockBytes(uint64 need, uint64 old) {
    return impl::steppedBlockBytes(std::max<uint64>(16, std::bit_ceil(need)), old);
}

// The engine scene's growable list of pointers {items, count, capacity}. It does not
// own what the pointers point at; the engine scene decides which lists delete their objects.
// A list whose block cannot grow throws the runtime's allocation error.
template <class T>
class PtrVector {
public:
    PtrVector() = default;
    PtrVector(const PtrVector&) = delete;
    PtrVector& operator=(const PtrVector&) = delete;
    ~PtrVector() { reset(); }

    void push_back(T* item) {
        if (m_count == m_capacity) grow();
        m_items[m_count++] = item;
    }

    // Drops every slot holding `item`, keeping the order of the rest; the block stays.
    void removeAll(const T* item) {
        T** kept = std::remove(begin(), end(), item);
        m_count = uint64(kept - m_items);
    }

    // Keeps the first `count` slots; the block stays.
    void truncate(uint64 count) { m_count = std::min(count, m_count); }

    bool contains(const T* item) const { return std::find(begin(), end(), item) != end(); }

    // Frees the block and leaves the list empty.
    void reset() {
        std::free(m_items);
        m_items = nullptr;
        m_count = m_capacity = 0;
    }

    uint64 size() const { return m_count; }
    uint64 capacity() const { return m_capacity; }
    bool empty() const { return m_count == 0; }
    T*& operator[](uint64 i) { return m_items[i]; }
    T* operator[](uint64 i) const { return m_items[i]; }
    T** begin() { return m_items; }
    T** end() { return m_items + m_count; }
    T* const* begin() const { return m_items; }
    T* const* end() const { return m_items + m_count; }

private:
    void grow() {
        const uint64 bytes =
            ptrVectorBlockBytes((m_count + 1) * sizeof(T*), m_capacity * sizeof(T*));
        void* block = std::realloc(m_items, bytes);
        if (!block) throw std::bad_alloc();
        m_items = static_cast<T**>(block);
        m_capacity = bytes / sizeof(T*);
    }

    T** m_items = nullptr;
    uint64 m_count = 0;
    uint64 m_capacity = 0;
};

// Moves the entries from position `first` on that `leaves` picks out of `list` to `removed`;
// the rest keep their order and null entries stay.
template <class T, class Leaves>
void splitFrom(PtrVector<T>& list, uint64 first, Leaves leaves, std::vector<T*>& removed) {
    uint64 kept = 0;
    for (uint64 i = 0; i < list.size(); ++i) {
        T* item = list[i];
        if (i >= first && item && leaves(item))
            removed.push_back(item);
        else
            list[kept++] = item;
    }
    list.truncate(kept);
}

}  // namespace qm::vessa
