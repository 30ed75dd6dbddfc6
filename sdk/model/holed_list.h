#pragma once

#include "corelib/ds_vector.h"
#include "corelib/types.h"

namespace qm::vessa_sdk::impl {

// Lists whose entries know their places: taking an entry out leaves a hole (null), so that no
// other entry moves, and the holes are squeezed out later in one pass. `place(entry, index)`
// tells each kept entry its new place.
template <class Entry, class Place>
void squeezeHoles(ds::Vector<Entry*>& list, Place&& place) {
    uint64 kept = 0;
    for (Entry* entry : list) {
        if (!entry) continue;
        place(entry, kept);
        list[kept++] = entry;
    }
    list.resize(kept);
}

}  // namespace qm::vessa_sdk::impl
