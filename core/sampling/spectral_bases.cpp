#include "core/sampling/spectral_bases.h"

#include <algorithm>
#include <cmath>

#include "corelib/soft_assertions.h"

namespace qm::vessa {

namespace {

// out[k] = clamp(R[k] r + G[k] g + B[k] b, 0, 1) in single precision. The clamp is written as
// the processor's max and min compute it, so the loop runs on whole vectors; a sum that overflows
// to NaN (huge components of both signs) comes out as 0.
template <class Out>
void throughBasis(Out* out, const float (&basis)[3][kSpectralBins], const math::Vec3f& rgb) {
    const float r = finiteOrZero(rgb.x), g = finiteOrZero(rgb.y), b = finiteOrZero(rgb.z);
    for (uint32 k = 0; k < kSpectralBins; ++k) {
        float v = basis[0][k] * r + basis[1][k] * g + basis[2][k] * b;
        v = v > 0.0f ? v : 0.0f;
        out[k] = Out(v < 1.0f ? v : 1.0f);
    }
}

void intoSpectrum(RegularSpectrum& spectrum, const float (&basis)[3][kSpectralBins],
                  const math::Vec3f& rgb) {
    if (spectrum.count != kSpectralBins || spectrum.values.size() < kSpectralBins) {
        recordAssertion("Spectrum64: the spectrum does not hold 256 samples");
        return;
    }
    throughBasis(spectrum.values.data(), basis, rgb);
}

}  // namespace

void rgbToReflectance256(float (&out)[kSpectralBins], const math::Vec3f& rgb) {
    throughBasis(out, reflectanceBasis, rgb);
}

void Spectrum64::fromRgb(RegularSpectrum& spectrum, const math::Vec3f& rgb) {
    intoSpectrum(spectrum, emissionBasis, rgb);
}

void Spectrum64::fromRgbReflectance(RegularSpectrum& spectrum, const math::Vec3f& rgb) {
    intoSpectrum(spectrum, reflectanceBasis, rgb);
}

void complexIorFromReflectance(float (&n)[kSpectralBins], float (&k)[kSpectralBins],
                               const float (&reflectance)[kSpectralBins]) {
    for (uint32 bin = 0; bin < kSpectralBins; ++bin) {
        const float given = reflectance[bin];
        const double r = given > 0 ? std::min(double(given), 0.999) : 0.0;
        const double white = std::clamp(
            double(reflectanceBasis[0][bin]) + reflectanceBasis[1][bin] + reflectanceBasis[2][bin],
            0.0, 1.0);
        const double root = std::sqrt(r);
        const double index = white * (1 - r) / (1 + r) + (1 - white) * (1 + root) / (1 - root);
        const double k2 = ((index + 1) * (index + 1) * r - (index - 1) * (index - 1)) / (1 - r);
        n[bin] = float(index);
        k[bin] = k2 > 0 ? float(std::sqrt(k2)) : 0.0f;
    }
}

}  // namespace qm::vessa
