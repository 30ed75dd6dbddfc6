/*
 * Derives the doubled, padded and cell sizes from one resolution and allocates both buffers to
 * match, so a resize leaves either a complete grid or an empty one.
 */
#include "core/solvers/korvel/cell_grid.h"

#include <algorithm>

#include "core/solvers/korvel/refused_tables.h"

namespace qm::vessa::korvel::cpu {

namespace {
uint32 roundUp16(uint64 v) {
    return uint32((v + 15) / 16 * 16);
}
}  // namespace

bool CellGrid::resize(math::Vec2u resolution) {
    const uint64 doubledX = uint64(resolution.x) * 2, doubledY = uint64(resolution.y) * 2;
    // 0xFFFFFFF0 is the largest multiple of 16 in 32 bits, so a side up to it still fits after
    // rounding up.
    if (doubledX > 0xFFFFFFF0u || doubledY > 0xFFFFFFF0u) {
        release();
        return false;
    }
    size = resolution;
    doubled = {uint32(doubledX), uint32(doubledY)};
    // A width of 17 doubles to 34, pads to 48 and gives 3 cells.
    padded = {roundUp16(doubledX), roundUp16(doubledY)};
    cellCount = {padded.x / 16, padded.y / 16};
    if (impl::tableRefused(impl::Table::CellGrid) ||
        !cells.create(uint64(cellCount.x) * cellCount.y) || !image.create(doubled)) {
        release();
        return false;
    }
    return true;
}

void CellGrid::resetCells() {
    const Cell fresh{half(0.0f), half(0.001f), 1};
    std::fill_n(cells.data(), cells.size(), fresh);
}

void CellGrid::release() {
    cells.release();
    image.free();
    size = doubled = padded = cellCount = {0, 0};
}

}  // namespace qm::vessa::korvel::cpu
