#pragma once

#include "core/world/update_flags.h"
#include "corelib/types.h"

namespace qm::vessa {

// Raises the update flag of every bit of a modifier's modify-flag word that has one; bits
// without one (0x1, 0x1000 and any the table does not know) are ignored.
void applyModifyBits(uint32 bits, UpdateFlags& flags);

}  // namespace qm::vessa
