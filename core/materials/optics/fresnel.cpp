/*
 * Computes how much unpolarised light one interface reflects at eight wavelengths, with the
 * formula chosen by the arguments. spectralFresnel is the switch: a film is tested for first, then
 * the conductor and absorbing forms, and plain dielectrics are what is left. Conductors, and
 * dielectrics whose indices vary, run four lanes at a time in single precision, while two
 * absorbing media go one wavelength at a time through double-precision complex arithmetic. No
 * state is kept here between calls.
 */
#include "core/materials/optics/fresnel.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>

#include "core/materials/optics/conductor4.h"

namespace qm::vessa {

namespace {

// The conductor forms, four wavelengths at a time, from the outside index `outside`.
void conductorFresnel(float (&R)[8], float cosI, const float* outside, const float (&n2)[8],
                      const float* k2) {
    const __m128 cos4 = _mm_set1_ps(cosI), half = _mm_set1_ps(0.5f);
    for (int j = 0; j < 8; j += 4) {
        __m128 rs, rp;
        // A null `outside` stands for index 1 in every lane.
        impl::conductor4(cos4, outside ? _mm_loadu_ps(outside + j) : _mm_set1_ps(1.0f),
                         _mm_loadu_ps(&n2[j]), _mm_loadu_ps(k2 + j), rs, rp);
        const __m128 r = _mm_mul_ps(_mm_add_ps(rs, rp), half);
        // SSE's maximum returns its second operand when a lane is NaN, so with zero in that place
        // a NaN ends as 0 instead of passing through.
        _mm_storeu_ps(&R[j], _mm_min_ps(_mm_max_ps(r, _mm_setzero_ps()), _mm_set1_ps(1.0f)));
    }
}

// The dielectric form for eight wavelengths of their own indices, four at a time, with the
// operations of fresnelDielectric in its order (so each lane's answer is its answer).
void dielectricFresnel(float (&R)[8], float cosI, const float (&n1)[8], const float (&n2)[8]) {
    const __m128 cos4 = _mm_set1_ps(cosI), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    const __m128 sin2 = _mm_sub_ps(one, _mm_mul_ps(cos4, cos4));
    for (int j = 0; j < 8; j += 4) {
        const __m128 a = _mm_loadu_ps(&n1[j]), b = _mm_loadu_ps(&n2[j]);
        const __m128 ratio = _mm_div_ps(a, b);
        // s is the squared refracted cosine. Where it is negative the root is taken of 0 instead,
        // and the mask further down replaces that lane's result by 1.
        const __m128 s = _mm_sub_ps(one, _mm_mul_ps(_mm_mul_ps(sin2, ratio), ratio));
        const __m128 cosT = _mm_sqrt_ps(_mm_max_ps(s, zero));
        const __m128 aCosI = _mm_mul_ps(a, cos4), bCosT = _mm_mul_ps(b, cosT);
        const __m128 aCosT = _mm_mul_ps(a, cosT), bCosI = _mm_mul_ps(b, cos4);
        const __m128 rs = _mm_div_ps(_mm_sub_ps(aCosI, bCosT), _mm_add_ps(aCosI, bCosT));
        const __m128 rp = _mm_div_ps(_mm_sub_ps(aCosT, bCosI), _mm_add_ps(aCosT, bCosI));
        const __m128 r = _mm_min_ps(
            _mm_mul_ps(_mm_set1_ps(0.5f), _mm_add_ps(_mm_mul_ps(rs, rs), _mm_mul_ps(rp, rp))), one);
        // Total internal reflection gives 1, equal indices 0.
        const __m128 reflected = _mm_cmplt_ps(s, zero), matched = _mm_cmpeq_ps(a, b);
        const __m128 value = _mm_or_ps(_mm_and_ps(reflected, one), _mm_andnot_ps(reflected, r));
        // Equal indices at cosI 0 make both divisions 0 / 0, so the matched lanes are cleared
        // last, after the minimum and the reflected mask.
        _mm_storeu_ps(&R[j], _mm_andnot_ps(matched, value));
    }
}

struct Complex {
    double re, im;

    friend Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
    friend Complex operator-(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
    friend Complex operator*(Complex a, Complex b) {
        return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
    }
    friend Complex operator*(Complex a, double s) { return {a.re * s, a.im * s}; }
    double norm() const { return re * re + im * im; }
};

Complex divide(Complex a, Complex b) {
    const double inverse = 1 / b.norm();
    return Complex{a.re * b.re + a.im * b.im, a.im * b.re - a.re * b.im} * inverse;
}

// The principal square root in polar form: half the angle, with +-pi/4 on the imaginary axis.
Complex principalRoot(Complex z) {
    // norm() is the squared modulus, so two square roots give the modulus of the root: z = -4 has
    // norm 16, which gives 2, and half its angle is pi / 2, so the root is 2i.
    const double modulus = std::sqrt(std::sqrt(z.norm()));
    const double angle =
        z.re == 0 ? (z.im > 0 ? M_PI / 4 : -M_PI / 4) : 0.5 * std::atan2(z.im, z.re);
    return {modulus * std::cos(angle), modulus * std::sin(angle)};
}

// Between two absorbing media, in double precision: the refracted cosine from Snell's law with
// complex indices, then both polarisations' amplitudes.
float complexFresnel(double cosI, Complex eta1, Complex eta2) {
    const Complex eta = divide(eta1, eta2);
    // No branch for total internal reflection is needed. From 1.5 into 1 at cosI 0.5 without
    // absorption the radicand is 1 - 2.25 * 0.75 = -0.6875, cosT is imaginary, and each numerator
    // below has the modulus of its denominator, so r is 1.
    const Complex cosT = principalRoot(Complex{1, 0} - eta * eta * (1 - cosI * cosI));
    const Complex a = eta1 * cosI, b = eta2 * cosT, c = eta1 * cosT, d = eta2 * cosI;
    const double r = 0.5 * ((a - b).norm() / (a + b).norm() + (c - d).norm() / (c + d).norm());
    // The comparison is false for NaN as well, which therefore gives 0.
    return r > 0 ? float(std::min(r, 1.0)) : 0.0f;
}

}  // namespace

float fresnelDielectric(float& cosT, float cosI, float n1, float n2) {
    // Leaving here also avoids 0 / 0 for equal indices at cosI 0.
    if (n1 == n2) {
        cosT = cosI;
        return 0;
    }
    const float ratio = n1 / n2;
    const float s = 1 - (1 - cosI * cosI) * ratio * ratio;
    if (s < 0) {
        cosT = 0;
        return 1;
    }
    cosT = std::sqrt(s);
    // At cosI 1 from 1 into 1.5, cosT is 1 and both amplitudes are -0.5 / 2.5 = -0.2, so the
    // result is 0.04.
    const float rs = (n1 * cosI - n2 * cosT) / (n1 * cosI + n2 * cosT);
    const float rp = (n1 * cosT - n2 * cosI) / (n1 * cosT + n2 * cosI);
    return std::min(0.5f * (rs * rs + rp * rp), 1.0f);
}

void normalReflectance8(float (&F0)[8], const float (&n)[8], const float (&k)[8]) {
    const __m128 one = _mm_set1_ps(1.0f);
    for (int j = 0; j < 8; j += 4) {
        const __m128 nn = _mm_loadu_ps(&n[j]), kk = _mm_loadu_ps(&k[j]);
        const __m128 k2 = _mm_mul_ps(kk, kk);
        const __m128 below = _mm_sub_ps(nn, one), above = _mm_add_ps(nn, one);
        _mm_storeu_ps(&F0[j], _mm_div_ps(_mm_add_ps(_mm_mul_ps(below, below), k2),
                                         _mm_add_ps(_mm_mul_ps(above, above), k2)));
    }
}

void spectralFresnel(float (&R)[8], float cosI, const float (&n1)[8], const float (&n2)[8],
                     const float* k1, const float* k2, const float* wavelengths,
                     float filmThickness, float filmIndex, bool unitOutside) {
    if (filmThickness != 0 && wavelengths) {
        thinFilmFresnel(R, cosI, n1, n2, k2, wavelengths, filmThickness, filmIndex);
    } else if (k2 && (unitOutside || !k1)) {
        // Tested before the absorbing form, so with k2 and unitOutside a given k1 is ignored.
        conductorFresnel(R, cosI, unitOutside ? nullptr : n1, n2, k2);
    } else if (k1) {
        for (int j = 0; j < 8; ++j)
            R[j] = complexFresnel(cosI, {n1[j], k1[j]}, {n2[j], k2 ? k2[j] : 0.0});
    } else {
        float cosT;
        R[0] = fresnelDielectric(cosT, cosI, n1[0], n2[0]);
        bool shared = true;
        // A single differing pair sends all eight wavelengths, the first included, through the
        // four-lane form.
        for (int j = 1; j < 8; ++j) shared = shared && n1[j] == n1[0] && n2[j] == n2[0];
        if (shared) {
            for (int j = 1; j < 8; ++j) R[j] = R[0];
        } else {
            dielectricFresnel(R, cosI, n1, n2);
        }
    }
}

}  // namespace qm::vessa
