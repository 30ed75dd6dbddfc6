/*
 * Evaluates a spectrum at the 256 wavelengths of the fixed grid. Each bin's wavelength becomes a
 * fraction u of the spectrum's own range, and u then selects an end sample or a blend of two
 * neighbours.
 */
#include "core/sampling/spectral_grid.h"

#include <cmath>

namespace qm::vessa {

void tabulateSpectrum256(float (&out)[kSpectralBins], const RegularSpectrum& spectrum) {
    const uint32 n = spectrum.count;
    if (n == 0) {
        for (float& v : out) v = 0;
        return;
    }
    const double* samples = spectrum.values.data();
    const double span = spectrum.max - spectrum.min;
    for (uint32 i = 0; i < kSpectralBins; ++i) {
        const float t = float(i) * 0.003921569f;
        const float wavelength = (1 - t) * kSpectralFirstNm + t * kSpectralLastNm;
        const double u = (double(wavelength) - spectrum.min) / span;
        double value;
        if (!(u > 0)) {
            value = samples[0];
        } else if (u >= 1 || n == 1) {
            value = samples[n - 1];
        } else {
            // Here 0 < u < 1 and n >= 2, so k + 1 is at most n - 1. With 8 samples, u = 0.5 gives
            // position 3.5 and so the mean of samples 3 and 4.
            const double position = u * double(n - 1);
            const uint32 k = uint32(position);
            const double f = position - double(k);
            value = (1 - f) * samples[k] + f * samples[k + 1];
        }
        out[i] = float(value);
    }
}

}  // namespace qm::vessa
