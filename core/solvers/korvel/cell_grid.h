#pragma once

#include "core/image/half_float.h"
#include "core/image/image_float.h"
#include "corelib/math_vectors.h"
#include "corelib/vessa_vector.h"

namespace qm::vessa::korvel::cpu {

// The path stages' grid of 16 x 16 sub-pixel cells over the image at twice its resolution, with
// a single-float image at that resolution.
struct CellGrid {
    struct Cell {
        half low;
        half high;
        uint16 raw;
    };

    // Sizes the grid and the image for the resolution; false, with both released, when either
    // cannot be had. The cells' values are left to resetCells.
    bool resize(math::Vec2u resolution);
    // Every cell becomes {0, 0.001, 1}, the halves rounded to the nearest even.
    void resetCells();
    void release();

    math::Vec2u size;       // the image
    math::Vec2u doubled;    // twice the image
    math::Vec2u padded;     // twice the image, rounded up to multiples of 16
    math::Vec2u cellCount;  // ceil(2 size / 16)
    ImageFloat image;       // 2x
    Vector<Cell> cells;     // row-major, cellCount.x per row
};

}  // namespace qm::vessa::korvel::cpu
