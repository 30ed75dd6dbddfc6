/*
 * Checks the calendar functions against known instants, against dates computed by Python's
 * datetime and against edge cases worked out by hand. The sweeps run a short script through
 * pythonRows and compare row by row, each row holding the inputs first and the expected value
 * last. The remaining tests cover offsets, fields out of range, saturation, the time of day and
 * month names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "sdk/api/sun_position.h"
#include "sdk/testing/python_rows_test_support.h"

namespace qm::vessa_sdk {
namespace {

using testing::pythonRows;
using testing::Rows;

TEST(JulianDate, KnownInstants) {
    // Noon is where a Julian day starts, so this instant is whole. Midnight of the same date is
    // 2451544.5, which computeJulianDay truncates to 2451544.
    EXPECT_EQ(computeJulianDate(2000, 1, 1, 12, 0, 0.0, 0.0, false), 2451545.0);
    EXPECT_EQ(computeJulianDay(2000, 1, 1), 2451544u);
    // The first artificial satellite's launch.
    EXPECT_NEAR(computeJulianDate(1957, 10, 4, 19, 26, 24.0, 0.0, false), 2436116.31, 1e-8);
}

// Python's proleptic Gregorian ordinals: ordinal + 1721424.5 is the Julian date of midnight.
TEST(JulianDate, SweepFrom1600To2400EqualsPythonsOrdinals) {
    const Rows rows = pythonRows(R"(
import datetime
first = datetime.date(1600, 1, 1).toordinal()
last = datetime.date(2400, 12, 31).toordinal()
for n, ordinal in enumerate(range(first, last + 1, 97)):
    d = datetime.date.fromordinal(ordinal)
    h, m, s = n % 24, (n * 7) % 60, (n * 13) % 60 + 0.25
    print(d.year, d.month, d.day, h, m, s, repr(ordinal + 1721424.5 + (h * 3600 + m * 60 + s) / 86400))
)");
    // The range holds 292,560 days, and steps of 97 give 3,017 rows, so a script cut short fails
    // here instead of passing on few rows.
    ASSERT_GT(rows.size(), 3000u);
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 7u);
        // Doubles near 2.4 million lie about 4.7e-10 apart, so 1e-8 of a day, under a millisecond,
        // leaves room for some rounding steps.
        EXPECT_NEAR(computeJulianDate(int64(r[0]), int64(r[1]), int64(r[2]), int64(r[3]),
                                      int64(r[4]), r[5], 0.0, false),
                    r[6], 1e-8)
            << r[0] << "-" << r[1] << "-" << r[2] << " " << r[3] << ":" << r[4] << ":" << r[5];
    }
}

// Offsets of half and quarter hours keep their fraction; daylight saving is one hour more.
TEST(JulianDate, OffsetsShiftByExactlyTheirHours) {
    const double utc = computeJulianDate(2024, 5, 17, 10, 20, 30.0, 0.0, false);
    for (double offset : {5.5, 5.75, -3.5, -9.5, 12.75, 6.0}) {
        SCOPED_TRACE(offset);
        // An offset is taken off to reach universal time: 10:20:30 at +5.5 is 04:50:30.
        EXPECT_NEAR(computeJulianDate(2024, 5, 17, 10, 20, 30.0, offset, false), utc - offset / 24,
                    1e-9);
        EXPECT_NEAR(computeJulianDate(2024, 5, 17, 10, 20, 30.0, offset, true),
                    utc - (offset + 1) / 24, 1e-9);
    }
    // Compares two offsets directly: with 5.5 cut to 5, the gap would be a whole hour.
    EXPECT_NEAR(computeJulianDate(2024, 5, 17, 10, 0, 0.0, 5.5, false) -
                    computeJulianDate(2024, 5, 17, 10, 0, 0.0, 6.0, false),
                0.5 / 24, 1e-9);
}

// Fields past their range are carried by the formulas: the 32nd of January is the 1st of
// February, hour 25 is 1 o'clock the next day, hour -5 is 19 o'clock the day before.
TEST(JulianDate, FieldsOutOfRangeCarryIntoTheDate) {
    EXPECT_EQ(computeJulianDate(2001, 1, 32, 6, 0, 0.0, 0.0, false),
              computeJulianDate(2001, 2, 1, 6, 0, 0.0, 0.0, false));
    EXPECT_EQ(computeJulianDate(2001, 3, 4, 25, 0, 0.0, 0.0, false),
              computeJulianDate(2001, 3, 5, 1, 0, 0.0, 0.0, false));
    EXPECT_EQ(computeJulianDate(2001, 3, 4, -5, 0, 0.0, 0.0, false),
              computeJulianDate(2001, 3, 3, 19, 0, 0.0, 0.0, false));
    // Minutes enter as a term of their own, so 90 minutes and 1 hour 30 may round differently and
    // need a tolerance.
    EXPECT_NEAR(computeJulianDate(2001, 3, 4, 0, 90, 0.0, 0.0, false),
                computeJulianDate(2001, 3, 4, 1, 30, 0.0, 0.0, false), 1e-9);
}

// Values beyond 32 bits saturate instead of overflowing (the sanitizer build would report it).
TEST(JulianDate, ExtremeFieldsStayFinite) {
    for (int64 value : {INT64_MAX, INT64_MIN, int64(INT32_MAX), int64(INT32_MIN), int64(0)}) {
        SCOPED_TRACE(value);
        EXPECT_TRUE(
            std::isfinite(computeJulianDate(value, value, value, value, value, 0.0, 0.0, false)));
        const uint64 day = computeDayOfYear(value, value, value);
        EXPECT_GE(day, 1u);
        EXPECT_LE(day, 366u);
        // Only run, with no expected value.
        computeJulianDay(value, value, value);
    }
}

// Python's tm_yday for every day of four years: leap and common, and the century rules.
TEST(DayOfYear, EveryDayOfFourYearsEqualsPythonsYday) {
    const Rows rows = pythonRows(R"(
import datetime
for year in (1900, 2000, 2023, 2024):
    d = datetime.date(year, 1, 1)
    while d.year == year:
        print(d.year, d.month, d.day, d.timetuple().tm_yday)
        d += datetime.timedelta(days=1)
)");
    // 1900 is a common year and 2000 a leap year, which exercises both century rules.
    ASSERT_EQ(rows.size(), 365u + 366u + 365u + 366u);
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 4u);
        EXPECT_EQ(computeDayOfYear(int64(r[0]), int64(r[1]), int64(r[2])), uint64(r[3]))
            << r[0] << "-" << r[1] << "-" << r[2];
    }
    EXPECT_EQ(computeDayOfYear(2024, 12, 31), 366u);
    EXPECT_EQ(computeDayOfYear(1900, 3, 1), 60u);
    // The formula gives 366 for December 32 and 0 for January 0; the clamp brings them to 365 and
    // 1, so days do not carry into another year here.
    EXPECT_EQ(computeDayOfYear(2023, 12, 32), 365u);
    EXPECT_EQ(computeDayOfYear(2023, 1, 0), 1u);
}

TEST(TimeOfDay, OffsetAndDaylightSavingAreTakenOffWithoutWrapping) {
    // 16:30 less two hours of offset and one of daylight saving is 13.5; with an offset of 20 it
    // is -4.5, which stays negative rather than becoming 19.5.
    EXPECT_DOUBLE_EQ(computeTimeOfDay(16, 30, 0, 2, true), 13.5);
    EXPECT_DOUBLE_EQ(computeTimeOfDay(16, 30, 0, 20, true), -4.5);
    EXPECT_DOUBLE_EQ(computeTimeOfDay(9, 15, 36, 5.75, false), 3.51);
}

TEST(ParseMonth, NamesAreTrimmedAndReadIgnoringCase) {
    // Only a full English name matches. Abbreviations, numbers and empty text give 1, the same
    // answer as January, so a caller cannot tell them apart.
    const struct {
        const char* name;
        uint64 month;
    } cases[] = {
        {" March ", 3}, {"DECEMBER", 12}, {"january", 1}, {"\tJuly\n", 7},
        {"Sept", 1},    {"", 1},          {"13", 1},      {"Mayday", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(parseMonth(c.name), c.month) << '"' << c.name << '"';
}

}  // namespace
}  // namespace qm::vessa_sdk
