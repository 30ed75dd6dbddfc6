#pragma once

#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// The light unit code of a "unit" text, compared ignoring case; any other text is luminance (3).
uint8 lightUnitCode(const String& text);

// Whether the unit's energy is a total for the whole light, shared out over its area.
bool isEnergyOverArea(uint8 unit);

// The factor that turns an energy in the unit into radiance, given the luminous (L) and
// radiometric (W) values of the reference white: photometric units divide by L, radiometric ones
// by W while W is above 1e-9 (1 otherwise); per-hemisphere units add 1 / (2 pi).
float lightUnitScale(uint8 unit, double luminous, double radiometric);

// Logs that the named value of the light node is not a finite number, so the light stays dark.
void warnDarkLight(const vessa_sdk::Node& node, const char* what);

// The reference white every light unit is measured against: white (1, 1, 1) as the emitters
// emit it, through the emission basis, 256 samples over 380 to 725 nm. Computed once.
struct ReferenceWhite {
    double luminous = 0;     // its photometric value
    double radiometric = 0;  // its integral over wavelength
};
const ReferenceWhite& referenceWhite();

}  // namespace qm::vessa
