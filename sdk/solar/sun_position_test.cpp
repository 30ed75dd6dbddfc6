/*
 * Checks the sun's angles and rotation against ephem, numpy and known directions, then uses the
 * numeric forms as the reference for the rest. The Python scripts print one row per case, which
 * the tests match by index or hold to a bound. The node forms must equal the numeric ones, with
 * bad fields and empty handles too, and eight threads must equal one. Requests in a process share
 * one routine, chosen by the first of them.
 */
#include "sdk/api/sun_position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corelib/test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/model/node.h"
#include "sdk/solar/sun_direction.h"
#include "sdk/testdata/plugins/plugin_test_support.h"
#include "sdk/testing/node_fixture_test_support.h"
#include "sdk/testing/python_rows_test_support.h"
#include "sdk/testing/scene_double_test_support.h"

namespace qm::vessa_sdk {
namespace {

using math::Mat3d;
using math::Vec2d;
using qm::testing::consoleOutputOf;
using testing::pythonRows;
using testing::Rows;

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;

// The difference of two angles, in (-π, π].
double angleBetween(double a, double b) {
    // The remainder takes off the nearest whole number of turns, so 3.1 and -3.1 differ by about
    // -0.083 and not by 6.2.
    return std::remainder(a - b, 2.0 * kPi);
}

struct SkyCase {
    const char* place;
    double latitude, longitude;
    int year, month, day, hour, minute, second;
    // Hours ahead of universal time without summer time, which dst adds as one more: New York's
    // 10:15 at -5 with dst is 10:15 + 5 - 1 hours, so 14:15.
    double utcOffset;
    bool dst;
};

// Both hemispheres, the tropics, polar summer, offsets of half and quarter hours, 1900 to 2100.
const SkyCase kSkyCases[] = {
    {"Greenwich", 51.4769, 0.0, 2000, 6, 21, 12, 0, 0, 0.0, false},
    {"Amsterdam", 52.37, 4.90, 2023, 3, 20, 14, 30, 0, 1.0, false},
    {"Amsterdam, summer time", 52.37, 4.90, 2024, 7, 15, 17, 45, 30, 1.0, true},
    {"New York", 40.71, -74.01, 2021, 11, 5, 10, 15, 0, -5.0, true},
    {"Sydney", -33.87, 151.21, 2022, 1, 10, 15, 0, 0, 10.0, true},
    {"Kathmandu, morning", 27.7172, 85.3240, 2019, 4, 10, 9, 30, 0, 5.75, false},
    {"Kathmandu, afternoon", 27.7172, 85.3240, 2015, 12, 1, 14, 20, 0, 5.75, false},
    {"Adelaide, winter", -34.9285, 138.6007, 2020, 6, 15, 11, 0, 0, 9.5, false},
    {"Adelaide, summer time", -34.9285, 138.6007, 2018, 12, 20, 16, 40, 0, 9.5, true},
    {"Mumbai", 19.076, 72.8777, 2010, 5, 1, 8, 30, 0, 5.5, false},
    {"St. John's", 47.56, -52.71, 2016, 8, 1, 15, 0, 0, -3.5, true},
    {"Marquesas", -9.0, -139.5, 2008, 10, 2, 9, 40, 0, -9.5, false},
    {"Quito", -0.18, -78.47, 1950, 9, 23, 9, 0, 0, -5.0, false},
    {"Singapore", 1.35, 103.82, 2030, 2, 14, 16, 0, 0, 8.0, false},
    {"Longyearbyen, midnight sun", 78.22, 15.65, 2020, 6, 20, 23, 0, 0, 1.0, true},
    {"McMurdo, polar summer", -77.85, 166.67, 2005, 12, 25, 3, 0, 0, 12.0, true},
    {"Cape Town", -33.92, 18.42, 1900, 1, 15, 10, 0, 0, 2.0, false},
    {"Buenos Aires", -34.60, -58.38, 2100, 7, 4, 13, 0, 0, -3.0, false},
    {"Tokyo", 35.68, 139.69, 2099, 10, 10, 8, 0, 0, 9.0, false},
    {"Honolulu", 21.31, -157.86, 1975, 3, 3, 12, 0, 0, -10.0, false},
    {"Reykjavik", 64.15, -21.94, 1925, 6, 1, 13, 0, 0, 0.0, false},
    {"Chatham Islands", -43.95, -176.56, 2012, 2, 1, 18, 0, 0, 12.75, true},
};

// ephem's apparent topocentric sun at the same air pressure and temperature, its azimuth turned
// to ours (from the south towards the west).
Rows ephemAngles() {
    std::ostringstream cases;
    cases.precision(17);
    for (const SkyCase& c : kSkyCases)
        cases << "(" << c.latitude << ", " << c.longitude << ", " << c.year << ", " << c.month
              << ", " << c.day << ", " << c.hour << ", " << c.minute << ", " << c.second << ", "
              << c.utcOffset << ", " << (c.dst ? 1 : 0) << "),\n";
    // The script subtracts the offset and the summer hour itself, so an error in computeJulianDate
    // shows up as a difference and not in both results. Its 1010 millibars and 10 °C match the 101
    // kilopascals and 283 kelvin that the angles are computed with.
    return pythonRows(R"(
import datetime, math, ephem
cases = [
)" + cases.str() + R"(]
for lat, lon, y, mo, d, h, mi, s, offset, dst in cases:
    utc = datetime.datetime(y, mo, d, h, mi, s) - datetime.timedelta(hours=offset + dst)
    place = ephem.Observer()
    place.lat, place.lon, place.elevation = math.radians(lat), math.radians(lon), 0
    place.pressure, place.temp = 1010, 10
    place.date = ephem.Date(utc)
    sun = ephem.Sun(place)
    print(repr(float(sun.alt)), repr(float(sun.az) - math.pi))
)");
}

TEST(SunAngles, AgreeWithEphemWithinFiveHundredthsOfADegree) {
    const Rows expected = ephemAngles();
    ASSERT_EQ(expected.size(), std::size(kSkyCases));
    int compared = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const SkyCase& c = kSkyCases[i];
        SCOPED_TRACE(c.place);
        ASSERT_EQ(expected[i].size(), 2u);
        const double julianDate = computeJulianDate(c.year, c.month, c.day, c.hour, c.minute,
                                                    c.second, c.utcOffset, c.dst);
        const Vec2d angles = computeSunAngles(julianDate, c.latitude, c.longitude);
        // Close to the horizon refraction changes quickly with altitude and models of it disagree,
        // so a sun that ephem puts below 5° is not held to the tolerance.
        if (expected[i][0] < 5.0 * kDegree) continue;
        ++compared;
        EXPECT_NEAR(angles.x / kDegree, expected[i][0] / kDegree, 0.05);
        EXPECT_NEAR(angleBetween(angles.y, expected[i][1]) / kDegree, 0.0, 0.05);
    }
    // At most two of the 22 cases may drop out for a low sun; without this the test could pass
    // having compared nothing.
    EXPECT_GE(compared, 20);
}

// A non-finite date is caught before it is split into calendar fields and a non-finite place just
// before the routine is called, so both give exactly (0, 0).
TEST(SunAngles, NonFiniteDatesAndPlacesGiveZeroAndFarDatesStayFinite) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Vec2d& angles :
         {computeSunAngles(nan, 52.0, 5.0), computeSunAngles(inf, 52.0, 5.0),
          computeSunAngles(-inf, 52.0, 5.0), computeSunAngles(2451545.0, nan, 5.0),
          computeSunAngles(2451545.0, 52.0, inf)}) {
        EXPECT_EQ(angles.x, 0.0);
        EXPECT_EQ(angles.y, 0.0);
    }
    // These are finite, so they pass the check and reach the calendar arithmetic, some with day
    // numbers beyond 32 bits. For -0.75 the shifted date is -0.25, which truncates to day 0 with a
    // fraction of -0.25, so the hour is taken from -6.0.
    for (double julianDate : {1e300, -1e300, 4e9, -4e9, 0.0, -0.75}) {
        SCOPED_TRACE(julianDate);
        const Vec2d angles = computeSunAngles(julianDate, 52.0, 5.0);
        EXPECT_TRUE(std::isfinite(angles.x) && std::isfinite(angles.y));
    }
}

// The row points away from the sun, with x east and y north: a sun in the west, at altitude 0 and
// azimuth π/2, gives x = cos 0 · sin π/2 = 1, light travelling east.
TEST(SunDirection, ThirdRowFollowsTheAngles) {
    const struct {
        const char* name;
        Vec2d angles;
        double x, y, z;
    } cases[] = {
        {"on the horizon in the south", {0.0, 0.0}, 0.0, 1.0, 0.0},
        {"at the zenith", {kPi / 2, 0.0}, 0.0, 0.0, -1.0},
        {"on the horizon in the west", {0.0, kPi / 2}, 1.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Mat3d m = impl::sunDirectionFromAngles(c.angles);
        // Elements 6 to 8 are the third row. The tolerance is needed because π/2 is rounded, so
        // its cosine comes out near 6e-17 and not 0.
        EXPECT_NEAR(m.m[6], c.x, 1e-15);
        EXPECT_NEAR(m.m[7], c.y, 1e-15);
        EXPECT_NEAR(m.m[8], c.z, 1e-15);
    }
}

// numpy checks random matrices: orthonormal rows, determinant +1, and the third row the
// direction (cos a sin z, cos a cos z, -sin a) of altitude a and azimuth z.
TEST(SunDirection, RandomAnglesGiveRotationsWhoseThirdRowIsTheDirection) {
    std::mt19937_64 random(20240521);
    std::uniform_real_distribution<double> altitude(-kPi / 2, kPi / 2), azimuth(-kPi, kPi);
    std::ostringstream data;
    // With the stream's default six digits the rounding of the text alone would exceed the 1e-14
    // bounds below.
    data.precision(17);
    for (int i = 0; i < 200; ++i) {
        const Vec2d angles(altitude(random), azimuth(random));
        const Mat3d m = impl::sunDirectionFromAngles(angles);
        data << "[" << angles.x << ", " << angles.y;
        for (double element : m.m) data << ", " << element;
        data << "],\n";
    }
    // The determinant is checked apart from orthonormality, since a mirror such as diag(1, 1, -1)
    // has orthonormal rows too, but a determinant of -1.
    const Rows errors = pythonRows(R"(
import numpy as np
cases = np.array([
)" + data.str() + R"(])
for a, z, *elements in cases:
    m = np.array(elements).reshape(3, 3)
    direction = np.array([np.cos(a) * np.sin(z), np.cos(a) * np.cos(z), -np.sin(a)])
    print(np.abs(m @ m.T - np.eye(3)).max(), abs(np.linalg.det(m) - 1), np.abs(m[2] - direction).max())
)");
    ASSERT_EQ(errors.size(), 200u);
    for (const auto& e : errors) {
        ASSERT_EQ(e.size(), 3u);
        EXPECT_LT(e[0], 1e-14) << "rows not orthonormal";
        EXPECT_LT(e[1], 1e-14) << "determinant not +1";
        EXPECT_LT(e[2], 1e-14) << "third row not the direction";
    }
}

// ---- The node forms ----

// A date-time node with the inputs the node forms read.
struct DateTimeNode : testing::SceneNode {
    DateTimeNode(int64 year, const char* month, uint64 day, uint64 hour, uint64 minute,
                 uint64 second, bool dst)
        : SceneNode("dateTime", "when") {
        make("year", AttrType_Int)->setInt(year);
        make("month", AttrType_String)->setString(month);
        make("day", AttrType_UInt)->setUInt(day);
        make("hour", AttrType_UInt)->setUInt(hour);
        make("minute", AttrType_UInt)->setUInt(minute);
        make("second", AttrType_UInt)->setUInt(second);
        make("useDst", AttrType_Bool)->setBool(dst);
    }
    Node handle() const { return Node(node); }
};

// A location node whose "outUtcOffset" its node library computes: the test plug-in's value node,
// which answers the number in its data record.
class LocationNode {
public:
    // The && chains stop at the first step that fails. A constructor returns nothing, so the
    // outcome is kept in m_ok, and a test asserts ok() before it uses the node.
    LocationNode(double latitude, double longitude, double utcOffset) {
        m_ok = m_lib->load(testing::nodeLibraryPath()) && m_lib->bindNodeEntryPoints("tstValue");
        m_node = new impl::Node(&m_scene, "tstValue", "where");
        m_ok = m_ok && m_node->bindEntryPoints(m_lib) && m_node->nodeInit() &&
               m_node->createOutput("outUtcOffset", AttrType_Real);
        // The record is written only after the setup succeeded; its start is taken as the double
        // that the output answers.
        if (m_ok) *static_cast<double*>(m_node->data()) = utcOffset;
        static_cast<impl::Input*>(m_node->createInput("latitude", AttrType_Real))
            ->setReal(latitude);
        static_cast<impl::Input*>(m_node->createInput("longitude", AttrType_Real))
            ->setReal(longitude);
    }
    // The node goes first because it is bound to the library's entry points.
    ~LocationNode() {
        m_node->decRef();
        m_lib->decRef();
    }
    LocationNode(const LocationNode&) = delete;
    LocationNode& operator=(const LocationNode&) = delete;

    bool ok() const { return m_ok; }
    Node handle() const { return Node(m_node); }

private:
    // The node is built with this scene's address; as a member the scene outlives the destructor's
    // body, where the node is released.
    testing::RecordingScene m_scene;
    impl::LibInfo* m_lib = new impl::LibInfo;
    impl::Node* m_node = nullptr;
    bool m_ok = false;
};

// Kathmandu's quarter-hour offset; at 2 o'clock local time the universal hour is -3.75, which the
// routine folds into the day before.
TEST(SunAnglesFromNodes, EqualTheNumericFormsAtAQuarterHourOffset) {
    testing::TestPlugin plugin;
    const LocationNode kathmandu(27.7172, 85.3240, 5.75);
    ASSERT_TRUE(kathmandu.ok());
    // At 2:10:30 the hour is 2 - 5.75 = -3.75, passed on as hour -3 and -2700 seconds; with the 10
    // minutes and 30 seconds that makes -3:34:30, or 20:25:30 on 9 April.
    const struct {
        uint64 hour, minute, second;
        bool dst;
    } clocks[] = {{2, 10, 30, false}, {9, 45, 0, false}, {14, 20, 59, true}, {0, 0, 0, true}};
    for (const auto& c : clocks) {
        SCOPED_TRACE(c.hour);
        // The numeric form gets month 4, so the results agree only if the name is recognised
        // despite the spaces around it.
        const DateTimeNode when(2019, " April ", 10, c.hour, c.minute, c.second, c.dst);
        const double julianDate =
            computeJulianDate(2019, 4, 10, c.hour, c.minute, double(c.second), 5.75, c.dst);
        const Vec2d expected = computeSunAngles(julianDate, 27.7172, 85.3240);
        const Vec2d angles = computeSunAngles(when.handle(), kathmandu.handle());
        EXPECT_NEAR(angles.x, expected.x, 1e-7);
        EXPECT_NEAR(angles.y, expected.y, 1e-7);
        const Mat3d direction = computeSunDirection(when.handle(), kathmandu.handle());
        const Mat3d numeric = computeSunDirection(julianDate, 27.7172, 85.3240);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(direction.m[i], numeric.m[i], 1e-7) << i;
    }
}

// Bad input changes the answer, never into a NaN, and nothing is reported: an unknown month is
// January, fields out of range go into the date as the formulas take them, empty handles read
// as the orphans' answers (0, "", false).
TEST(SunAnglesFromNodes, BadInputGivesFiniteAnswersSilently) {
    testing::TestPlugin plugin;
    const LocationNode kathmandu(27.7172, 85.3240, 5.75);
    ASSERT_TRUE(kathmandu.ok());
    const auto numeric = [](int64 year, int64 month, int64 day, int64 hour, double offset,
                            double latitude, double longitude) {
        return computeSunAngles(computeJulianDate(year, month, day, hour, 0, 0.0, offset, false),
                                latitude, longitude);
    };
    const DateTimeNode smarch(2019, "Smarch", 10, 9, 0, 0, false);
    const DateTimeNode day40(2019, "may", 40, 9, 0, 0, false);
    const DateTimeNode hour30(2019, "may", 10, 30, 0, 0, false);
    // This case has no expected angles and is checked for finite, silent answers alone.
    const DateTimeNode huge(INT64_MAX, "may", UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX, true);
    // An empty date-time reads as year 0, day 0 and an empty month name, which counts as unknown
    // and so as January; an empty location puts the place at latitude and longitude 0 with no
    // offset.
    const struct {
        const char* name;
        Node dateTime, location;
        bool hasExpected;
        Vec2d expected;
    } cases[] = {
        {"unknown month", smarch.handle(), kathmandu.handle(), true,
         numeric(2019, 1, 10, 9, 5.75, 27.7172, 85.3240)},
        {"day 40", day40.handle(), kathmandu.handle(), true,
         numeric(2019, 5, 40, 9, 5.75, 27.7172, 85.3240)},
        {"hour 30", hour30.handle(), kathmandu.handle(), true,
         numeric(2019, 5, 10, 30, 5.75, 27.7172, 85.3240)},
        {"empty date-time", Node(), kathmandu.handle(), true,
         numeric(0, 1, 0, 0, 5.75, 27.7172, 85.3240)},
        {"empty location", smarch.handle(), Node(), true, numeric(2019, 1, 10, 9, 0.0, 0.0, 0.0)},
        {"both empty", Node(), Node(), true, numeric(0, 1, 0, 0, 0.0, 0.0, 0.0)},
        {"fields beyond 32 bits", huge.handle(), kathmandu.handle(), false, Vec2d()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Vec2d angles;
        // Building the table has already called the numeric form, so the choice of routine and the
        // lines it may log are over before this capture starts.
        const std::string log =
            consoleOutputOf([&] { angles = computeSunAngles(c.dateTime, c.location); });
        EXPECT_EQ(log, "");
        EXPECT_TRUE(std::isfinite(angles.x) && std::isfinite(angles.y));
        if (!c.hasExpected) continue;
        EXPECT_NEAR(angles.x, c.expected.x, 1e-7);
        EXPECT_NEAR(angles.y, c.expected.y, 1e-7);
    }
}

// ---- Threads ----

// The first request of the process races the routine's choice; the routine itself works on each
// caller's own records.
TEST(SunPositionConcurrency, EightThreadsAgreeWithOneThread) {
    struct Request {
        double julianDate, latitude, longitude;
    };
    std::vector<Request> requests;
    // Steps of 7 and 13 degrees wrap within 160 and 360, giving latitudes -80 to 79 and longitudes
    // -180 to 179. The last date is 2415020 + 399 · 91.37 = 2451476.63, about a century after the
    // first.
    for (int i = 0; i < 400; ++i)
        requests.push_back({2415020.0 + i * 91.37, -80.0 + (i * 7) % 160, -180.0 + (i * 13) % 360});

    constexpr int kThreads = 8;
    // The outer vector has its full size before a thread starts and each thread appends to its own
    // inner one, so no lock is needed.
    std::vector<std::vector<Vec2d>> results(kThreads);
    std::vector<std::thread> threads;
    // The index is captured by value, since the loop goes on changing it while the thread runs.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (const Request& r : requests)
                results[t].push_back(computeSunAngles(r.julianDate, r.latitude, r.longitude));
        });
    // The threads use the requests and results by reference, so they must end before the results
    // are read or either vector goes away.
    for (std::thread& thread : threads) thread.join();

    for (size_t i = 0; i < requests.size(); ++i) {
        const Request& r = requests[i];
        const Vec2d alone = computeSunAngles(r.julianDate, r.latitude, r.longitude);
        for (int t = 0; t < kThreads; ++t) {
            // The same input through the same routine must give the same bits, so there is no
            // tolerance; ASSERT stops at the first mismatch instead of reporting up to 3200 pairs.
            ASSERT_EQ(results[t][i].x, alone.x) << "thread " << t << ", request " << i;
            ASSERT_EQ(results[t][i].y, alone.y) << "thread " << t << ", request " << i;
        }
    }
}

}  // namespace
}  // namespace qm::vessa_sdk
