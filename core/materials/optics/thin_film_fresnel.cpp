// A dielectric film of index nf and thickness d between the outside medium and the base: the
// light reflected at the top and the light that crosses the film, reflects at the base and comes
// back out (over and over), added with the phase of its path through the film and the phase
// shifts of both interfaces, per polarisation. The reflectances and phases of the interfaces
// depend on the wavelength only through the indices, so wavelengths that share the first one's
// indices share its interfaces; what remains per wavelength is the path's phase and the sum.
#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

#include "core/materials/optics/conductor4.h"
#include "core/materials/optics/fresnel.h"
#include "core/materials/optics/vector_trig.h"

namespace qm::vessa {

namespace {

constexpr float kPi = 3.14159265f;

struct Phases {
    float s, p;
};

// The phase shifts of the reflection at an interface from the real index m1 into n + i k at the
// cosine of incidence, four lanes at a time. Written in n and k rather than the n (1 + i kappa) of
// the textbook form, with kappa = k / n, so that a base of n = 0 needs no division.
void phaseShifts4(__m128 m1, __m128 n, __m128 k, __m128 cosine, __m128& s, __m128& p) {
    const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f), two = _mm_set1_ps(2.0f);
    const __m128 sin2 = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(cosine, cosine));
    const __m128 n2 = _mm_mul_ps(n, n), k2 = _mm_mul_ps(k, k), m1sq = _mm_mul_ps(m1, m1);
    const __m128 f = _mm_sub_ps(_mm_sub_ps(n2, k2), _mm_mul_ps(m1sq, sin2));
    const __m128 twoNk = _mm_mul_ps(two, _mm_mul_ps(n, k));
    const __m128 e =
        _mm_sqrt_ps(_mm_max_ps(_mm_add_ps(_mm_mul_ps(f, f), _mm_mul_ps(twoNk, twoNk)), zero));
    const __m128 u2 = _mm_max_ps(_mm_mul_ps(_mm_add_ps(e, f), half), zero);
    const __m128 v2 = _mm_max_ps(_mm_mul_ps(_mm_sub_ps(e, f), half), zero);
    const __m128 u = _mm_sqrt_ps(u2), v = _mm_sqrt_ps(v2);
    const __m128 pTerm = _mm_mul_ps(_mm_add_ps(n2, k2), cosine);
    const __m128 twoM1Cos = _mm_mul_ps(two, _mm_mul_ps(m1, cosine));
    const __m128 uv = _mm_add_ps(u2, v2);
    s = impl::atan2_4(_mm_mul_ps(twoM1Cos, v),
                      _mm_sub_ps(uv, _mm_mul_ps(m1sq, _mm_mul_ps(cosine, cosine))));
    p = impl::atan2_4(
        _mm_mul_ps(twoM1Cos, _mm_sub_ps(_mm_mul_ps(twoNk, u), _mm_mul_ps(_mm_sub_ps(n2, k2), v))),
        _mm_sub_ps(_mm_mul_ps(pTerm, pTerm), _mm_mul_ps(m1sq, uv)));
}

// The top interface from the outside index n1 into the film: the film's cosine, both
// polarisations' reflectances and the phase shifts of the reflection inside the film.
struct TopInterface {
    float cosF;
    float r12s, r12p;
    Phases inner;
};

TopInterface topInterface(float cosI, float n1, float nf) {
    TopInterface top;
    const float ratio = n1 / nf;
    const float s = 1 - (1 - cosI * cosI) * ratio * ratio;
    if (s < 0) {
        top.cosF = 0;
        top.r12s = top.r12p = 1;
    } else {
        top.cosF = std::sqrt(s);
        const float rs = (n1 * cosI - nf * top.cosF) / (n1 * cosI + nf * top.cosF);
        const float rp = (n1 * top.cosF - nf * cosI) / (nf * cosI + n1 * top.cosF);
        top.r12s = std::min(rs * rs, 1.0f);
        top.r12p = std::min(rp * rp, 1.0f);
    }
    __m128 outerS, outerP;
    phaseShifts4(_mm_set1_ps(n1), _mm_set1_ps(nf), _mm_setzero_ps(), _mm_set1_ps(cosI), outerS,
                 outerP);
    top.inner = {kPi - _mm_cvtss_f32(outerS), kPi - _mm_cvtss_f32(outerP)};
    return top;
}

// 1 / x from the approximate reciprocal r refined by one Newton step, 2r - r^2 x: within a few
// units in the last place for x a positive normal number.
__m128 reciprocal(__m128 x) {
    const __m128 r = _mm_rcp_ps(x);
    return _mm_sub_ps(_mm_add_ps(r, r), _mm_mul_ps(_mm_mul_ps(r, r), x));
}

// One polarisation for four wavelengths: the top's reflectance r12 plus the light through the
// film after 1, 2, ... round trips of phase `phase`, with the infinite sum of r^m cos(m phase)
// in closed form. The denominators stay positive: 1 - r12 r23 is only 0 where both reflect
// everything (the through term is then 1), and the clamped cosine keeps the other above 0.
__m128 airySum4(__m128 r12, __m128 r23, __m128 phase) {
    const __m128 one = _mm_set1_ps(1.0f), almostOne = _mm_set1_ps(0.999999f);
    const __m128 t121 = _mm_sub_ps(one, r12);
    const __m128 cosPhi =
        _mm_min_ps(_mm_max_ps(impl::cos4(phase), _mm_set1_ps(-0.999999f)), almostOne);
    const __m128 product = _mm_mul_ps(r12, r23);
    const __m128 r = _mm_sqrt_ps(product);
    const __m128 mirrors = _mm_and_ps(_mm_cmpgt_ps(r12, almostOne), _mm_cmpgt_ps(r23, almostOne));
    const __m128 through =
        _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(t121, t121), r23),
                   reciprocal(_mm_max_ps(_mm_sub_ps(one, product), _mm_set1_ps(1e-30f))));
    const __m128 c0 = _mm_or_ps(_mm_and_ps(mirrors, one), _mm_andnot_ps(mirrors, through));
    const __m128 rCos = _mm_mul_ps(r, cosPhi), r2 = _mm_mul_ps(r, r);
    const __m128 series = _mm_mul_ps(
        _mm_sub_ps(rCos, r2), reciprocal(_mm_add_ps(_mm_sub_ps(one, _mm_add_ps(rCos, rCos)), r2)));
    return _mm_add_ps(_mm_add_ps(r12, c0),
                      _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(2.0f), _mm_sub_ps(c0, t121)), series));
}

}  // namespace

void thinFilmFresnel(float (&R)[8], float cosI, const float (&n1)[8], const float (&n2)[8],
                     const float* k2, const float* wavelengths, float filmThickness,
                     float filmIndex) {
    const float zeros[8] = {};
    const float* k = k2 ? k2 : zeros;

    TopInterface top[8];
    top[0] = topInterface(cosI, n1[0], filmIndex);
    for (int j = 1; j < 8; ++j)
        top[j] = n1[j] == n1[0] ? top[0] : topInterface(cosI, n1[j], filmIndex);

    // The base seen from inside the film, and 1 / wavelength.
    float cosF[8], r23s[8], r23p[8], inverseLambda[8];
    for (int j = 0; j < 8; ++j) cosF[j] = top[j].cosF;
    for (int j = 0; j < 8; j += 4) {
        __m128 rs, rp;
        impl::conductor4(_mm_loadu_ps(&cosF[j]), _mm_set1_ps(filmIndex), _mm_loadu_ps(&n2[j]),
                         _mm_loadu_ps(k + j), rs, rp);
        _mm_storeu_ps(&r23s[j], rs);
        _mm_storeu_ps(&r23p[j], rp);
        _mm_storeu_ps(&inverseLambda[j], reciprocal(_mm_loadu_ps(wavelengths + j)));
    }

    const float pathFactor = 4 * kPi * filmIndex * filmThickness;
    float r12s[8], r12p[8], phaseS[8], phaseP[8];
    for (int j = 0; j < 8; j += 4) {
        __m128 baseS, baseP;
        phaseShifts4(_mm_set1_ps(filmIndex), _mm_loadu_ps(&n2[j]), _mm_loadu_ps(k + j),
                     _mm_loadu_ps(&cosF[j]), baseS, baseP);
        _mm_storeu_ps(&phaseS[j], baseS);
        _mm_storeu_ps(&phaseP[j], baseP);
    }
    for (int j = 0; j < 8; ++j) {
        const float delta = pathFactor * cosF[j] * inverseLambda[j];
        r12s[j] = top[j].r12s;
        r12p[j] = top[j].r12p;
        phaseS[j] += delta + top[j].inner.s;
        phaseP[j] += delta + top[j].inner.p;
    }
    for (int j = 0; j < 8; j += 4) {
        const __m128 sum = _mm_add_ps(
            airySum4(_mm_loadu_ps(&r12s[j]), _mm_loadu_ps(&r23s[j]), _mm_loadu_ps(&phaseS[j])),
            airySum4(_mm_loadu_ps(&r12p[j]), _mm_loadu_ps(&r23p[j]), _mm_loadu_ps(&phaseP[j])));
        const __m128 clamped = _mm_min_ps(_mm_max_ps(sum, _mm_setzero_ps()), _mm_set1_ps(2.0f));
        _mm_storeu_ps(&R[j], _mm_mul_ps(clamped, _mm_set1_ps(0.5f)));
    }
}

}  // namespace qm::vessa
