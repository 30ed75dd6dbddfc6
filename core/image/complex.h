#pragma once

namespace qm::vessa {

// One value of a spectrum, in single precision; the element of the transforms' complex images.
struct Complex {
    float re = 0;
    float im = 0;
};

inline Complex operator+(Complex a, Complex b) {
    return {a.re + b.re, a.im + b.im};
}
inline Complex operator-(Complex a, Complex b) {
    return {a.re - b.re, a.im - b.im};
}
inline Complex operator*(Complex a, Complex b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline Complex operator*(Complex a, float k) {
    return {a.re * k, a.im * k};
}
inline Complex conjugate(Complex a) {
    return {a.re, -a.im};
}

static_assert(sizeof(Complex) == 8);

}  // namespace qm::vessa
