#pragma once

#include "sdk/api/sol_track.h"

namespace qm::vessa_sdk::impl {

// Radians per degree: the routine and its callers turn the locations' degrees with it.
inline constexpr double kRadians = 0.017453292519943295;

// The library's own sun-position routine (low-precision solar coordinates with parallax and
// refraction); a SolTrackFn. It reads only the time, the longitude, the latitude, the pressure
// and the temperature of its records.
void builtInSolTrack(const SolTrackTime* time, const SolTrackLocation* location,
                     SolTrackPosition* position, int32 useDegrees, int32 useNorthZero,
                     int32 computeRefractedEquatorial, int32 computeDistance);

}  // namespace qm::vessa_sdk::impl
