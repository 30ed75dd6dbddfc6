#pragma once

#include <algorithm>

namespace qm::vessa::korvel::cpu::guiding {

// Sorts eight values ascending with Batcher's odd-even merge network: 19 compare-exchanges in
// a fixed order, no branch on the data.
inline void sortEight(float (&v)[8]) {
    constexpr int kPairs[19][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6},
                                   {5, 7}, {1, 2}, {5, 6}, {0, 4}, {1, 5}, {2, 6}, {3, 7},
                                   {2, 4}, {3, 5}, {1, 2}, {3, 4}, {5, 6}};
    for (const auto& [a, b] : kPairs) {
        const float low = std::min(v[a], v[b]);
        const float high = std::max(v[a], v[b]);
        v[a] = low;
        v[b] = high;
    }
}

}  // namespace qm::vessa::korvel::cpu::guiding
