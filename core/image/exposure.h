#pragma once

namespace qm::vessa {

// One relation links the exposure settings: fStop^2 * shutter = 2^ev * iso / 100, with the
// shutter given as 1/n seconds (larger is shorter) and ev taken at ISO 100. Each function solves
// it for one setting; the shutter is read as at least 1e-6 so that no setting becomes infinite.
double fStopFromEv(double shutter, double iso, double ev);
double isoFromEv(double shutter, double fStop, double ev);
double shutterFromEv(double fStop, double iso, double ev);

// Seconds of exposure for a shutter of 1/n seconds, the shutter kept from zero as above.
float exposureTimeOf(float shutter);

// The most blades an aperture outline is built with: more draw a circle at single precision, and
// a count from a file is read as at most this before anything is sized by it.
inline constexpr unsigned kMaxApertureBlades = 4096;

}  // namespace qm::vessa
