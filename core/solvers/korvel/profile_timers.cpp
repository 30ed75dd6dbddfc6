/*
 * Builds tables of named stage timers, keeps one per thread and adds one table into another.
 * Stages are found by position, so tables can be merged entry by entry without comparing names.
 */
#include "core/solvers/korvel/profile_timers.h"

#include <iterator>

namespace qm::vessa::korvel::cpu {

namespace {

// The position is the stage's index: kProfileIpr, 19, must stay on "IPR". The assertion below
// catches a wrong length, not a wrong order.
constexpr const char* kStageNames[] = {
    "OnInitialize",
    "OnClearBuffer",
    "Primary",
    "TraceRay",
    "Miss",
    "Hit",
    "DL",
    "Material Sample",
    "Only Render",
    "Show Image",
    "Image Merge Luminances",
    "Image Update samples",
    "Image Generation Production",
    "Image Copy XYZ1x1",
    "Render Threads",
    "Render Threads Inactivity",
    "Deferred Add Samples Inactivity",
    "Iteration excluding render",
    "BuildSDtree",
    "IPR",
    "IPR1",
    "IPR2",
    "IPR3",
    "IPR4",
    "IPR5",
    "IPR6",
    "IPR7",
    "IPR8",
    "IPR9",
    "AUX1",
    "AUX2",
    "AUX3",
    "AUX4",
    "AUX5",
    "AUX6",
    "AUX7",
    "AUX8",
    "AUX9",
};
static_assert(std::size(kStageNames) == kProfileStageCount);

}  // namespace

bool makeProfileTimers(ProfileTimers& table) {
    if (!table.create(kProfileStageCount)) return false;
    for (uint32 i = 0; i < kProfileStageCount; ++i) {
        table[i] = ProfileTimer();
        table[i].name = kStageNames[i];
    }
    return true;
}

ProfileTimers& threadProfileTimers() {
    // The table is destroyed with its thread, so its times must be merged before the thread ends.
    thread_local ProfileTimers table = [] {
        ProfileTimers made;
        makeProfileTimers(made);
        return made;
    }();
    return table;
}

bool mergeProfileTimers(ProfileTimers& into, const ProfileTimers& from) {
    // This also turns away the empty table of a thread that had no memory for one.
    if (into.size() != from.size()) return false;
    for (uint64 i = 0; i < into.size(); ++i) {
        into[i].count += from[i].count;
        into[i].watch.addElapsed(from[i].watch.elapsedTicks());
    }
    return true;
}

}  // namespace qm::vessa::korvel::cpu
