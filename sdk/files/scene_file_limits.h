#pragma once

#include "corelib/types.h"

// What one read of a scene file may ask of memory and time, whatever the file says: both file
// forms refuse the same things.
namespace qm::vessa_sdk::impl {

// The deepest input path a file may name: every level is an input inside the one before, and
// the node model walks them recursively.
inline constexpr uint64 kMaxInputPathDepth = 64;

// The elements that the indices of one read may skip over: each is made with its defaults, so a
// few bytes of text could otherwise ask for millions of them.
inline constexpr uint64 kMaxSkippedElementsPerRead = uint64{1} << 16;

// The zero bytes a buffer may hold beyond the elements its text gives.
inline constexpr uint64 kMaxZeroFilledBufferBytes = 4096;

// The skipped elements one read has left; a spent budget ends the read.
class ArrayGrowthBudget {
public:
    // Takes `skipped` elements; false, taking nothing, when fewer are left.
    bool take(uint64 skipped) {
        if (skipped > m_left) {
            m_spent = true;
            return false;
        }
        m_left -= skipped;
        return true;
    }
    bool spent() const { return m_spent; }

private:
    uint64 m_left = kMaxSkippedElementsPerRead;
    bool m_spent = false;
};

}  // namespace qm::vessa_sdk::impl
