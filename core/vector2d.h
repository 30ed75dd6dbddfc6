#pragma once

#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <utility>

#include "corelib/math_vectors.h"
#include "corelib/types.h"

namespace qm::vessa {

// A row-major 2-D array: element (x, y) is data[x + y * width]. Empty (no data, no size), owned
// (count = width * height elements from the allocator) or a borrowed view of memory owned
// elsewhere (both sizes non-zero, count 0), which is never freed. Contents do not survive a
// resize, and new elements are not initialised.
template <class T>
struct Vector2d {
    // Blocks come from malloc and are never constructed or destroyed element by element.
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

    T* data = nullptr;
    uint32 width = 0;
    uint32 height = 0;
    uint32 count = 0;

    Vector2d() = default;
    Vector2d(const Vector2d&) = delete;
    Vector2d& operator=(const Vector2d&) = delete;
    Vector2d(Vector2d&& other) noexcept { takeFrom(other); }
    Vector2d& operator=(Vector2d&& other) noexcept {
        if (this != &other) {
            free();
            takeFrom(other);
        }
        return *this;
    }
    ~Vector2d() { free(); }

    // False, leaving the array empty, when width * height exceeds 32 bits or the block cannot be
    // had. A zero width or height succeeds with no elements.
    bool resize(math::Vec2u size) {
        free();
        const uint64 n = uint64(size.x) * uint64(size.y);
        if (n > UINT32_MAX) return false;
        // n fits 32 bits, so the byte count cannot overflow 64.
        T* block = static_cast<T*>(std::malloc(n * sizeof(T)));
        if (!block && n != 0) return false;
        data = block;
        width = size.x;
        height = size.y;
        count = uint32(n);
        return true;
    }

    // A view of `memory`; with a zero width or height the array stays empty.
    void wrap(T* memory, math::Vec2u size) {
        free();
        if (size.x == 0 || size.y == 0) return;
        data = memory;
        width = size.x;
        height = size.y;
    }

    // Owned blocks, zero-element ones included, go back to the allocator; views are only dropped.
    void free() {
        if (data && (count != 0 || width == 0 || height == 0)) std::free(data);
        data = nullptr;
        width = height = count = 0;
    }

    bool isEmpty() const { return width == 0 || height == 0; }
    math::Vec2u size() const { return {width, height}; }
    // Elements held, for an owned array and a view alike.
    uint64 elementCount() const { return uint64(width) * height; }
    T& at(uint32 x, uint32 y) { return data[uint64(x) + uint64(y) * width]; }
    const T& at(uint32 x, uint32 y) const { return data[uint64(x) + uint64(y) * width]; }

private:
    void takeFrom(Vector2d& other) {
        data = std::exchange(other.data, nullptr);
        width = std::exchange(other.width, 0);
        height = std::exchange(other.height, 0);
        count = std::exchange(other.count, 0);
    }
};

}  // namespace qm::vessa
