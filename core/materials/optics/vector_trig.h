// The cosine and the two-argument arctangent of four lanes in single precision, for the phases of
// thin-film interference.
#pragma once

#include <emmintrin.h>

namespace qm::vessa::impl {

// cos x by the single-precision polynomials of the Cephes library: x = j pi/4 + r with pi/4 split
// in three parts (exact enough for |x| up to a few thousand radians), then the cosine or sine
// polynomial of r by the octant, with its sign. Within a few units in the last place of 1.
inline __m128 cos4(__m128 x) {
    const __m128 signMask = _mm_castsi128_ps(_mm_set1_epi32(int(0x80000000u)));
    x = _mm_andnot_ps(signMask, x);
    // j = the even octant nearest above x 4/pi.
    __m128i j = _mm_cvttps_epi32(_mm_mul_ps(x, _mm_set1_ps(1.27323954473516f)));
    j = _mm_and_si128(_mm_add_epi32(j, _mm_set1_epi32(1)), _mm_set1_epi32(~1));
    const __m128 y = _mm_cvtepi32_ps(j);
    j = _mm_sub_epi32(j, _mm_set1_epi32(2));
    const __m128 sign =
        _mm_castsi128_ps(_mm_slli_epi32(_mm_andnot_si128(j, _mm_set1_epi32(4)), 29));
    const __m128 useSine =
        _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(j, _mm_set1_epi32(2)), _mm_setzero_si128()));
    x = _mm_sub_ps(x, _mm_mul_ps(y, _mm_set1_ps(0.78515625f)));
    x = _mm_sub_ps(x, _mm_mul_ps(y, _mm_set1_ps(2.4187564849853515625e-4f)));
    x = _mm_sub_ps(x, _mm_mul_ps(y, _mm_set1_ps(3.77489497744594108e-8f)));
    const __m128 z = _mm_mul_ps(x, x);
    __m128 cosine = _mm_set1_ps(2.443315711809948e-5f);
    cosine = _mm_add_ps(_mm_mul_ps(cosine, z), _mm_set1_ps(-1.388731625493765e-3f));
    cosine = _mm_add_ps(_mm_mul_ps(cosine, z), _mm_set1_ps(4.166664568298827e-2f));
    cosine = _mm_mul_ps(_mm_mul_ps(cosine, z), z);
    cosine = _mm_add_ps(_mm_sub_ps(cosine, _mm_mul_ps(z, _mm_set1_ps(0.5f))), _mm_set1_ps(1.0f));
    __m128 sine = _mm_set1_ps(-1.9515295891e-4f);
    sine = _mm_add_ps(_mm_mul_ps(sine, z), _mm_set1_ps(8.3321608736e-3f));
    sine = _mm_add_ps(_mm_mul_ps(sine, z), _mm_set1_ps(-1.6666654611e-1f));
    sine = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(sine, z), x), x);
    const __m128 value = _mm_or_ps(_mm_and_ps(useSine, sine), _mm_andnot_ps(useSine, cosine));
    return _mm_xor_ps(value, sign);
}

// atan2(y, x) in (-pi, pi] by the single-precision arctangent of the Cephes library on
// |y| / |x| (the argument reduced by the octant to below tan(pi / 8)), then put into the
// quadrant of (x, y). Within a few units in the last place of pi.
inline __m128 atan2_4(__m128 y, __m128 x) {
    const __m128 signMask = _mm_castsi128_ps(_mm_set1_epi32(int(0x80000000u)));
    const __m128 ax = _mm_andnot_ps(signMask, x), ay = _mm_andnot_ps(signMask, y);
    // The reduced argument by the octant of t = |y| / |x|, as one quotient: -|x| / |y| (from
    // pi / 2) above tan(3 pi / 8), (|y| - |x|) / (|y| + |x|) (from pi / 4) above tan(pi / 8), else
    // t itself. An x of 0 gives pi / 2, both 0 give 0.
    const __m128 high = _mm_cmpgt_ps(ay, _mm_mul_ps(ax, _mm_set1_ps(2.414213562373095f)));
    const __m128 middle =
        _mm_andnot_ps(high, _mm_cmpgt_ps(ay, _mm_mul_ps(ax, _mm_set1_ps(0.4142135623730950f))));
    const __m128 low = _mm_or_ps(high, middle);
    const __m128 numerator =
        _mm_or_ps(_mm_and_ps(high, _mm_xor_ps(ax, signMask)),
                  _mm_or_ps(_mm_and_ps(middle, _mm_sub_ps(ay, ax)), _mm_andnot_ps(low, ay)));
    const __m128 denominator =
        _mm_or_ps(_mm_and_ps(high, ay),
                  _mm_or_ps(_mm_and_ps(middle, _mm_add_ps(ay, ax)), _mm_andnot_ps(low, ax)));
    const __m128 t = _mm_div_ps(numerator, _mm_max_ps(denominator, _mm_set1_ps(1e-37f)));
    const __m128 base = _mm_or_ps(_mm_and_ps(high, _mm_set1_ps(1.5707963267948966f)),
                                  _mm_and_ps(middle, _mm_set1_ps(0.7853981633974483f)));
    const __m128 z = _mm_mul_ps(t, t);
    __m128 p = _mm_set1_ps(8.05374449538e-2f);
    p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(-1.38776856032e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(1.99777106478e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(-3.33329491539e-1f));
    __m128 angle = _mm_add_ps(base, _mm_add_ps(_mm_mul_ps(_mm_mul_ps(p, z), t), t));
    // Into the quadrant: pi - angle for a negative x, the sign of y.
    const __m128 left = _mm_cmplt_ps(x, _mm_setzero_ps());
    angle = _mm_or_ps(_mm_and_ps(left, _mm_sub_ps(_mm_set1_ps(3.14159265358979f), angle)),
                      _mm_andnot_ps(left, angle));
    return _mm_or_ps(angle, _mm_and_ps(signMask, y));
}

}  // namespace qm::vessa::impl
