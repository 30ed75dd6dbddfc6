#pragma once

#include "core/solvers/korvel/korvel_thread.h"
#include "corelib/types.h"

namespace qm::vessa::korvel::cpu {

class Solver;
struct PathRecord;

// Traces a warp of the trace queue in one batch query against the render world and sorts the
// paths by outcome: surface, ground, clipped and sun-disk hits and rays that end inside a
// scattering medium go to the hit queue, escaped rays to the miss queue. Whether it took a warp.
bool stageTrace(Solver& solver, Thread& thread, bool flush);

// Adds the environment's light to a warp of escaped paths, weighted against the environment's
// light sampling, and ends them. Whether it took a warp.
bool stageMiss(Solver& solver, Thread& thread, bool flush);

// The density with which light selection would have produced the path's escape direction from
// the environment map cell `cell`: 0 when the environment light could not have been chosen,
// negative when the environment does not importance sample that direction.
float korvelEnvironmentLightPdf(const Solver& solver, const PathRecord& record, uint32 cell,
                                bool smooth);

}  // namespace qm::vessa::korvel::cpu
