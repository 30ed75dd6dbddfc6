#pragma once

#include "core/image/denoiser.h"
#include "corelib/types.h"

// The denoiser's filter: an edge-avoiding à-trous wavelet transform (Dammertz, Sewtz, Hanika and
// Lensch, HPG 2010). Each iteration averages every pixel with eight neighbours 2^i pixels away,
// weighted by the linear B-spline [1/4, 1/2, 1/4] in each direction and by edge-stopping terms
// exp(-max(0, D_pq - N) / (s N) - |a_p - a_q|^2 / s_a^2 - |n_p - n_q|^2 / s_n^2) of colour,
// albedo and normal. D_pq is the mean squared colour difference of the 3 x 3 patches around p and
// q (a non-local-means distance: one noisy pixel cannot tell a light's half-covered border from
// its face, the patches around them can), and N = 3 (v_p + v_q) the part of it noise alone makes.
// v is the variance of a pixel's colour, estimated from the image before the first iteration and
// carried through each one as the weighted average's own variance, so a clean image keeps its
// detail and the later, wider iterations grow more selective as the noise falls.
namespace qm::vessa::denoiser {

struct FilterInputs {
    // Without colour, the one auxiliary image given is cleaned alone.
    const ImageBinding* color = nullptr;
    const ImageBinding* albedo = nullptr;
    const ImageBinding* normal = nullptr;
    const ImageBinding* output = nullptr;
    // Weights compare log(1 + x) instead of x, so that bright pixels do not stop every
    // neighbour, while bright values still differ by their ratio. The average is always taken of
    // the linear values: expanding an average of compressed values would darken noisy bright
    // areas (at a mean of 4 with the noise of 16 samples a pixel, by about 5 %), as the
    // compression is concave.
    bool hdr = false;
    // Otherwise the auxiliary images are first cleaned alone, as a prefilter would.
    bool cleanAux = true;
    uint32 iterations = 5;
    // 0: one per processor the process may run on.
    uint32 threads = 0;
};

// Iterations for a quality setting: 0 and 6 (high) 5, 5 (balanced) 4, 4 (fast) 3; 0 for any
// other value.
uint32 iterationsForQuality(int quality);

// Whether two bound images are the same pixels, and whether the spans of bytes from their first
// pixel to the end of their last overlap.
bool sameImage(const ImageBinding& a, const ImageBinding& b);
bool overlapping(const ImageBinding& a, const ImageBinding& b);

// Filters into the output image. Pixels whose colour or auxiliary values are not finite take no
// part and keep their input value. The result is the same for every thread count. False, with
// nothing written, when the working images cannot be had.
bool runEdgeAvoidingFilter(const FilterInputs& inputs);

}  // namespace qm::vessa::denoiser
