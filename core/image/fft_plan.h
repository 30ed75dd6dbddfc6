#pragma once

#include <vector>

#include "core/image/complex.h"
#include "core/image/fft.h"

namespace qm::vessa {

// How one length and direction is transformed: the twiddle factors exp(s 2 pi i k / n) (s = -1
// forward, +1 inverse) and the stages, radix 4 while the remaining length allows, then one
// radix-2 stage; length 1 is one stage of radix 1. Plans never change once made.
struct FftPlan {
    uint32 length = 0;
    FftDirection direction = FftDirection::Forward;
    std::vector<Complex> twiddles;
    std::vector<uint32> radices;
    std::vector<uint32> remainders;  // the length left after each stage
};

// The process's plan for (n, direction), made on first use and kept for the process; the twiddles
// of the real-input split for n (w[k] = exp(-i pi (k / (n/2) + 1/2)), k = 0 ... n/4, w[0] unused)
// likewise. Null when n is not a power of two at least 1 (4 for the split), or the memory cannot
// be had. Safe to call from any thread.
const FftPlan* fftPlan(uint64 n, FftDirection direction);
const std::vector<Complex>* fftRealSplitTwiddles(uint64 n);

}  // namespace qm::vessa
