#pragma once

#include "core/solvers/korvel/path_output.h"
#include "core/solvers/korvel/path_pool.h"
#include "core/solvers/korvel/primary_warp_state.h"
#include "core/solvers/korvel/profile_timers.h"
#include "corelib/thread.h"
#include "corelib/types.h"

namespace qm::vessa::korvel::cpu {

class Solver;

// A render thread of the main solver: its pool record, the work items it has left in the
// current iteration, which thieves may halve, and the solver it renders for. Its one-shot job
// (the path stages' loop) runs for the life of the pool, ending each iteration with waitForWork.
class Thread : public qm::vessa::Thread {
public:
    // Gives `receiver` (another render thread) the upper half of the items left, this thread
    // keeping [begin, mid) with mid = (begin + end + 1) / 2. Refused for fewer than two items
    // left or fewer than `minChunk`. The caller holds this record's owner word.
    bool splitWork(qm::vessa::Thread& receiver, uint32 minChunk) override;

    // The end of an iteration: unless the pool is stopping, counts this thread's part of the
    // iteration done (the last one completes it), then waits to be woken. False when woken to
    // end.
    bool waitForWork();

    Solver* solver = nullptr;
    PathPool paths;             // the paths in flight
    PrimaryWarpState primary;   // the camera stage's hand-out, with the division by the width
    SampleCursor sampleCursor;  // into the shared sample buffers of the GPU merge
    uint32 begin = 0;           // the work items [begin, end) left in this iteration
    uint32 end = 0;
    // The path stages' own: a count cleared with the work range, and a mark that a thread
    // change resets.
    uint32 stageCount = 0;
    int64 stageMark = -1;
    ProfileTimers* profile = nullptr;  // the thread's own table, set by the thread itself
};

}  // namespace qm::vessa::korvel::cpu
