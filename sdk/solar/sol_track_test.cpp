#include "sdk/solar/sol_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "sdk/api/sun_position.h"
#include "sdk/testing/python_rows_test_support.h"

namespace qm::vessa_sdk {
namespace {

using testing::pythonRows;
using testing::Rows;

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;

// Amsterdam, 14 May 2024, 10:30 universal time: the sun high in the south-east.
constexpr SolTrackTime kTime{2024, 5, 14, 10, 30, 0, 15.5};
constexpr double kLatitude = 52.37, kLongitude = 4.90;

SolTrackLocation location(bool degrees) {
    SolTrackLocation place;
    place.latitude = degrees ? kLatitude : kLatitude * kDegree;
    place.longitude = degrees ? kLongitude : kLongitude * kDegree;
    place.pressure = 101.0;
    place.temperature = 283.0;
    return place;
}

SolTrackPosition position(bool degrees, bool northZero, bool refractedEquatorial, bool distance) {
    const SolTrackLocation place = location(degrees);
    SolTrackPosition result;
    impl::builtInSolTrack(&kTime, &place, &result, degrees, northZero, refractedEquatorial,
                          distance);
    return result;
}

// ephem: the sun's azimuth from the north, its distance in astronomical units, and the Julian
// date of the instant.
Rows ephemSun() {
    return pythonRows(R"(
import datetime, math, ephem
place = ephem.Observer()
place.lat, place.lon, place.elevation = math.radians(52.37), math.radians(4.90), 0
place.pressure, place.temp = 1010, 10
place.date = ephem.Date(datetime.datetime(2024, 5, 14, 10, 30, 15, 500000))
sun = ephem.Sun(place)
print(repr(float(sun.alt)), repr(float(sun.az)), repr(sun.earth_distance), repr(ephem.julian_date(place.date)))
)");
}

TEST(BuiltInSolTrack, NorthZeroAzimuthDistanceAndDateAgreeWithEphem) {
    const Rows sun = ephemSun();
    ASSERT_EQ(sun.size(), 1u);
    ASSERT_EQ(sun[0].size(), 4u);
    const SolTrackPosition p = position(false, true, false, true);
    EXPECT_NEAR(p.altitudeRefracted / kDegree, sun[0][0] / kDegree, 0.05);
    EXPECT_NEAR(p.azimuth / kDegree, sun[0][1] / kDegree, 0.05);
    EXPECT_NEAR(p.distance, sun[0][2], 1e-4);
    EXPECT_NEAR(p.julianDate, sun[0][3], 1e-8);
    EXPECT_NEAR(p.julianDate, computeJulianDate(2024, 5, 14, 10, 30, 15.5, 0.0, false), 1e-8);
    EXPECT_NEAR(p.daysSince2000, p.julianDate - 2451545.0, 1e-9);
}

TEST(BuiltInSolTrack, WithoutTheDistanceFlagTheDistanceIsTheMeanOne) {
    EXPECT_EQ(position(false, false, false, false).distance, 1.0000010178);
    EXPECT_NE(position(false, false, false, true).distance, 1.0000010178);
}

// The south-zero azimuth is the north-zero one turned by half a circle.
TEST(BuiltInSolTrack, NorthZeroTurnsTheAzimuthByHalfACircle) {
    const SolTrackPosition south = position(false, false, true, true);
    const SolTrackPosition north = position(false, true, true, true);
    EXPECT_NEAR(std::remainder(north.azimuth - south.azimuth - kPi, 2 * kPi), 0.0, 1e-12);
    EXPECT_GE(north.azimuth, 0.0);
    EXPECT_LE(north.azimuth, 2 * kPi);
    EXPECT_NEAR(std::remainder(north.hourAngleRefracted - south.hourAngleRefracted - kPi, 2 * kPi),
                0.0, 1e-12);
    EXPECT_EQ(north.altitudeRefracted, south.altitudeRefracted);
}

// Angles in and out in degrees; the obliquity, the nutation and the sidereal time stay radians.
TEST(BuiltInSolTrack, DegreesFlagConvertsTheStatedFields) {
    const SolTrackPosition r = position(false, false, true, true);
    const SolTrackPosition d = position(true, false, true, true);
    const struct {
        const char* field;
        double radians, degrees;
    } converted[] = {
        {"longitude", r.longitude, d.longitude},
        {"right ascension", r.rightAscension, d.rightAscension},
        {"declination", r.declination, d.declination},
        {"altitude", r.altitude, d.altitude},
        {"refracted altitude", r.altitudeRefracted, d.altitudeRefracted},
        {"azimuth", r.azimuth, d.azimuth},
        {"refracted hour angle", r.hourAngleRefracted, d.hourAngleRefracted},
        {"refracted declination", r.declinationRefracted, d.declinationRefracted},
    };
    for (const auto& c : converted) EXPECT_NEAR(c.degrees, c.radians / kDegree, 1e-9) << c.field;
    EXPECT_EQ(d.obliquity, r.obliquity);
    EXPECT_EQ(d.nutationLongitude, r.nutationLongitude);
    EXPECT_NEAR(d.siderealTime, r.siderealTime, 1e-12);
}

// Refraction lifts a high sun by well under a minute of arc, so its refracted equatorial position
// is the sun's own: the declination, and the hour angle from sidereal time, longitude and right
// ascension. Without the flag neither field is written.
TEST(BuiltInSolTrack, RefractedEquatorialFlagGivesTheSunsHourAngleAndDeclination) {
    const SolTrackPosition without = position(false, false, false, true);
    EXPECT_EQ(without.hourAngleRefracted, 0.0);
    EXPECT_EQ(without.declinationRefracted, 0.0);
    const SolTrackPosition p = position(false, false, true, true);
    ASSERT_GT(p.altitude, 30 * kDegree);
    const double hourAngle = p.siderealTime + kLongitude * kDegree - p.rightAscension;
    EXPECT_NEAR(std::remainder(p.hourAngleRefracted - hourAngle, 2 * kPi) / kDegree, 0.0, 0.02);
    EXPECT_NEAR((p.declinationRefracted - p.declination) / kDegree, 0.0, 0.02);
}

// Near 5° below the horizon the refraction formula's inner term divides by almost zero; the sun
// must stay where it is, below the horizon, and not be thrown into the sky.
TEST(BuiltInSolTrack, SunWellBelowTheHorizonStaysThere) {
    SolTrackLocation place = location(false);
    int checked = 0;
    // Minute by minute through an evening dusk, past the formula's pole near -5.1°.
    for (int minute = 0; minute < 240; ++minute) {
        const SolTrackTime time{2024, 5, 14, 18, minute, 0, 0.0};
        SolTrackPosition p;
        impl::builtInSolTrack(&time, &place, &p, 0, 0, 0, 1);
        if (p.altitude > -0.5 * kDegree) continue;
        ++checked;
        EXPECT_TRUE(std::isfinite(p.altitudeRefracted)) << minute;
        EXPECT_LT(p.altitudeRefracted, 0.0) << minute;
        EXPECT_NEAR(p.altitudeRefracted - p.altitude, 0.0, 1.0 * kDegree) << minute;
    }
    EXPECT_GT(checked, 60);
}

}  // namespace
}  // namespace qm::vessa_sdk
