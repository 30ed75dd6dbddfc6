#pragma once

#include <vector>

#include "corelib/hash_map.h"
#include "corelib/types.h"

namespace qm::vessa_sdk::impl {

// The sequence numbers taken under one base name. Automatic names take the numbers from 0 up, so
// the low numbers are bits of one array, which a search for the next free number walks in place;
// the array covers only as many numbers as a few bytes per held number pay for, and higher
// numbers (a name like box4000000000) are kept apart. The all-ones number, which every type's
// first automatic name asks for (a name without digits), is a flag of its own.
class SequenceSet {
public:
    // Inline: every node a scene makes or reads asks a few times.
    bool contains(uint64 sequence) const {
        if (sequence < covered()) return (m_bits[sequence >> 6] >> (sequence & 63)) & 1;
        if (sequence == kAllOnes) return m_allOnes;
        return m_high.find(sequence) != nullptr;
    }
    void insert(uint64 sequence) {
        if (sequence >= covered()) return insertBeyond(sequence);
        uint64& word = m_bits[sequence >> 6];
        const uint64 bit = uint64(1) << (sequence & 63);
        m_count += (word & bit) == 0;
        word |= bit;
    }
    void erase(uint64 sequence);

private:
    static constexpr uint64 kAllOnes = ~uint64(0);

    uint64 covered() const { return m_bits.size() * 64; }
    // A number the array does not cover yet.
    void insertBeyond(uint64 sequence);
    // Widens the array to hold `sequence` when the held numbers pay for it; false when not.
    bool cover(uint64 sequence);

    std::vector<uint64> m_bits;
    ds::HashMap<uint64, bool> m_high;
    bool m_allOnes = false;
    uint64 m_count = 0;
};

}  // namespace qm::vessa_sdk::impl
