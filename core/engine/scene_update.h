#pragma once

#include <functional>
#include <initializer_list>

#include "core/world/update_flags.h"
#include "corelib/types.h"

namespace qm::vessa {

// Raises the update flag of every bit of a modifier's modify-flag word that has one; bits
// without one (0x1, 0x1000 and any the table does not know) are ignored.
void applyModifyBits(uint32 bits, UpdateFlags& flags);

// Whether the update runs its geometry update for these flags, which may add, remove and rebuild
// instances and surfaces.
bool runsGeometryUpdate(const UpdateFlags& flags);

// One step of the update's sub-update sequence: true when it succeeded or had nothing to do. A
// step without a name cannot fail.
struct SubUpdate {
    const char* name;
    std::function<bool()> run;
};

// Runs every step in order, also after a failure. False when one failed;
// then, unless `quiet`, one error names every failed step.
bool runSubUpdates(std::initializer_list<SubUpdate> steps, bool quiet);

}  // namespace qm::vessa
