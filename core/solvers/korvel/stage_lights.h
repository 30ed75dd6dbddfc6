#pragma once

#include "core/geometry/surface_hit.h"
#include "core/materials/shading_records.h"
#include "core/solvers/korvel/korvel_thread.h"
#include "corelib/types.h"

namespace qm::vessa {
struct ShadingState;
}  // namespace qm::vessa

namespace qm::vessa::korvel::cpu {

class Solver;
struct PathRecord;
struct ShadingPoint;

// A shadow-result entry whose shadow ray was blocked.
inline constexpr uint16 kBlockedShadow = 0x8000;

// Selects the lights of a warp of shaded vertices, evaluates the material toward the first
// usable sample and starts its shadow ray; paths without one go on to material sampling.
bool stageLightSelect(Solver& solver, Thread& thread, bool flush);
// Traces a warp of shadow rays in one incoherent batch, passing surfaces that let shadows
// through and collecting the transmittance of transparent surfaces and media on the way.
bool stageShadowTrace(Solver& solver, Thread& thread, bool flush);
// Adds the light of each unblocked shadow ray and moves on to the vertex's next light sample.
bool stageShadowResult(Solver& solver, Thread& thread, bool flush);

// The path's shading point as the light surfaces read it; without sides inside a medium.
SurfaceHit surfaceHitOf(const ShadingPoint& point, bool mediumPoint);

// The light evaluation toward sample `index` and below, down to the first that yields entries:
// its index, or -1 when none does (or, at a surface, without a shading state).
int32 evaluateLightSamples(const PathRecord& record, ShadingState* state, const SurfaceHit& point,
                           int32 index, MaterialEvaluate& list);

// The Schlick phase function approximating a medium of anisotropy g, for the cosine between the
// travel direction and the light direction.
float mediumPhase(float g, float cosine);
// The shadow-terminator softening of an entry: F(h) = -h^3 + h^2 + h.
float shadowTerminatorFactor(const math::Vec3f& shadingNormal, const math::Vec3f& lobeNormal,
                             const math::Vec3f& toLight);

}  // namespace qm::vessa::korvel::cpu
