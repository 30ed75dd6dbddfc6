#pragma once

#include "core/sampling/digit_tables.h"
#include "corelib/types.h"

namespace qm::vessa {

// What a render's samplers share: how a pixel maps to its first index of the Halton sequence (the
// base-2 digits of the column and the base-3 digits of the row combined by the Chinese remainder
// theorem) and the digit permutations of the scrambled radical inverse. The render's preparation
// fills it for the resolution; samplers only read it.
struct HaltonTables {
    uint32 m2 = 0;  // base-2 digits: the smallest m2 with 2^m2 >= the image width
    uint32 m3 = 0;  // base-3 digits: the smallest m3 with 3^m3 >= the image height
    // The mapping's products and stride pass 32 bits for images of about 7 * 10^8 pixels.
    uint64 multiplier2 = 0;  // 3^m3 times the inverse of 3^m3 modulo 2^m2
    uint64 multiplier3 = 0;  // 2^m2 times the inverse of 2^m2 modulo 3^m3
    float scale2 = 1;        // 2^m2
    float scale3 = 1;        // 3^m3
    uint64 stride = 1;       // 2^m2 * 3^m3: consecutive samples of a pixel are this far apart
    DigitTables digits;      // built with kDigitPermutationSeed
    // Where each pixel's samples start in its sequence. Every seed starts elsewhere: the seed's
    // scrambling leaves the first dimension, which places the samples in the pixel, as it is, so
    // renders of different seeds would otherwise place their samples alike and share their errors.
    uint64 firstSample = 0;
};

}  // namespace qm::vessa
