#pragma once

#include "corelib/ds_vector.h"

// Standard UTC offsets anywhere on earth, from a built-in grid: 4500 rows of 3298 one-byte
// cells. Row r covers 1/12.5 degree of longitude from -168.08443 + r / 12.5 on (the last rows
// repeat the meridians east of 180 degrees); cell c covers a band of latitude in the Miller
// projection, cell 0 at the south pole and 1649 at the equator. A cell holds 126 + 8 x the
// offset in hours, without daylight saving.
namespace qm::vessa_sdk::nodes {

inline constexpr int kTimeZoneRows = 4500;
inline constexpr int kTimeZoneCells = 3298;

// The grid, inflated by the first caller from any thread and kept for the process: a scene
// without location or solar nodes never pays for it.
const ds::Vector<unsigned char>& timeZoneMap();

// Hours east of UTC at a place (degrees, north and east positive). Longitudes wrap around the
// earth and latitudes beyond the poles read the polar cells; a non-finite coordinate gives 0.
double utcOffsetAt(double latitude, double longitude);

}  // namespace qm::vessa_sdk::nodes
