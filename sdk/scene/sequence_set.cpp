#include "sdk/scene/sequence_set.h"

#include <algorithm>

namespace qm::vessa_sdk::impl {

namespace {

// Numbers below this always fit in the array; above it the array may cover at most this many
// bits per held number.
constexpr uint64 kAlwaysCovered = 4096;
constexpr uint64 kBitsPerNumber = 8;

}  // namespace

void SequenceSet::insertBeyond(uint64 sequence) {
    if (contains(sequence)) return;
    ++m_count;
    if (sequence == kAllOnes)
        m_allOnes = true;
    else if (cover(sequence))
        m_bits[sequence >> 6] |= uint64(1) << (sequence & 63);
    else
        m_high.set(sequence, true);
}

void SequenceSet::erase(uint64 sequence) {
    if (!contains(sequence)) return;
    --m_count;
    if (sequence < covered())
        m_bits[sequence >> 6] &= ~(uint64(1) << (sequence & 63));
    else if (sequence == kAllOnes)
        m_allOnes = false;
    else
        m_high.erase(sequence);
}

// The array at least doubles when it grows, and the numbers kept apart that it then covers move
// in, so every number is in exactly one place.
bool SequenceSet::cover(uint64 sequence) {
    if (sequence < covered()) return true;
    const uint64 affordable = kAlwaysCovered + kBitsPerNumber * m_count;
    if (sequence >= affordable) return false;
    const uint64 wanted = std::min(std::max(sequence + 1, covered() * 2), affordable);
    m_bits.resize((wanted + 63) / 64, 0);
    for (uint64 moved : m_high.keys()) {
        if (moved >= covered()) continue;
        m_high.erase(moved);
        m_bits[moved >> 6] |= uint64(1) << (moved & 63);
    }
    return true;
}

}  // namespace qm::vessa_sdk::impl
