#pragma once

#include "core/solvers/korvel/korvel_thread.h"

namespace qm::vessa::korvel::cpu {

class Solver;

// Rounds hard edges: each visit sends one probe ray per path of a warp of the rounded-edge
// queue through the world near its hit and sums the normals the probes find there (and the
// tangent-plane crossings of probes that found nothing); after the material's number of visits
// the shading frame turns toward the sum. Whether it took a warp.
bool stageBevel(Solver& solver, Thread& thread, bool flush);

}  // namespace qm::vessa::korvel::cpu
