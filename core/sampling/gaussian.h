#pragma once

#include "corelib/pcg_rng.h"

namespace qm::vessa {

// The renderer's PCG32 generator with normally distributed draws.
struct Rng : PcgRng {
    using PcgRng::PcgRng;

    // A normal draw by the polar method: pairs of uniforms in [-1, 1)^2 are drawn until one lies
    // inside the unit disc and off its centre. Deviation 0 gives the mean.
    float gaussian(float mean, float deviation);
};

// An anisotropic 2-D Gaussian given by its covariance terms and centre.
struct Gaussian2d {
    float sxx = 0;
    float sxy = 0;
    float syy = 0;
    float centreX = 0;
    float centreY = 0;

    // Stores the terms; true when the covariance is positive definite (sxx syy - sxy^2 > 0).
    bool init(float x, float y, float xx, float xy, float yy);
    // weight * exp(-0.5 (p - centre)^T covariance^-1 (p - centre)).
    float evaluate(float x, float y, float weight) const;
};

}  // namespace qm::vessa
