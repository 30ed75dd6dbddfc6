#pragma once

#include <cstdlib>
#include <limits>
#include <new>

#include "corelib/types.h"

namespace qm::vessa_sdk::impl {

class Input;

// The inputs whose Node value holds a node: most nodes of a large scene are held by one (an
// instance by its group's element), so the first sits in the list itself and only a second one
// makes a heap block, which then grows by doubling. Unordered by contract: the last entry fills
// a removed one's place.
class ReferrerList {
public:
    ReferrerList() = default;
    ReferrerList(const ReferrerList&) = delete;
    ReferrerList& operator=(const ReferrerList&) = delete;
    ~ReferrerList() {
        if (m_capacity > 1) std::free(m_entries.many);
    }

    uint64 size() const { return m_size; }
    Input* const* begin() const { return m_capacity > 1 ? m_entries.many : &m_entries.one; }
    Input* const* end() const { return begin() + m_size; }
    Input* operator[](uint64 index) const { return begin()[index]; }
    Input* back() const { return begin()[m_size - 1]; }
    void set(uint64 index, Input* input) { entries()[index] = input; }

    void push_back(Input* input) {
        if (m_size == m_capacity) grow();
        entries()[m_size++] = input;
    }
    void pop_back() { --m_size; }

private:
    Input** entries() { return m_capacity > 1 ? m_entries.many : &m_entries.one; }

    void grow() {
        // No node is held by four billion inputs; a count past 32 bits fails like any
        // impossible request.
        const uint64 capacity = m_capacity < 2 ? 2 : uint64(m_capacity) * 2;
        if (capacity > std::numeric_limits<uint32>::max()) throw std::bad_alloc();
        if (m_capacity == 0) {
            m_capacity = 1;
            return;
        }
        void* block = m_capacity > 1 ? std::realloc(m_entries.many, capacity * sizeof(Input*))
                                     : std::malloc(capacity * sizeof(Input*));
        if (!block) throw std::bad_alloc();
        auto* grown = static_cast<Input**>(block);
        if (m_capacity == 1) grown[0] = m_entries.one;
        m_entries.many = grown;
        m_capacity = uint32(capacity);
    }

    union Entries {
        Input* one;
        Input** many;
    } m_entries{nullptr};
    uint32 m_size = 0;
    uint32 m_capacity = 0;
};

}  // namespace qm::vessa_sdk::impl
