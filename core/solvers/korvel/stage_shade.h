#pragma once

#include "core/solvers/korvel/korvel_thread.h"
#include "corelib/types.h"

namespace qm::vessa {
struct LightSample;
}  // namespace qm::vessa

namespace qm::vessa::korvel::cpu {

class Solver;
struct LightQuery;

// Turns a warp of the shade queue into shaded vertices: the material sets up its shading state,
// the first hit feeds the render passes, an emitting surface adds its light weighed against
// light sampling, and the path goes on to light selection or material sampling. Whether it took
// a warp.
bool stageShade(Solver& solver, Thread& thread, bool flush);

// Whether light selection at the query's vertex could have drawn the light of `sample` (whose
// `light` and `target` and `lightNormal`, the vertex's point and normal, the caller sets): its
// density then holds the light's own density times the selection probability.
bool korvelEmitterLightPdf(const Solver& solver, LightSample& sample, const LightQuery& query,
                           uint64 lightMask, bool smooth);

}  // namespace qm::vessa::korvel::cpu
