#include "core/lights/photometric_table.h"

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

}  // namespace qm::vessa
