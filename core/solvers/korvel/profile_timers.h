#pragma once

#include "core/engine/stopwatch.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "corelib/vessa_vector.h"

namespace qm::vessa::korvel::cpu {

// One entry of the solver's profile: how long a stage of a render took, and how often.
struct ProfileTimer {
    String name;
    Stopwatch watch;
    uint32 count = 0;
    bool enabled = true;
};

using ProfileTimers = Vector<ProfileTimer>;

// The stages profiled, in table order; "IPR" (entry 19) times the navigation iterations.
enum ProfileStage : uint32 { kProfileIpr = 19, kProfileStageCount = 38 };

// A new table of every stage, none started. False, the table empty, without memory.
bool makeProfileTimers(ProfileTimers& table);

// The calling thread's own table, made on its first use (empty when it could not be): render
// threads time their stages here without sharing anything.
ProfileTimers& threadProfileTimers();

// Adds a thread's table into `into` when both hold the same stages: counts are summed and each
// entry's time is added to the time `into` shows. False, nothing changed, otherwise.
bool mergeProfileTimers(ProfileTimers& into, const ProfileTimers& from);

}  // namespace qm::vessa::korvel::cpu
