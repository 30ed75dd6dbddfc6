#pragma once

#include "nodes/framework/spectral_records.h"

namespace qm::vessa_sdk::nodes {

// The mean of a curve's values over visible light (380 to 780 nm): the integral of the curve,
// linear between its pairs, over the part of that band it covers, divided by that part's length.
// Every pair counts alike where no stretch of the curve lies in the band (a single pair, data far
// outside it); an empty curve gives 1.5, the index of common glass. Taken over the band rather
// than over all pairs so that far-infrared tables do not swamp the index scalar inputs see.
double visibleMean(const Spectrum& curve);

}  // namespace qm::vessa_sdk::nodes
