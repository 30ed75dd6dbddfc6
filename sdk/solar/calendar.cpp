#include "corelib/string_vector.h"
#include "sdk/api/sun_position.h"
#include "sdk/solar/calendar_fields.h"

namespace qm::vessa_sdk {

namespace {

// The Fliegel-Van Flandern day number of a date (the Julian day that starts at its noon). The
// fields are 32-bit values; the arithmetic is 64-bit, so no date overflows.
int64 julianDayNumber(int64 year, int64 month, int64 day) {
    const int64 y = impl::toField(year), m = impl::toField(month), d = impl::toField(day);
    const int64 a = (m - 14) / 12;
    return (1461 * (y + 4800 + a)) / 4 + (367 * (m - 2 - 12 * a)) / 12 -
           (3 * ((y + 4900 + a) / 100)) / 4 + d - 32075;
}

bool isLeapYear(int64 year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

const StringVector& monthNames() {
    static const StringVector names{"january",   "february", "march",    "april",
                                    "may",       "june",     "july",     "august",
                                    "september", "october",  "november", "december"};
    return names;
}

}  // namespace

// The hours stay real throughout: a truncated hour would put offsets such as +5:30 and +5:45
// a quarter or half hour off.
double computeJulianDate(int64 year, int64 month, int64 day, int64 hour, int64 minute,
                         double second, double utcOffset, bool dst) {
    const double hours = double(hour) - (double(dst) + utcOffset) - 12.0;
    return (double(julianDayNumber(year, month, day)) + hours / 24.0) +
           (double(minute) / 1440.0 + second / 86400.0);
}

uint64 computeJulianDay(int64 year, int64 month, int64 day) {
    return realToUInt(std::trunc(computeJulianDate(year, month, day, 0, 0, 0.0, 0.0, false)));
}

uint64 computeDayOfYear(int64 year, int64 month, int64 day) {
    const int64 y = impl::toField(year), m = impl::toField(month), d = impl::toField(day);
    const bool leap = isLeapYear(y);
    const int64 n = (275 * m) / 9 - (leap ? 1 : 2) * ((m + 9) / 12) + d - 30;
    return uint64(std::clamp<int64>(n, 1, leap ? 366 : 365));
}

double computeTimeOfDay(double hour, double minute, double second, double utcOffset, bool dst) {
    return hour - (double(dst) + utcOffset) + second * 0.0002777777777777778 +
           minute * 0.016666666666666666;
}

uint64 parseMonth(String name) {
    const int64 place = monthNames().find(name.trim(), true);
    return place < 0 ? 1 : uint64(place) + 1;
}

}  // namespace qm::vessa_sdk
