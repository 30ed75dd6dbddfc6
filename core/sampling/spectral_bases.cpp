#include "core/sampling/spectral_bases.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

#include "corelib/soft_assertions.h"

namespace qm::vessa {

namespace {

// out[k] = clamp(R[k] r + G[k] g + B[k] b, 0, 1) in single precision, four bins at a time. The
// clamp uses the processor's max and min (the compiler keeps the comparisons of a written clamp,
// which doubles the loop's cost); a sum that overflows to NaN (huge components of both signs)
// comes out as 0, since max gives its second operand when the first is NaN.
void throughBasis(float (&out)[kSpectralBins], const float (&basis)[3][kSpectralBins],
                  const math::Vec3f& rgb) {
    const __m128 r = _mm_set1_ps(finiteOrZero(rgb.x)), g = _mm_set1_ps(finiteOrZero(rgb.y)),
                 b = _mm_set1_ps(finiteOrZero(rgb.z));
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    for (uint32 k = 0; k < kSpectralBins; k += 4) {
        const __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&basis[0][k]), r),
                                               _mm_mul_ps(_mm_loadu_ps(&basis[1][k]), g)),
                                    _mm_mul_ps(_mm_loadu_ps(&basis[2][k]), b));
        _mm_storeu_ps(&out[k], _mm_min_ps(_mm_max_ps(v, zero), one));
    }
}

void intoSpectrum(RegularSpectrum& spectrum, const float (&basis)[3][kSpectralBins],
                  const math::Vec3f& rgb) {
    if (spectrum.count != kSpectralBins || spectrum.values.size() < kSpectralBins) {
        recordAssertion("Spectrum64: the spectrum does not hold 256 samples");
        return;
    }
    float values[kSpectralBins];
    throughBasis(values, basis, rgb);
    for (uint32 k = 0; k < kSpectralBins; ++k) spectrum.values[k] = values[k];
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
        double index, extinction;
        conductorIndexOf(r, white, index, extinction);
        n[bin] = float(index);
        k[bin] = float(extinction);
    }
}

}  // namespace qm::vessa
