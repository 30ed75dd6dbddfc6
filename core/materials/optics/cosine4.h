// The cosine of four lanes in single precision, for the phases of thin-film interference.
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

}  // namespace qm::vessa::impl
