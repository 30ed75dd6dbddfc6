#pragma once

#include "corelib/types.h"

namespace qm::vessa {

// The number of hairs a patch is built with for the node's "hairs": at least 1, at most 20
// million (with a warning), so that seven spheres per hair stay far inside memory and 64 bits.
uint64 hairPatchHairs(uint64 requested);

}  // namespace qm::vessa
