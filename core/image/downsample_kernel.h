#pragma once

namespace qm::vessa::vsi {

// The 4 x 4 weights of the reduction from sub-pixels (2x) to pixels, row-major (row = vertical
// tap): a Gaussian whose deviation goes from 0.55 pixels at sharpness 0 to 0.3 at 100,
// integrated over each tap's half-pixel interval by 16 x 16 sub-samples in double precision and
// normalised to a sum of 1. A sharpness outside [0, 100] is taken as the nearer end, one that
// is not a number as 50 (the sample image's default).
void buildDownsampleKernel(float (&kernel)[16], float sharpness);

}  // namespace qm::vessa::vsi
