#pragma once

namespace qm::vessa {

// 3-D simplex noise with the gradients of improved noise, roughly in [-1, 1] and 0 at every
// lattice corner. Positions beyond 2^30 in any coordinate (and NaN) give 0.
float simplexNoise3d(float x, float y, float z);

}  // namespace qm::vessa
