// What a medium does to the eight wavelengths of a path: the attenuation over a length, and the
// weights the layer evaluation gives a medium between two directions.
#pragma once

#include <xmmintrin.h>

#include "core/geometry/ray_records.h"

namespace qm::vessa {

namespace impl {

// exp(x) for four lanes, x clamped to [-87.3, 88.3762626647949] first, by the single-precision
// polynomial of the Cephes library: x = n ln 2 + r with |r| <= ln 2 / 2 (ln 2 split in two so the
// reduction stays exact), e^r by a degree-7 polynomial, 2^n put into the exponent bits. The low
// clamp keeps 2^n a normal number, so the result never underflows to 0; a NaN lane comes out as
// the low clamp's value.
inline __m128 exp4(__m128 x) {
    x = _mm_min_ps(_mm_max_ps(x, _mm_set1_ps(-87.3f)), _mm_set1_ps(88.3762626647949f));
    // n = floor(x log2(e) + 0.5): truncation, less 1 where it rounded up.
    const __m128 scaled =
        _mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(1.44269504088896341f)), _mm_set1_ps(0.5f));
    __m128 n = _mm_cvtepi32_ps(_mm_cvttps_epi32(scaled));
    n = _mm_sub_ps(n, _mm_and_ps(_mm_cmpgt_ps(n, scaled), _mm_set1_ps(1.0f)));
    const __m128 r = _mm_sub_ps(_mm_sub_ps(x, _mm_mul_ps(n, _mm_set1_ps(0.693359375f))),
                                _mm_mul_ps(n, _mm_set1_ps(-2.12194440e-4f)));
    __m128 p = _mm_set1_ps(1.9875691500e-4f);
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(1.3981999507e-3f));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(8.3334519073e-3f));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(4.1665795894e-2f));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(1.6666665459e-1f));
    p = _mm_add_ps(_mm_mul_ps(p, r), _mm_set1_ps(0.5f));
    p = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p, _mm_mul_ps(r, r)), r), _mm_set1_ps(1.0f));
    const __m128i exponent =
        _mm_slli_epi32(_mm_add_epi32(_mm_cvttps_epi32(n), _mm_set1_epi32(127)), 23);
    return _mm_mul_ps(p, _mm_castsi128_ps(exponent));
}

}  // namespace impl

// dst_i = exp(-t src_i) at the eight wavelengths: a spectral medium's attenuation over a path
// length. Within a few units in the last place of the exact value down to exp(-87.3), about
// 1.2e-38, which it gives for anything thicker (and for a NaN product) instead of 0. dst may be
// src.
inline float* spectralExp(float (&dst)[8], const float (&src)[8], float t) {
    const __m128 factor = _mm_set1_ps(-t);
    for (int j = 0; j < 8; j += 4)
        _mm_storeu_ps(&dst[j], impl::exp4(_mm_mul_ps(_mm_loadu_ps(&src[j]), factor)));
    return dst;
}

// The weights of a medium of optical depth tau and colour c between directions of cosines zA
// and zB, in double precision and capped at 1:
// - mediumWeight: exp(-tau) c, doubled when the two cosines differ by more than 1e-16;
// - mediumWeightSum: (exp(-tau) + 1 / (zA + zB)) c.
// The Dir forms take the cosines from two directions: mediumWeightDir their z components,
// mediumWeightSumDir |a.z| and b.z.
void mediumWeight(float (&out)[8], const float (&tau)[8], const float (&c)[8], double zA,
                  double zB);
void mediumWeightDir(float (&out)[8], const float (&tau)[8], const float (&c)[8], const double3& a,
                     const double3& b);
void mediumWeightSum(float (&out)[8], const float (&tau)[8], const float (&c)[8], double zA,
                     double zB);
void mediumWeightSumDir(float (&out)[8], const float (&tau)[8], const float (&c)[8],
                        const double3& a, const double3& b);

}  // namespace qm::vessa
