#pragma once

#include <algorithm>

#include "corelib/vessa_vector.h"

namespace qm::vessa {

// Drops from `list` every pointer that `dropped` holds, keeping the order of the rest. When any
// went, the list's block is replaced by one of exactly the remaining length (none when nothing
// remains); false, with the list unchanged, when that block can't be had.
template <class T>
bool removeAll(Vector<T*>& list, const Vector<T*>& dropped) {
    const auto isDropped = [&](T* item) {
        return std::find(dropped.begin(), dropped.end(), item) != dropped.end();
    };
    const uint64 remaining =
        uint64(std::count_if(list.begin(), list.end(), [&](T* item) { return !isDropped(item); }));
    if (remaining == list.size()) return true;
    Vector<T*> kept;
    if (remaining > 0 && !kept.create(remaining)) return false;
    std::copy_if(list.begin(), list.end(), kept.begin(), [&](T* item) { return !isDropped(item); });
    list = std::move(kept);
    return true;
}

}  // namespace qm::vessa
