#pragma once

namespace qm::vessa::korvel::cpu {

class Solver;
struct PathRecord;

// Adds the light of the path's light sample in use, reached by its shadow ray, to the path's
// radiance: per material entry weighted against material sampling, clamped for caustics, and
// once to the light's Live Lights group. At a shadow catcher seen by the camera it goes to the
// shadow image instead.
void korvelAddDirectLight(Solver& solver, PathRecord& record);

}  // namespace qm::vessa::korvel::cpu
