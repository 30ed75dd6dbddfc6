#pragma once

#include <algorithm>
#include <cmath>

// The frame of a 2D placement: where a coordinate outside the frame's coverage is folded back
// into it.
namespace qm::vessa_sdk::nodes {

// Whether a wrapped axis folds frame coordinate `u` back into the frame: beyond the inverse
// coverage w = 1 / coverage, or inside one of the frame's copies i widths before it,
// -i w < u < 1 - i w for some i from 1 to trunc(|translation|) + 2. Those i form one run; its
// first member is u's own copy, found from u directly, so that no translation, however large,
// costs a walk over its copies: the guess and its neighbours cover the guess's rounding.
inline bool foldsIntoFrame(double u, double coverage, double inverse, double translation) {
    if (u > inverse) return true;
    const double last = std::trunc(std::abs(translation)) + 2.0;
    if (!(last >= 1.0)) return false;
    const double guess = std::max(1.0, std::floor(-u * coverage) + 1.0);
    for (double step = -2.0; step <= 2.0; step += 1.0) {
        const double i = std::clamp(guess + step, 1.0, last);
        if (-i * inverse < u && u < 1.0 - i * inverse) return true;
    }
    return false;
}

}  // namespace qm::vessa_sdk::nodes
