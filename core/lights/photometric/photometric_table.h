#pragma once

#include <algorithm>
#include <cmath>

#include "corelib/ds_vector.h"
#include "corelib/types.h"

namespace qm::vessa {

// A light's measured intensity distribution: rows of intensities over the vertical angle, one
// row per horizontal angle, with the symmetry that maps any horizontal angle onto the rows.
// Looked up by every render thread at once; all arithmetic is single precision.
struct PhotometricTable {
    enum Symmetry : uint8 {
        kRotational = 0,  // one row for every horizontal angle
        kQuadrant = 1,    // rows over 0-90 degrees, mirrored into the other quadrants
        kBilateral = 2,   // rows over 0-180 degrees, mirrored about the 0-180 plane
        kFull = 3,        // rows over 0-360 degrees
        kUnsupported = 4,
    };

    ds::Vector<float> values;
    uint32 horizontalCount = 0;  // H, the rows
    uint32 verticalCount = 0;    // V, the values of a row
    // One step below H - 1 and V - 1, so that the upper index of a blend stays in the table;
    // 0 for a single row or value.
    float horizontalScale = 0;
    float verticalScale = 0;
    float verticalMin = 0, verticalMax = 0;      // radians
    float horizontalMin = 0, horizontalMax = 0;  // radians, kept for hosts
    uint8 symmetry = kUnsupported;
    // Added to the horizontal angle before the symmetry folds it: rows that start at another
    // plane than 0 degrees.
    float horizontalShift = 0;

    // Takes `rows` rows of `perRow` values (moved from `source`, which must hold exactly
    // that many) and sets the scales and steps. False, with the table emptied, for no values.
    bool assign(ds::Vector<float>&& source, uint32 rows, uint32 perRow);
    // Sets the ranges (radians), the symmetry and the shift, and what lookups derive from them;
    // after assign, before the first lookup.
    void setAngles(float vMin, float vMax, float hMin, float hMax, uint8 mode, float shift = 0);
    // The intensity toward vertical angle theta in [0, pi] and horizontal angle phi in
    // [0, 2 pi), radians; 0 outside the vertical range or without values.
    float lookup(float theta, float phi) const;

private:
    // The distance from an index to the next value and the next row: 0 where there is none.
    uint32 m_verticalStep = 0;
    uint32 m_horizontalStep = 0;
    // 1 / (verticalMax - verticalMin), and the rows per radian of the folded horizontal angle.
    float m_inverseVerticalRange = 0;
    float m_rowsPerRadian = 0;
    // Twice the angles the symmetry mirrors at (2 pi for the halves, then pi for the
    // quadrants); infinite where it does not.
    float m_firstMirror = INFINITY;
    float m_secondMirror = INFINITY;
};

inline float PhotometricTable::lookup(float theta, float phi) const {
    if (values.empty()) return 0;
    const float u = (theta - verticalMin) * m_inverseVerticalRange;
    if (!(u >= 0) || u >= 1) return 0;
    const float* table = values.data();
    // Both indices are at least 0, where truncation is the conversion to an integer.
    const float a = u * verticalScale;
    const uint32 k = uint32(a);
    const float fa = a - float(k);
    if (symmetry == kRotational) return (1 - fa) * table[k] + fa * table[k + m_verticalStep];

    // Folds by reflection, without branches: at pi for the halves, then at pi / 2 for the
    // quadrants.
    if (horizontalShift != 0) {
        phi += horizontalShift;
        phi -= phi >= 6.2831855f ? 6.2831855f : 0.0f;
    }
    if (symmetry > kFull) return 0;
    phi = std::min(phi, m_firstMirror - phi);
    phi = std::min(phi, m_secondMirror - phi);
    const float w = phi * m_rowsPerRadian;
    // Not above 0 (NaN included) is the first row.
    const float e = std::min(w > 0 ? w : 0.0f, horizontalScale);
    const uint32 row = uint32(e);
    const float fe = e - float(row);
    const uint32 i = k + row * verticalCount;
    const uint32 j = i + m_horizontalStep;
    const uint32 up = m_verticalStep;
    return ((1 - fa) * table[i] + fa * table[i + up]) * (1 - fe) +
           ((1 - fa) * table[j] + fa * table[j + up]) * fe;
}

}  // namespace qm::vessa
