// Spectrum steps of the paired BSDF results, where both directions of travel carry a weight.
#pragma once

#include <cmath>

#include "core/materials/anisotropy_frame.h"

namespace qm::vessa {

// Cosines and densities below it carry no light, as in the single-precision forms.
inline constexpr double kPairCut = 1e-6;

using PairFrame = AnisotropyFrame<double>;

inline void scaleBoth(float (&w)[2][8], float s) {
    for (auto& half : w)
        for (float& x : half) x *= s;
}

inline void multiplyBoth(float (&w)[2][8], const float (&by)[8]) {
    for (auto& half : w)
        for (int j = 0; j < 8; ++j) half[j] *= by[j];
}

// A branch taken with probability `share`: both densities times it, both weights over it.
inline void takeShare(double (&pdf)[2], float (&w)[2][8], float share) {
    pdf[0] *= share;
    pdf[1] *= share;
    scaleBoth(w, 1 / share);
}

// A density that divided by a vanishing cosine or pdf is no contribution.
template <typename Pair>
void dropNonFinite(Pair& out) {
    if (!std::isfinite(out.pdf[0]) || !std::isfinite(out.pdf[1])) out.pdf[0] = out.pdf[1] = 0;
}

}  // namespace qm::vessa
