// The built-in time-zone grid against Debian's tzdata: its size and contents, the offsets of
// cities on both sides of every kind of zone, and coordinates that are no place at all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <string>

#include "corelib/testing/file_test_support.h"
#include "nodes/solar/time_zones.h"

namespace qm::vessa_sdk::nodes {
namespace {

TEST(TimeZoneGrid, InflatesToItsCellsEachAnOffsetInHours) {
    const ds::Vector<unsigned char>& grid = timeZoneMap();
    ASSERT_EQ(grid.size(), 14'841'000u);
    int lowest = 255, highest = 0;
    for (const unsigned char cell : grid) {
        lowest = std::min<int>(lowest, cell);
        highest = std::max<int>(highest, cell);
    }
    EXPECT_GE((lowest - 126) / 8.0, -12.0);
    EXPECT_LE((highest - 126) / 8.0, 14.0);
}

// Places whose offsets are known by heart, the fractional zones and the wrapped western rows
// among them.
TEST(TimeZoneGrid, CitiesHaveTheirStandardOffsets) {
    const struct {
        const char* city;
        double latitude, longitude, offset;
    } rows[] = {
        {"Barcelona", 41.3870165, 2.170094, 1},  {"Madrid", 40.41539, -3.707425, 1},
        {"Minneapolis", 44.9778, -93.265, -6},   {"Tokyo", 35.68, 139.69, 9},
        {"Kathmandu", 27.7, 85.3, 5.75},         {"Mumbai", 19.076, 72.8777, 5.5},
        {"Adelaide", -34.9285, 138.6007, 9.5},   {"St. John's", 47.5615, -52.7126, -3.5},
        {"Chatham", -43.9535, -176.5597, 12.75}, {"Kiritimati", 1.8721, -157.4278, 14},
        {"Honolulu", 21.3069, -157.8583, -10},   {"Apia", -13.8333, -171.7667, 13},
        {"Niue", -19.0544, -169.8672, -11},      {"Adak", 51.88, -176.6581, -10},
    };
    for (const auto& row : rows)
        EXPECT_EQ(utcOffsetAt(row.latitude, row.longitude), row.offset) << row.city;
}

// Every city of the generator's table against the standard offset that Python's zoneinfo gives
// its zone, computed by the generator's own function.
TEST(TimeZoneGrid, CitiesOfTheGeneratorsTableAgreeWithZoneinfo) {
    const char* source = std::getenv("VESSA_TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string tools = std::string(source) + "/tools/timezone_grid";
    qm::testing::TempFolder folder;
    const std::string answers = folder / "offsets.txt";
    const std::string script = R"(
import csv, sys
sys.path.insert(0, sys.argv[1])
from make_grid import standard_offset
with open(sys.argv[1] + '/cities.csv', newline='') as table, open(sys.argv[2], 'w') as out:
    for city in csv.DictReader(table):
        out.write(f"{city['latitude']} {city['longitude']} {standard_offset(city['zone'])!r} "
                  f"{city['name']}\n")
)";
    ASSERT_EQ(qm::testing::runPython(folder, script, tools + " " + answers), 0);
    std::ifstream in(answers);
    int cities = 0;
    double latitude = 0, longitude = 0, offset = 0;
    std::string name;
    while (in >> latitude >> longitude >> offset && std::getline(in, name)) {
        EXPECT_EQ(utcOffsetAt(latitude, longitude), offset) << name;
        ++cities;
    }
    EXPECT_GE(cities, 50);
}

TEST(TimeZoneGrid, CoordinatesThatAreNoPlaceGiveFiniteOffsets) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double latitude, longitude;
        bool finite;
    } rows[] = {
        {kNaN, 0, false},   {0, kNaN, false},     {HUGE_VAL, 0, false}, {0, -HUGE_VAL, false},
        {1e300, 0, true},   {-1e300, 0, true},    {0, 1e300, true},     {0, -1e300, true},
        {1000, 1000, true}, {-1000, -1000, true}, {90, 0, true},        {-90, 0, true},
        {0, 180, true},     {0, -180, true},      {0, 191.91557, true}, {0, -168.08443, true},
    };
    for (const auto& row : rows) {
        const double offset = utcOffsetAt(row.latitude, row.longitude);
        EXPECT_TRUE(std::isfinite(offset)) << row.latitude << ", " << row.longitude;
        EXPECT_GE(offset, -12.0);
        EXPECT_LE(offset, 14.0);
        if (!row.finite) {
            EXPECT_EQ(offset, 0.0) << row.latitude << ", " << row.longitude;
        }
    }
}

// The north pole stays in its own row (its last cell) and a longitude 360 degrees on is the
// same place.
TEST(TimeZoneGrid, PolesAndWrappedLongitudesStayInTheirRow) {
    const ds::Vector<unsigned char>& grid = timeZoneMap();
    const int row = static_cast<int>((2.0 + 168.08443) * 12.5);
    EXPECT_EQ(utcOffsetAt(90, 2), (grid[kTimeZoneCells * row + kTimeZoneCells - 1] - 126) / 8.0);
    EXPECT_EQ(utcOffsetAt(-90, 2), (grid[kTimeZoneCells * row] - 126) / 8.0);
    for (const double longitude : {-171.7667, -176.5597, 2.17, 139.69})
        EXPECT_EQ(utcOffsetAt(-13.8, longitude), utcOffsetAt(-13.8, longitude + 360.0));
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes
