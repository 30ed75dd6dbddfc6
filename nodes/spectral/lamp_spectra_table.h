#pragma once

#include <string_view>

#include "corelib/math_types.h"

// The built-in lamp spectra as the generator writes them (tools/tables/lamp_spectra.py).
namespace qm::vessa_sdk::nodes {

constexpr int kLampSpectrumCount = 70;
constexpr int kLampSpectrumSamples = 101;

// The presets' names in ascending byte order, distinct ignoring case, and apart from them, so
// that a lookup scans the names alone, each preset's pairs (wavelength nm, value) at 380 + 4 i nm,
// constant-initialised.
extern const std::string_view kLampSpectrumNames[kLampSpectrumCount];
extern const math::Vec2d kLampSpectrumPairs[kLampSpectrumCount][kLampSpectrumSamples];

}  // namespace qm::vessa_sdk::nodes
