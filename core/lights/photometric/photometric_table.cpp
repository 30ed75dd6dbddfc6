#include "core/lights/photometric/photometric_table.h"

#include <cmath>
#include <utility>

namespace qm::vessa {

namespace {

// The largest float below count - 1; 0 for a single entry, which has no next one to blend.
float stepBelowLast(uint32 count) {
    return count > 1 ? std::nextafter(float(count - 1), 0.0f) : 0.0f;
}

}  // namespace

bool PhotometricTable::assign(ds::Vector<float>&& source, uint32 rows, uint32 perRow) {
    values = ds::Vector<float>();
    horizontalCount = verticalCount = 0;
    horizontalScale = verticalScale = 0;
    m_verticalStep = m_horizontalStep = 0;
    if (rows == 0 || perRow == 0 || source.size() != uint64(rows) * perRow) return false;
    values = std::move(source);
    horizontalCount = rows;
    verticalCount = perRow;
    horizontalScale = stepBelowLast(rows);
    verticalScale = stepBelowLast(perRow);
    m_verticalStep = perRow > 1 ? 1 : 0;
    m_horizontalStep = rows > 1 ? perRow : 0;
    return true;
}

void PhotometricTable::setAngles(float vMin, float vMax, float hMin, float hMax, uint8 mode,
                                 float shift) {
    verticalMin = vMin;
    verticalMax = vMax;
    horizontalMin = hMin;
    horizontalMax = hMax;
    symmetry = mode;
    horizontalShift = shift;
    // A range of no width gives an infinite or NaN position: outside it, as the quotient would.
    m_inverseVerticalRange = 1.0f / (vMax - vMin);
    // The measured range of each folding symmetry, 90, 180 and 360 degrees, over the rows.
    static constexpr float kPerRange[] = {0, 0.6366198f, 0.31830987f, 0.15915494f};
    m_rowsPerRadian = mode <= kFull ? kPerRange[mode] * horizontalScale : 0;
    m_firstMirror = mode == kQuadrant || mode == kBilateral ? 6.2831855f : INFINITY;
    m_secondMirror = mode == kQuadrant ? 3.1415927f : INFINITY;
}

}  // namespace qm::vessa
