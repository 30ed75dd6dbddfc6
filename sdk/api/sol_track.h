#pragma once

#include <cstddef>

#include "corelib/types.h"

// The records exchanged with a sun-position routine. A host's module that replaces the built-in
// routine is built elsewhere and reads and writes these bytes, so their layouts are fixed.
namespace qm::vessa_sdk {

// An instant in universal time. The month runs from 1 to 12; 13 and 14 mean January and February
// of the following year. The hour may be negative or above 23.
struct SolTrackTime {
    int32 year = 0;
    int32 month = 0;
    int32 day = 0;
    int32 hour = 0;
    int32 minute = 0;
    int32 fill = 0;  // written as 0
    double second = 0.0;
};

// A place on earth: degrees or radians as the routine's degrees flag says, east and north
// positive. Callers write 0 into the sine and cosine; the routine computes its own.
struct SolTrackLocation {
    double longitude = 0.0;
    double latitude = 0.0;
    double sinLatitude = 0.0;
    double cosLatitude = 0.0;
    double pressure = 0.0;     // kPa
    double temperature = 0.0;  // kelvin
};

// What the routine computes, zeroed by the callers; angles in radians unless the degrees flag is
// set (the obliquity, the nutation and the sidereal time stay in radians).
struct SolTrackPosition {
    double julianDate = 0.0;
    double daysSince2000 = 0.0;       // t: days since Julian date 2451545
    double centuriesSince2000 = 0.0;  // T = t / 36525
    double centuriesSquared = 0.0;    // T squared
    double longitude = 0.0;           // apparent ecliptic longitude of the sun
    double distance = 0.0;            // astronomical units
    double obliquity = 0.0;           // of the ecliptic
    double cosObliquity = 0.0;
    double nutationLongitude = 0.0;
    double rightAscension = 0.0;
    double declination = 0.0;
    double unused = 0.0;        // not written by the built-in routine
    double siderealTime = 0.0;  // apparent Greenwich sidereal time
    double altitude = 0.0;      // corrected for parallax, without refraction
    double altitudeRefracted = 0.0;
    double azimuth = 0.0;               // from the south towards the west, or from the north
    double hourAngleRefracted = 0.0;    // with the refracted-equatorial flag only
    double declinationRefracted = 0.0;  // with the refracted-equatorial flag only
};

static_assert(sizeof(SolTrackTime) == 32 && offsetof(SolTrackTime, minute) == 16 &&
              offsetof(SolTrackTime, fill) == 20 && offsetof(SolTrackTime, second) == 24);
static_assert(sizeof(SolTrackLocation) == 48 && offsetof(SolTrackLocation, latitude) == 8 &&
              offsetof(SolTrackLocation, pressure) == 32 &&
              offsetof(SolTrackLocation, temperature) == 40);
static_assert(sizeof(SolTrackPosition) == 144 && offsetof(SolTrackPosition, longitude) == 32 &&
              offsetof(SolTrackPosition, siderealTime) == 96 &&
              offsetof(SolTrackPosition, altitudeRefracted) == 112 &&
              offsetof(SolTrackPosition, azimuth) == 120 &&
              offsetof(SolTrackPosition, declinationRefracted) == 136);

// A sun-position routine: the time, the place, the record it fills, then four flags used as
// booleans: degrees, azimuth from the north, refracted equatorial coordinates, true distance. A
// host's module exports one as the plain C name "SolTrack".
using SolTrackFn = void (*)(const SolTrackTime* time, const SolTrackLocation* location,
                            SolTrackPosition* position, int32 useDegrees, int32 useNorthZero,
                            int32 computeRefractedEquatorial, int32 computeDistance);

}  // namespace qm::vessa_sdk
