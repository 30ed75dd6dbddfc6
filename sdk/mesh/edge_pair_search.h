#pragma once

#include "sdk/mesh/box_candidate.h"
#include "sdk/mesh/convex_hull.h"

namespace qm::vessa_sdk::impl::obb {

// The least box of a 3-D hull among those with two adjacent faces flush with two hull edges
// that are not parallel: for each pair, every orientation in which both edges lie flush is
// covered, so the least box of the family is found up to rounding. Candidates are ordered
// from `firstOrder` on.
Candidate searchEdgePairs(const Hull3& hull, uint64 firstOrder);

}  // namespace qm::vessa_sdk::impl::obb
