#pragma once

#include <span>

#include "corelib/math_vectors.h"

namespace qm::vessa {

// The CIE 1964 supplementary standard colorimetric observer (10 degrees), 360 to 830 nm at 1 nm:
// rows of {wavelength, x-bar, y-bar, z-bar}.
inline constexpr int kCieObserverFirstNm = 360;
inline constexpr int kCieObserverRows = 471;
extern const float kCie1964Observer[kCieObserverRows][4];

// The observer at a wavelength in nm, linear between the 1 nm rows; the end rows hold beyond the
// table. A NaN or infinite wavelength (spectra come from scene buffers) gives 0.
math::Vec3f cieObserverAt(double wavelength);

// Fills the table with the observer at evenly spaced wavelengths from 380 to 725 nm (first and
// last entry at the ends; one entry gives 380 nm), scaled by 0.37113303.
void cieColorMatchingTable(std::span<math::Vec3f> table);

}  // namespace qm::vessa
