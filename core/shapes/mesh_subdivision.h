#pragma once

#include "core/shapes/subdivision_refiner.h"
#include "corelib/types.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa {

// A member of a mesh's subdivision settings: of the override node when the input holds one,
// else of the object input itself; null when absent.
vessa_sdk::Input subdivisionMember(const vessa_sdk::Input& subdivision, const char* name);

// The scheme and options the subdivision settings ask for; values it does not know are logged
// and leave the option as it was. Creases always follow Chaikin's rule, "loop" is Catmull-Clark.
subdiv::Options readSubdivisionOptions(const vessa_sdk::Input& subdivision);

// The level (at most 15) whose estimated memory, from `baseBytes` of input arrays growing four
// times a level, stays within `maxMemory` megabytes; logs the limit it applies.
uint64 budgetedSubdivisionLevel(uint64 level, uint64 baseBytes, uint64 maxMemory,
                                const char* meshName);

}  // namespace qm::vessa
