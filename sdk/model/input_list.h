#pragma once

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "corelib/types.h"

// A node's ordered list of inputs. Lookups read it without a lock while another thread may append
// (under the node's input-list lock): a growing list copies its entries into a new block and keeps
// the old one, unchanged, until the list goes, so a reader that took the old block never reads
// freed memory. The count is published after the entry it adds, and the block before the count,
// so a reader that loads the count first always finds that many entries in the block it loads
// next. Every other change (removal, reordering) still needs the lookups to be quiet.
namespace qm::vessa_sdk::impl {

class Input;

class InputList {
public:
    InputList() = default;
    InputList(const InputList&) = delete;
    InputList& operator=(const InputList&) = delete;
    ~InputList() { release(m_block.load(std::memory_order_relaxed)); }

    // ---- For lookups, from any thread ----
    uint64 size() const { return m_size.load(std::memory_order_acquire); }
    bool empty() const { return size() == 0; }
    // The entry at `index` (below a size read before), loaded with acquire: a node makes a
    // shared input its own in place while other threads read its list (see replace).
    Input* at(uint64 index) const {
        return std::atomic_ref<Input*>(entries(m_block.load(std::memory_order_acquire))[index])
            .load(std::memory_order_acquire);
    }

    // ---- Under the node's input-list lock, or while no other thread can see the node ----
    void push_back(Input* input) {
        const uint32 count = m_size.load(std::memory_order_relaxed);
        if (count == m_capacity) grow(m_capacity == 0 ? 2 : uint64(m_capacity) * 2);
        entries(m_block.load(std::memory_order_relaxed))[count] = input;
        m_size.store(count + 1, std::memory_order_release);
    }
    // Room for `capacity` entries in all.
    void reserve(uint64 capacity) {
        if (capacity > m_capacity) grow(capacity);
    }
    void replace(uint64 index, Input* input) {
        std::atomic_ref<Input*>(begin()[index]).store(input, std::memory_order_release);
    }
    int64 find(const Input* input) const {
        for (uint64 i = 0; i < size(); ++i)
            if (begin()[i] == input) return int64(i);
        return -1;
    }
    // False for an index past the end; the later entries move down in order.
    bool erase_at(uint64 index) {
        const uint64 count = size();
        if (index >= count) return false;
        Input** first = begin();
        std::memmove(first + index, first + index + 1, (count - index - 1) * sizeof(Input*));
        m_size.store(uint32(count - 1), std::memory_order_release);
        return true;
    }
    // Entries in place, for reordering and for walks no other thread can disturb.
    Input** begin() const { return entries(m_block.load(std::memory_order_relaxed)); }
    Input** end() const { return begin() + size(); }
    void swap(InputList& other) {
        Block* block = m_block.load(std::memory_order_relaxed);
        m_block.store(other.m_block.load(std::memory_order_relaxed), std::memory_order_relaxed);
        other.m_block.store(block, std::memory_order_relaxed);
        const uint32 count = m_size.load(std::memory_order_relaxed);
        m_size.store(other.m_size.load(std::memory_order_relaxed), std::memory_order_relaxed);
        other.m_size.store(count, std::memory_order_relaxed);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    // The entries follow the header. `retired` is the block this one replaced, kept for readers
    // that may still be scanning it.
    struct Block {
        Block* retired;
    };

    static Input** entries(Block* block) {
        return block ? reinterpret_cast<Input**>(block + 1) : nullptr;
    }

    void grow(uint64 capacity) {
        // No node holds four billion inputs; a count past 32 bits fails like any impossible
        // request.
        if (capacity > std::numeric_limits<uint32>::max()) throw std::bad_alloc();
        auto* grown = static_cast<Block*>(std::malloc(sizeof(Block) + capacity * sizeof(Input*)));
        if (!grown) throw std::bad_alloc();
        Block* old = m_block.load(std::memory_order_relaxed);
        grown->retired = old;
        const uint32 count = m_size.load(std::memory_order_relaxed);
        if (count) std::memcpy(entries(grown), entries(old), count * sizeof(Input*));
        m_block.store(grown, std::memory_order_release);
        m_capacity = uint32(capacity);
    }

    static void release(Block* block) {
        while (block) {
            Block* retired = block->retired;
            std::free(block);
            block = retired;
        }
    }

    std::atomic<Block*> m_block{nullptr};
    // Four bytes each: a scene may hold millions of nodes.
    std::atomic<uint32> m_size{0};
    uint32 m_capacity = 0;
};

}  // namespace qm::vessa_sdk::impl
