#include "sdk/api/sun_position.h"

#include <cmath>
#include <utility>

#include "sdk/api/input_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/solar/calendar_fields.h"
#include "sdk/solar/sol_track.h"
#include "sdk/solar/sol_track_loader.h"
#include "sdk/solar/sun_direction.h"

namespace qm::vessa_sdk {

namespace {

using math::Mat3d;
using math::Vec2d;

// The time record of a Julian date: the clock of its day fraction and the calendar date of its
// day number, January and February as months 13 and 14 of the year before.
SolTrackTime timeOfJulianDate(double julianDate) {
    const double shifted = julianDate + 0.5;
    const double whole = std::trunc(shifted);
    const double fraction = shifted - whole;
    const int64 z = impl::toField(realToInt(whole));

    SolTrackTime time;
    time.hour = impl::truncatedField(fraction * 24.0);
    const double rest = fraction + time.hour * -0.041666666666666664;
    time.minute = impl::truncatedField(rest * 1440.0);
    time.second = std::round((rest - time.minute * 0.0006944444444444445) * 86400000.0) * 0.001;

    const int64 e = 4 * (z + (((4 * z + 274277) / 146097) * 3) / 4) + 5455;
    const int64 p = 5 * ((e % 1461) / 4) + 2;
    time.day = int32((p % 153) / 5 + 1);
    time.month = int32(p / 153 + 3);
    time.year = int32(e / 1461 - 4716 + (14 - time.month) / 12);
    return time;
}

// (altitude corrected for refraction, azimuth) in radians from the process's routine, at sea
// level in mild weather; a place that is not a finite number gives (0, 0).
Vec2d anglesAt(const SolTrackTime& time, double latitude, double longitude) {
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) return Vec2d(0.0, 0.0);
    SolTrackLocation location;
    location.longitude = longitude * impl::kRadians;
    location.latitude = latitude * impl::kRadians;
    location.pressure = 101.0;
    location.temperature = 283.0;
    SolTrackPosition position;
    impl::loadSolTrack()(&time, &location, &position, 0, 0, 1, 1);
    return Vec2d(position.altitudeRefracted, position.azimuth);
}

}  // namespace

Vec2d computeSunAngles(double julianDate, double latitude, double longitude) {
    if (!std::isfinite(julianDate)) return Vec2d(0.0, 0.0);
    return anglesAt(timeOfJulianDate(julianDate), latitude, longitude);
}

// The local hour minus the offset goes to the routine whole, its fraction (from offsets such as
// +5:45) in the seconds; the date is not normalised, the routine folds any hour into the date.
Vec2d computeSunAngles(Node dateTime, Node location) {
    const double universalHour = double(dateTime.input("hour").asUInt(true, nullptr)) -
                                 (double(dateTime.input("useDst").asBool(true, nullptr)) +
                                  location.output("outUtcOffset").asReal(nullptr));
    if (!std::isfinite(universalHour)) return Vec2d(0.0, 0.0);
    const double wholeHours = std::trunc(universalHour);

    SolTrackTime time;
    time.year = impl::toField(dateTime.input("year").asInt(true, nullptr));
    time.month = impl::toField(parseMonth(dateTime.input("month").asString(true, nullptr)));
    time.day = impl::toField(dateTime.input("day").asUInt(true, nullptr));
    time.hour = impl::truncatedField(wholeHours);
    time.minute = impl::toField(dateTime.input("minute").asUInt(true, nullptr));
    time.second = double(dateTime.input("second").asUInt(true, nullptr)) +
                  (universalHour - wholeHours) * 3600.0;
    return anglesAt(time, location.input("latitude").asReal(true, nullptr),
                    location.input("longitude").asReal(true, nullptr));
}

Mat3d computeSunDirection(double julianDate, double latitude, double longitude) {
    return impl::sunDirectionFromAngles(computeSunAngles(julianDate, latitude, longitude));
}

Mat3d computeSunDirection(Node dateTime, Node location) {
    return impl::sunDirectionFromAngles(computeSunAngles(std::move(dateTime), std::move(location)));
}

}  // namespace qm::vessa_sdk
