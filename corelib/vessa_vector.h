#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "corelib/types.h"

namespace qm::vessa {

namespace impl {

// A block of `bytes` to replace one of `old` bytes, unless that adds more than 4 MiB: then the
// old size rounded down to 4 MiB plus 4 MiB (plus 6 MiB when that would add under 2 MiB), so
// large arrays grow in steps of 2 to 6 MiB instead of doubling.
constexpr uint64 steppedBlockBytes(uint64 bytes, uint64 old) {
    constexpr uint64 kStep = uint64(4) << 20;
    constexpr uint64 kHalfStep = uint64(2) << 20;
    if (bytes - old > kStep) {
        bytes = old / kStep * kStep + kStep;
        if (bytes - old < kHalfStep) bytes += kHalfStep;
    }
    return bytes;
}

// Block size in bytes for an array that needs `need` bytes and holds `old`: a power of two
// with at least a quarter to spare, stepped as above.
constexpr uint64 grownBlockBytes(uint64 need, uint64 old) {
    uint64 bytes = 16;
    if (need > 16) {
        const uint64 p = std::bit_ceil(need);
        bytes = need < p / 4 * 3 ? p : 2 * p;
    }
    return steppedBlockBytes(bytes, old);
}

}  // namespace impl

// The renderer's array {items, size, capacity, borrowed} for meshes, images and tables.
//
// Every owned block has room for kSpare elements past the capacity (32 bytes' worth, at least
// one), so vectorised readers and the ray-tracing kernel may read past the last element. The
// array can view memory it does not own (wrap); such memory is never freed. Allocation failure
// is a false result of create(), never an exception: callers name the array when they report it.
//
// Plain elements are left uninitialised and create() of an unchanged capacity keeps the block;
// elements that need construction (zeroed records, handles, nested arrays) are value-initialised
// in every slot, spares included, and always get a fresh block.
//
// Elements aligned beyond malloc's guarantee (32-byte records read as whole vectors) get blocks
// of their alignment; such blocks are never moved by realloc, which would not keep it.
//
// N has no meaning here; every array of the renderer uses 1.
template <class T, int N = 1>
class Vector {
    static_assert(N == 1, "the renderer's arrays have no second dimension");
    static constexpr bool kOverAligned = alignof(T) > alignof(std::max_align_t);
    static constexpr bool kPlain =
        std::is_trivially_default_constructible_v<T> && std::is_trivially_copyable_v<T>;
    // Elements that may move as bytes, and whose fresh slots can be made without failing.
    static constexpr bool kBytewise =
        std::is_trivially_copyable_v<T> && std::is_nothrow_default_constructible_v<T>;

public:
    static constexpr uint64 kSpare = sizeof(T) >= 32 ? 1 : 32 / sizeof(T);

    Vector() = default;
    Vector(const Vector&) = delete;
    Vector& operator=(const Vector&) = delete;
    Vector(Vector&& other) noexcept { swap(other); }
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            release();
            swap(other);
        }
        return *this;
    }
    ~Vector() { release(); }

    // Exactly n elements; false, with the vector empty, when the memory can't be had.
    bool create(uint64 n) {
        if constexpr (kPlain) {
            if (!m_borrowed && m_capacity == n) {
                m_size = n;
                return true;
            }
        }
        release();
        if (!fitsInMemory(n)) return false;
        const uint64 slots = n + kSpare;
        T* block = allocateBlock(slots);
        if (!block) return false;
        if constexpr (!kPlain) {
            try {
                std::uninitialized_value_construct_n(block, slots);
            } catch (...) {
                std::free(block);
                return false;
            }
        }
        m_items = block;
        m_size = m_capacity = n;
        return true;
    }

    // Appends one slot and returns it (uninitialised for plain elements). A borrowed array is
    // first copied into a block of its own. Null when the larger block can't be had; the array
    // is then unchanged.
    T* push_back() {
        if (m_size < m_capacity) return m_items + m_size++;
        const uint64 bytes = impl::grownBlockBytes((m_size + 1) * sizeof(T), m_size * sizeof(T));
        const uint64 capacity = (bytes + sizeof(T) - 1) / sizeof(T);
        if constexpr (kBytewise && !kOverAligned) {
            if (m_items && !m_borrowed) {
                if (!reallocate(capacity)) return nullptr;
                return m_items + m_size++;
            }
        }
        Vector grown;
        if (!grown.create(capacity)) return nullptr;
        transfer(m_items, m_size, grown.m_items, m_borrowed);
        grown.m_size = m_size + 1;
        *this = std::move(grown);
        return m_items + m_size - 1;
    }

    // Drops the last element; its slot stays for the next push_back, a record in it reset to a
    // new one. Nothing on an empty array.
    void pop_back() {
        if (m_size == 0) return;
        --m_size;
        if constexpr (!kPlain) m_items[m_size] = T();
    }

    // Views the n elements at p without owning them; owned storage is released first.
    void wrap(T* p, uint64 n) {
        release();
        if (!p || n == 0) return;
        m_items = p;
        m_size = n;
        m_borrowed = true;
    }

    // Frees an owned block (never a borrowed one) and leaves the vector empty.
    void release() {
        if (!m_borrowed && m_items) {
            if constexpr (!kPlain) std::destroy_n(m_items, m_capacity + kSpare);
            std::free(m_items);
        }
        m_items = nullptr;
        m_size = m_capacity = 0;
        m_borrowed = false;
    }

    uint64 size() const { return m_size; }
    uint64 capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    bool borrowed() const { return m_borrowed; }
    T* data() { return m_items; }
    const T* data() const { return m_items; }
    T* begin() { return m_items; }
    const T* begin() const { return m_items; }
    T* end() { return m_items + m_size; }
    const T* end() const { return m_items + m_size; }
    T& operator[](uint64 i) { return m_items[i]; }
    const T& operator[](uint64 i) const { return m_items[i]; }

private:
    static bool fitsInMemory(uint64 n) {
        return n <= UINT64_MAX - kSpare && n + kSpare <= UINT64_MAX / sizeof(T);
    }

    // An uninitialised block of `slots` elements; aligned_alloc's blocks are freed by free() as
    // malloc's are. sizeof(T) is a multiple of its alignment, as aligned_alloc requires.
    static T* allocateBlock(uint64 slots) {
        if constexpr (kOverAligned)
            return static_cast<T*>(std::aligned_alloc(alignof(T), slots * sizeof(T)));
        else
            return static_cast<T*>(std::malloc(slots * sizeof(T)));
    }

    // Moves an owned block of bytewise elements to `capacity` (+ spares) slots with realloc,
    // which grows in place or remaps the pages of a large block where copying would cost the
    // whole array at every 4 MiB step. Slots past the elements start as create() makes them.
    bool reallocate(uint64 capacity) {
        if (!fitsInMemory(capacity)) return false;
        T* block = static_cast<T*>(std::realloc(m_items, (capacity + kSpare) * sizeof(T)));
        if (!block) return false;
        if constexpr (!kPlain)
            std::uninitialized_value_construct_n(block + m_size, capacity + kSpare - m_size);
        m_items = block;
        m_capacity = capacity;
        return true;
    }

    // Copies (keepSource: borrowed memory stays as it was) or moves n elements into a new block.
    static void transfer(T* from, uint64 n, T* to, bool keepSource) {
        if constexpr (kPlain) {
            if (n) std::memcpy(static_cast<void*>(to), from, n * sizeof(T));
        } else if constexpr (std::is_copy_assignable_v<T>) {
            if (keepSource)
                std::copy(from, from + n, to);
            else
                std::move(from, from + n, to);
        } else {
            std::move(from, from + n, to);
        }
    }

    void swap(Vector& other) noexcept {
        std::swap(m_items, other.m_items);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_borrowed, other.m_borrowed);
    }

    T* m_items = nullptr;
    uint64 m_size = 0;
    uint64 m_capacity = 0;
    bool m_borrowed = false;
};

}  // namespace qm::vessa
