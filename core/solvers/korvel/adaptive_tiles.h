#pragma once

#include "corelib/types.h"
#include "corelib/vessa_vector.h"

namespace qm::vessa {

// The adaptive sampler's record of one 8 x 8 pixel tile. What the fields hold is the path
// stages' business; a new record has zero values and counts and no links.
struct AdaptiveTile {
    float values[2][64] = {};  // one value per pixel of the tile, twice
    uint64 counts[2] = {};
    int32 links[2] = {-1, -1};
    uint64 total = 0;
};

// The tile records of an image.
class AdaptiveTiles {
public:
    // Releases the records held (never memory it only views) and makes n + 1 new ones. False,
    // with no records, when they cannot be had.
    bool allocate(uint64 n);

    Vector<AdaptiveTile> records;
};

}  // namespace qm::vessa
