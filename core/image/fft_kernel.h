#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/image/complex.h"
#include "core/image/fft_plan.h"

// The transform's arithmetic, written once for one sequence (Complex) and for four sequences
// transformed side by side (ComplexLanes: lane l of every value belongs to sequence l). Both
// perform the same operations in the same order, so a sequence gets the same bits whichever way
// it is transformed and whichever lanes it shares.
namespace qm::vessa::fft {

typedef float FloatLanes __attribute__((vector_size(16)));
constexpr uint32 kLanes = 4;

struct ComplexLanes {
    FloatLanes re, im;
};

// Values 0 ... count - 1 (at most kLanes) of an array into the lanes, the others 0.
inline ComplexLanes loadLanes(const Complex* values, uint32 count) {
    Complex four[kLanes] = {};
    if (count < kLanes) {
        std::copy_n(values, count, four);
        values = four;
    }
    FloatLanes low, high;
    std::memcpy(&low, values, sizeof low);
    std::memcpy(&high, values + 2, sizeof high);
    return {__builtin_shufflevector(low, high, 0, 2, 4, 6),
            __builtin_shufflevector(low, high, 1, 3, 5, 7)};
}

// Rows become columns: lane j of vector i goes to lane i of vector j.
inline void transpose4(FloatLanes (&v)[kLanes]) {
    const FloatLanes t0 = __builtin_shufflevector(v[0], v[1], 0, 4, 1, 5);
    const FloatLanes t1 = __builtin_shufflevector(v[0], v[1], 2, 6, 3, 7);
    const FloatLanes t2 = __builtin_shufflevector(v[2], v[3], 0, 4, 1, 5);
    const FloatLanes t3 = __builtin_shufflevector(v[2], v[3], 2, 6, 3, 7);
    v[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    v[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    v[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    v[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// Lanes 0 ... count - 1 into an array.
inline void storeLanes(Complex* values, uint32 count, const ComplexLanes& lanes) {
    const FloatLanes low = __builtin_shufflevector(lanes.re, lanes.im, 0, 4, 1, 5);
    const FloatLanes high = __builtin_shufflevector(lanes.re, lanes.im, 2, 6, 3, 7);
    Complex four[kLanes];
    Complex* target = count < kLanes ? four : values;
    std::memcpy(static_cast<void*>(target), &low, sizeof low);
    std::memcpy(static_cast<void*>(target + 2), &high, sizeof high);
    if (count < kLanes) std::copy_n(four, count, values);
}

inline ComplexLanes operator+(const ComplexLanes& a, const ComplexLanes& b) {
    return {a.re + b.re, a.im + b.im};
}
inline ComplexLanes operator-(const ComplexLanes& a, const ComplexLanes& b) {
    return {a.re - b.re, a.im - b.im};
}
inline ComplexLanes operator*(const ComplexLanes& a, Complex w) {
    return {a.re * w.re - a.im * w.im, a.re * w.im + a.im * w.re};
}
inline ComplexLanes operator*(const ComplexLanes& a, float k) {
    return {a.re * k, a.im * k};
}
inline ComplexLanes conjugate(const ComplexLanes& a) {
    return {a.re, -a.im};
}

// a - i b and a + i b.
template <class E>
inline E minusITimes(const E& a, const E& b) {
    return {a.re + b.im, a.im - b.re};
}
template <class E>
inline E plusITimes(const E& a, const E& b) {
    return {a.re - b.im, a.im + b.re};
}

template <class E>
void radix2Butterflies(E* out, size_t stride, uint32 m, const Complex* twiddles) {
    for (uint32 k = 0; k < m; ++k) {
        const E t = out[k + m] * twiddles[k * stride];
        out[k + m] = out[k] - t;
        out[k] = out[k] + t;
    }
}

template <class E>
void radix4Butterflies(E* out, size_t stride, uint32 m, const Complex* twiddles, bool forward) {
    for (uint32 k = 0; k < m; ++k) {
        const E a1 = out[k + m] * twiddles[k * stride];
        const E a2 = out[k + 2 * m] * twiddles[2 * k * stride];
        const E a3 = out[k + 3 * m] * twiddles[3 * k * stride];
        const E s0 = out[k] - a2;
        out[k] = out[k] + a2;
        const E s1 = a1 + a3, s2 = a1 - a3;
        out[k + 2 * m] = out[k] - s1;
        out[k] = out[k] + s1;
        out[k + m] = forward ? minusITimes(s0, s2) : plusITimes(s0, s2);
        out[k + 3 * m] = forward ? plusITimes(s0, s2) : minusITimes(s0, s2);
    }
}

// Decimation in time, recursively: stage `stage` splits its input (read at `stride`) into p
// sub-sequences, transforms each into a block of m outputs and combines the blocks.
template <class E>
void transformStage(E* out, const E* in, size_t stride, const FftPlan& plan, uint32 stage) {
    const uint32 p = plan.radices[stage], m = plan.remainders[stage];
    if (m == 1) {
        for (uint32 j = 0; j < p; ++j) out[j] = in[j * stride];
    } else {
        for (uint32 q = 0; q < p; ++q)
            transformStage(out + q * m, in + q * stride, stride * p, plan, stage + 1);
    }
    if (p == 2) radix2Butterflies(out, stride, m, plan.twiddles.data());
    if (p == 4)
        radix4Butterflies(out, stride, m, plan.twiddles.data(),
                          plan.direction == FftDirection::Forward);
}

// out[0 ... n-1] = the unscaled transform of in[0 ... n-1]; the two must not overlap.
template <class E>
void transform(E* out, const E* in, const FftPlan& plan) {
    transformStage(out, in, 1, plan, 0);
}

// The spectrum X[0 ... n/2] of n reals from Z, the transform of the n/2 complex values
// (x[2k], x[2k + 1]); n is at least 4 and `w` the split twiddles of n.
template <class E>
void splitRealSpectrum(E* X, const E* Z, uint32 n, const Complex* w) {
    const uint32 half = n / 2;
    const decltype(Z[0].im) zero{};
    X[0] = {Z[0].re + Z[0].im, zero};
    X[half] = {Z[0].re - Z[0].im, zero};
    for (uint32 k = 1; k <= n / 4; ++k) {
        const E a = Z[k], b = conjugate(Z[half - k]);
        const E e = a + b, o = (a - b) * w[k];
        X[k] = (e + o) * 0.5f;
        X[half - k] = conjugate(e - o) * 0.5f;
    }
}

}  // namespace qm::vessa::fft
