#pragma once

#include "corelib/export.h"
#include "corelib/math_types.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/sol_track.h"

// Calendar dates and clock times as Julian dates, days of the year and decimal hours, and the
// sun's position for a place on earth at an instant. Nothing here reports an error: input out of
// range goes into the formulas as it is.
namespace qm::vessa_sdk {

// The Julian date of a local clock time; `utcOffset` in hours east of Greenwich (fractions
// included), `dst` adds an hour of daylight saving.
QM_API double computeJulianDate(int64 year, int64 month, int64 day, int64 hour, int64 minute,
                                double second, double utcOffset, bool dst);
// The integer part of the Julian date at 00:00 universal time: one less than the day number of
// that day's noon.
QM_API uint64 computeJulianDay(int64 year, int64 month, int64 day);
// The day of the year, 1 to 366 (Gregorian leap years).
QM_API uint64 computeDayOfYear(int64 year, int64 month, int64 day);
// The decimal hour in universal time, not wrapped into 0 to 24.
QM_API double computeTimeOfDay(double hour, double minute, double second, double utcOffset,
                               bool dst);
// 1 to 12 for an English month name, trimmed, in any case; 1 for any other text.
QM_API uint64 parseMonth(String name);

// (altitude corrected for refraction, azimuth) in radians, the azimuth counted from the south
// towards the west; latitude and longitude in degrees, north and east positive. A date or place
// that is not a finite number gives (0, 0).
QM_API math::VecT<2, double> computeSunAngles(double julianDate, double latitude, double longitude);
// The same from a date-time node's inputs and a location node's latitude, longitude and
// "outUtcOffset".
QM_API math::VecT<2, double> computeSunAngles(Node dateTime, Node location);
// The rotation built from those angles, whose third row is the direction in which the sunlight
// travels, with z up and y towards the north.
QM_API math::MatT<3, double> computeSunDirection(double julianDate, double latitude,
                                                 double longitude);
QM_API math::MatT<3, double> computeSunDirection(Node dateTime, Node location);

}  // namespace qm::vessa_sdk
