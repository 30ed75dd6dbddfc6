#pragma once

#include "corelib/math_vectors.h"
#include "corelib/types.h"

namespace qm::vessa {

// The remaining work of a worker of the old pools: `count` items from `first`, or, with a count
// of 1, one rectangle [start, end) worked row by row, left to right, from the cursor.
struct WorkRange {
    uint32 first = 0;
    uint32 count = 0;
    math::Vec2u cursor;
    math::Vec2u start;
    math::Vec2u end;
    math::Vec2u size;

    // Hands about half of the remaining work to `receiver`: the upper half of the items, or part
    // of the rectangle (the lower rows when more rows remain than the rectangle is wide, else the
    // columns right of the middle from the cursor row on, or, with the cursor at or right of the
    // middle, the columns left of it from the next row on). False when nothing is handed: no
    // item to spare, a rectangle narrower than 4 pixels or without a row left to share.
    bool split(WorkRange& receiver);

    // The pixels left to work, over every pass still to come; 0 when split could hand nothing
    // (no pass left, a rectangle narrower than 4 pixels, or only the right half of its last row
    // left), so that a thief never waits on a range it cannot share.
    uint64 remaining() const;
};

}  // namespace qm::vessa
