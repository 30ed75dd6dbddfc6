/*
 * Computes where the sun stands for a time and place. The time becomes a Julian date and then
 * centuries since 2000, from which follow the sun's longitude, its right ascension and
 * declination, and finally azimuth and altitude, corrected for parallax and refraction. All steps
 * work in radians with azimuth zero at south; the turn to north and the change to degrees come
 * last, because earlier steps read the same fields.
 */
#include "sdk/solar/sol_track.h"

#include <algorithm>
#include <cmath>

namespace qm::vessa_sdk::impl {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegrees = 57.29577951308232;
// Below about a degree under the horizon the refraction formula no longer holds: near -5.1° its
// inner term divides by almost zero and would throw the sun anywhere in the sky. Lower altitudes
// keep the refraction of this one.
constexpr double kLowestRefractedAltitude = -0.017453292519943295;

// atan(y / x) placed in its quadrant; 0 for the origin.
double quadrantAtan(double y, double x) {
    // Results lie from -pi to pi: (1, -1) gives -pi/4 + pi = 3pi/4, and (-1, -1) gives pi/4 - pi =
    // -3pi/4.
    if (x > 0.0) return std::atan(y / x);
    if (x == 0.0) return y > 0.0 ? kPi / 2.0 : y < 0.0 ? -kPi / 2.0 : 0.0;
    return y >= 0.0 ? std::atan(y / x) + kPi : std::atan(y / x) - kPi;
}

// asin of a value that rounding may have carried just past ±1.
double safeAsin(double value) {
    // Without the clamp such a value would give NaN.
    return std::asin(std::clamp(value, -1.0, 1.0));
}

// Takes the non-negative root, which fits angles within 90 degrees of zero, such as latitude,
// declination and altitude.
double cosineFromSine(double sine) {
    return std::sqrt(std::max(0.0, 1.0 - sine * sine));
}

// Julian date of the time record; months 1 and 2 count as months 13 and 14 of the year before.
// Done in doubles, so that no field value can overflow.
double julianDateOf(const SolTrackTime& time) {
    // Noon of 2000-01-01 becomes month 13 of 1999: 428 + 2452653 + 0.5 - 13 + 1 - 1524.5 =
    // 2451545.
    double year = time.year, month = time.month;
    if (time.month < 3) {
        year -= 1.0;
        month += 12.0;
    }
    // The Gregorian century rule is applied to every date, however early.
    const double century = std::floor(year * 0.01);
    const double gregorian = 2.0 - century + std::floor(century * 0.25);
    return std::floor(30.6001 * (month + 1.0)) + std::floor(365.25 * (year + 4716.0)) +
           time.hour * 0.041666666666666664 + gregorian + time.second * 1.1574074074074073e-05 +
           time.minute * 0.0006944444444444445 + time.day - 1524.5;
}

}  // namespace

void builtInSolTrack(const SolTrackTime* time, const SolTrackLocation* location,
                     SolTrackPosition* position, int32 useDegrees, int32 useNorthZero,
                     int32 computeRefractedEquatorial, int32 computeDistance) {
    SolTrackPosition& p = *position;
    const double latitude = useDegrees ? location->latitude * kRadians : location->latitude;
    const double longitude = useDegrees ? location->longitude * kRadians : location->longitude;
    const double sinLatitude = std::sin(latitude);
    const double cosLatitude = cosineFromSine(sinLatitude);

    p.julianDate = julianDateOf(*time);
    const double t = p.julianDate - 2451545.0;
    p.daysSince2000 = t;
    // The factor is 1/36525, the days of a Julian century; the one for T2 is its square.
    const double T = t * 2.7378507871321012e-05;
    const double T2 = t * t * 7.495826932599866e-10;
    p.centuriesSince2000 = T;
    p.centuriesSquared = T2;

    const double meanAnomaly = 6.240060141 + 628.301955152 * T - 2.682571e-6 * T2;
    const double centre = (0.0334161088 - 8.40725e-5 * T - 2.443e-7 * T2) * std::sin(meanAnomaly) +
                          (0.0003489437 - 1.76278e-6 * T) * std::sin(2.0 * meanAnomaly);
    // This angle turns once in about 18.6 years, and the nutation with it.
    const double node = 2.1824390725 - 33.7570464271 * T + 3.622256e-5 * T2;
    const double nutation = -8.338601e-5 * std::sin(node);
    p.nutationLongitude = nutation;

    // Without computeDistance the mean distance stands in, both in the result and in the
    // aberration term below.
    double distance = 1.0000010178;
    if (computeDistance) {
        const double eccentricity = 0.016708634 - 4.2037e-5 * T - 1.267e-7 * T2;
        distance = 1.0000010178 * (1.0 - eccentricity * eccentricity) /
                   (1.0 + eccentricity * std::cos(meanAnomaly + centre));
    }
    p.distance = distance;

    double sunLongitude = (4.895063168 + 628.331966786 * T + 5.291838e-6 * T2 + centre) -
                          9.93087e-5 / distance + nutation;
    // One remainder instead of a subtraction per turn: a date far out would loop for ever.
    if (sunLongitude > kTwoPi) sunLongitude = std::fmod(sunLongitude, kTwoPi);
    p.longitude = sunLongitude;

    p.obliquity = 0.409092804222 - 0.000226965525 * T - 2.86e-9 * T2 + 4.4615e-5 * std::cos(node);
    p.cosObliquity = std::cos(p.obliquity);
    // The same identity gives the sine from the cosine; the obliquity is near 0.41 radians, so its
    // sine is positive.
    const double sinObliquity = cosineFromSine(p.cosObliquity);

    p.rightAscension =
        quadrantAtan(p.cosObliquity * std::sin(sunLongitude), std::cos(sunLongitude));
    const double sinDeclination = sinObliquity * std::sin(sunLongitude);
    p.declination = safeAsin(sinDeclination);
    // Not reduced to one turn; below it is used only through sines and cosines.
    p.siderealTime = 4.89496121 + 6.300388098985 * t + 6.77e-6 * T2 + nutation * p.cosObliquity;

    const double hourAngle = p.siderealTime + longitude - p.rightAscension;
    const double cosDeclination = cosineFromSine(sinDeclination);
    const double tanDeclination = sinDeclination / cosDeclination;
    p.azimuth = quadrantAtan(std::sin(hourAngle),
                             std::cos(hourAngle) * sinLatitude - tanDeclination * cosLatitude);

    const double sinAltitude = std::clamp(
        cosDeclination * cosLatitude * std::cos(hourAngle) + sinDeclination * sinLatitude, -1.0,
        1.0);
    // Parallax lowers the sun most at the horizon and not at all overhead.
    p.altitude = std::asin(sinAltitude) - 4.2635e-5 * std::sqrt(1.0 - sinAltitude * sinAltitude);

    const double refractedAt = std::max(p.altitude, kLowestRefractedAltitude);
    // The last factor is 1 at pressure 101 and temperature 283, so the temperature is absolute and
    // must not be zero. At altitude 0 the sun is then raised by about 0.0084 radians, or 0.48
    // degrees.
    p.altitudeRefracted =
        p.altitude + (2.967e-4 / std::tan(refractedAt + 0.0031376 / (refractedAt + 0.0892))) *
                         (location->pressure * 2.801980198019802 / location->temperature);

    // Needs the azimuth still counted from south. When not asked for, the two refracted fields are
    // not written and keep their former contents.
    if (computeRefractedEquatorial) {
        const double sinRefracted = std::sin(p.altitudeRefracted);
        const double cosRefracted = cosineFromSine(sinRefracted);
        p.hourAngleRefracted =
            quadrantAtan(std::sin(p.azimuth), std::tan(p.altitudeRefracted) * cosLatitude +
                                                  std::cos(p.azimuth) * sinLatitude);
        p.declinationRefracted =
            safeAsin(sinRefracted * sinLatitude - cosRefracted * cosLatitude * std::cos(p.azimuth));
    }

    if (useNorthZero) {
        const auto turnHalf = [](double& angle) {
            // Angles from -pi to pi become 0 to 2pi: south goes from 0 to pi, east from -pi/2 to
            // pi/2.
            angle += kPi;
            if (angle > kTwoPi) angle -= kTwoPi;
        };
        turnHalf(p.azimuth);
        if (computeRefractedEquatorial) turnHalf(p.hourAngleRefracted);
    }

    if (useDegrees) {
        // Obliquity, nutation and sidereal time are not in this list and stay in radians.
        for (double* angle : {&p.longitude, &p.rightAscension, &p.declination, &p.altitude,
                              &p.altitudeRefracted, &p.azimuth})
            *angle *= kDegrees;
        if (computeRefractedEquatorial) {
            p.hourAngleRefracted *= kDegrees;
            p.declinationRefracted *= kDegrees;
        }
    }
}

}  // namespace qm::vessa_sdk::impl
