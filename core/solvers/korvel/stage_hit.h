#pragma once

#include "core/solvers/korvel/korvel_thread.h"
#include "corelib/types.h"

namespace qm::vessa::korvel::cpu {

class Solver;
struct PathRecord;

// Turns a warp of the hit queue into path vertices: decides whether each hit counts for the
// path's ray type (letting the ray pass an invisible or ignored surface), finds the material,
// computes the surface interaction, keeps the smoothness bookkeeping and applies the
// attenuation of the medium the ray crossed; rays that met no surface inside a scattering
// medium scatter there. Whether it took a warp.
bool stageHit(Solver& solver, Thread& thread, bool flush);

// Whether the path scatters inside its current medium at the end of its free flight; on
// success the path stands at the medium point with its throughput weighed.
bool korvelScatterInMedium(const Solver& solver, PathRecord& record);

}  // namespace qm::vessa::korvel::cpu
