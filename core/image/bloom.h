#pragma once

#include "corelib/math_vectors.h"
#include "corelib/types.h"

// The glare model of bloom: the photopic point-spread function of the human eye (Spencer,
// Shirley, Zimmerman and Greenberg, "Physically-Based Glare Effects for Digital Images", 1995)
// over a kernel whose angular extent the "uniform" amount chooses.
namespace qm::vessa {

// The nominal kernel side for planes of `size`: twice the larger side, at most 4096.
uint32 bloomKernelSide(math::Vec2u planeSize);
// The angular half-extent in radians of a kernel made with the "uniform" amount u > 0: from
// about 26 radians (a point) at small u down to half a degree (the widest glare) at 10.
double bloomAngularExtent(double uniform);
// The eye's point-spread function at `degrees` from the centre, unnormalised.
double bloomPointSpread(double degrees);
// The weight with which a pixel of tone-mapped luminance y passes into the glare: 0.5 at 1.3.
float bloomMaskWeight(float y);

}  // namespace qm::vessa
