// The reflectance of both polarisations of an interface onto a conductor, four wavelengths at a
// time: the eight-wavelength Fresnel forms and the base of a thin film share it.
#pragma once

#include <xmmintrin.h>

namespace qm::vessa::impl {

// From the real index n1 into n2 + i k2 at the cosine of incidence: with sin^2 = 1 - cos^2,
// g = n2^2 - k2^2 - n1^2 sin^2 and D = sqrt(4 n2^2 k2^2 + g^2), a^2 = (D + g) / (2 n1^2),
// L = D / n1^2; Rs = (L + cos^2 - 2 a cos) / (L + cos^2 + 2 a cos) and
// Rp = Rs (L cos^2 + sin^4 - 2 a sin^2 cos) / (L cos^2 + sin^4 + 2 a sin^2 cos). Where D + g is
// not positive (no transmitted wave, or a NaN input) both are 1; each is at least 0.
inline void conductor4(__m128 cosI, __m128 n1, __m128 n2, __m128 k2, __m128& rs, __m128& rp) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f);
    const __m128 cos2 = _mm_mul_ps(cosI, cosI), sin2 = _mm_sub_ps(one, cos2);
    const __m128 n1sq = _mm_mul_ps(n1, n1), n2sq = _mm_mul_ps(n2, n2), k2sq = _mm_mul_ps(k2, k2);
    const __m128 g = _mm_sub_ps(_mm_sub_ps(n2sq, k2sq), _mm_mul_ps(n1sq, sin2));
    // D + g cancels where g is negative (near total reflection, or little extinction): there it
    // is 4 n2^2 k2^2 / (D - g), the same value without the cancellation.
    const __m128 fourNk = _mm_mul_ps(_mm_set1_ps(4.0f), _mm_mul_ps(n2sq, k2sq));
    const __m128 d = _mm_sqrt_ps(_mm_add_ps(fourNk, _mm_mul_ps(g, g)));
    const __m128 negative = _mm_cmplt_ps(g, zero);
    const __m128 quotient =
        _mm_div_ps(fourNk, _mm_max_ps(_mm_sub_ps(d, g), _mm_set1_ps(1.17549435e-38f)));
    const __m128 dPlusG =
        _mm_or_ps(_mm_and_ps(negative, quotient), _mm_andnot_ps(negative, _mm_add_ps(d, g)));
    const __m128 transmits = _mm_cmpgt_ps(dPlusG, zero);
    const __m128 inverse = _mm_div_ps(one, n1sq);
    const __m128 a =
        _mm_sqrt_ps(_mm_max_ps(_mm_mul_ps(_mm_mul_ps(dPlusG, inverse), _mm_set1_ps(0.5f)), zero));
    const __m128 l = _mm_mul_ps(d, inverse);
    const __m128 sumS = _mm_add_ps(l, cos2), crossS = _mm_mul_ps(_mm_mul_ps(two, a), cosI);
    const __m128 s = _mm_div_ps(_mm_sub_ps(sumS, crossS), _mm_add_ps(sumS, crossS));
    const __m128 sumP = _mm_add_ps(_mm_mul_ps(l, cos2), _mm_mul_ps(sin2, sin2));
    const __m128 crossP = _mm_mul_ps(crossS, sin2);
    const __m128 p = _mm_mul_ps(s, _mm_div_ps(_mm_sub_ps(sumP, crossP), _mm_add_ps(sumP, crossP)));
    rs = _mm_or_ps(_mm_and_ps(transmits, _mm_max_ps(s, zero)), _mm_andnot_ps(transmits, one));
    rp = _mm_or_ps(_mm_and_ps(transmits, _mm_max_ps(p, zero)), _mm_andnot_ps(transmits, one));
}

}  // namespace qm::vessa::impl
