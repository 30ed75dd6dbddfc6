#pragma once

#include "core/materials/shading_records.h"
#include "core/solvers/korvel/korvel_thread.h"
#include "core/solvers/korvel/stage_inputs.h"
#include "corelib/types.h"

namespace qm::vessa::korvel::cpu {

class Solver;

// Where a path's bounce counters sit in PathRecord::bounces.
enum BounceKind : uint32 {
    kDiffuseBounce = 0,
    kGlossyBounce = 1,
    kTransmissionBounce = 2,
    kVolumeBounce = 3,
    kSubsurfaceBounce = 4,
};

// The material's (or the medium's) choice of how each path of a warp from the material queue
// goes on: the scattering sample, the denoiser's first-hit sums, Russian roulette, the bounce
// limits, medium crossings and the next ray with its free-flight distance. A path leaves to the
// trace queue with a new ray, to the hit queue when it enters a volume whose material takes the
// hit again, or ends with its sample written and its slot freed. False, having done nothing,
// when the queue is empty, or holds less than a warp and `flush` is not set.
bool continuePaths(const StageInputs& inputs, const BounceLimits& limits, Thread& thread,
                   bool flush);
// The same with the solver's inputs and limits.
bool stageMaterialSampling(Solver& solver, Thread& thread, bool flush);

// The scattering sample at the record's surface vertex, in world space in record.scatter: the
// surface's opacity may let the path pass straight on; a direction on the wrong side of the
// surface is mirrored back only for smooth enough lobes. False when there is no usable sample.
bool korvelSampleBsdf(PathRecord& record, ShadingState& state);
// The ray type of the next segment from the sample's smoothness; a diffuse path stays diffuse.
void korvelChooseRayType(PathRecord& record);
// A transmission through a lobe of one wavelength may turn the path into a single-wavelength
// path, with a chance that grows with the path's smoothness factor.
void korvelCollapseWavelengths(PathRecord& record, const ShadingState& state);

}  // namespace qm::vessa::korvel::cpu
