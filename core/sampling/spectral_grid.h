#pragma once

#include "core/sampling/spectrum.h"
#include "corelib/types.h"

namespace qm::vessa {

// The grid of every tabulated spectrum of the renderer: 256 bins over 380 to 725 nm, bin k at
// 380 + 345 k / 255 nm (a 256-sample RegularSpectrum over the same range).
inline constexpr uint32 kSpectralBins = 256;
inline constexpr float kSpectralFirstNm = 380;
inline constexpr float kSpectralLastNm = 725;

// The spectrum at the 256 bins: linear between its samples, its first sample below its range
// (and for a NaN position), its last one above. A spectrum without samples gives 0.
void tabulateSpectrum256(float (&out)[kSpectralBins], const RegularSpectrum& spectrum);

}  // namespace qm::vessa
