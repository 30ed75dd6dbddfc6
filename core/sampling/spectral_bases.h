#pragma once

#include <cmath>

#include "core/sampling/spectral_grid.h"
#include "corelib/math_vectors.h"

namespace qm::vessa {

// The two RGB-to-spectrum bases on the spectral grid: curve 0, 1, 2 for the red, green and blue
// primary; a colour (r, g, b) is r R[k] + g G[k] + b B[k] at bin k.
// - reflectanceBasis: every value inside (0, 1) and the curves summing to 1 at every bin, so a
//   colour in [0, 1] gives a reflectance in [0, 1] and white a flat 1;
// - emissionBasis: smooth non-negative curves whose white (their sum) lies within 0.714 to 1.291.
// Each curve's colour (under D65 for reflectance, equal energy for emission) is its unit primary.
extern const float reflectanceBasis[3][kSpectralBins];
extern const float emissionBasis[3][kSpectralBins];

// A colour component as the bases read it: NaN and infinities, which a clamp lets through to
// every bin, count as 0.
inline float finiteOrZero(float c) {
    return std::isfinite(c) ? c : 0.0f;
}

// The colour through the reflectance basis, every bin clamped to [0, 1].
void rgbToReflectance256(float (&out)[kSpectralBins], const math::Vec3f& rgb);

// The colour written into a 256-sample spectrum (as doubles), every bin clamped to [0, 1]:
// fromRgb through the emission basis, fromRgbReflectance through the reflectance basis. A
// spectrum of another count is left as it is (a soft assertion).
struct Spectrum64 {
    static void fromRgb(RegularSpectrum& spectrum, const math::Vec3f& rgb);
    static void fromRgbReflectance(RegularSpectrum& spectrum, const math::Vec3f& rgb);
};

// The complex index of refraction n + ik of a conductor whose reflectance at normal incidence is
// r, in [0, 0.999], with the edge tint g in [0, 1] (Gulbrandsen 2014): n between the index of a
// dielectric of reflectance r (g = 1) and that of a conductor without extinction (g = 0), and k
// what then gives r back (0 where nothing is left to give).
inline void conductorIndexOf(double r, double g, double& n, double& k) {
    const double root = std::sqrt(r);
    n = g * (1 - r) / (1 + r) + (1 - g) * (1 + root) / (1 - root);
    const double k2 = ((n + 1) * (n + 1) * r - (n - 1) * (n - 1)) / (1 - r);
    k = k2 > 0 ? std::sqrt(k2) : 0.0;
}

// The complex index of refraction n + ik per bin whose reflectance at normal incidence is the
// given one (at most 0.999, and NaN or below 0 read as 0), with the reflectance basis' white as
// the edge tint.
void complexIorFromReflectance(float (&n)[kSpectralBins], float (&k)[kSpectralBins],
                               const float (&reflectance)[kSpectralBins]);

}  // namespace qm::vessa
