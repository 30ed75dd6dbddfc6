#pragma once

#include "core/geometry/ray_records.h"
#include "core/geometry/surface_hit.h"
#include "core/solvers/korvel/light_sample.h"
#include "core/world/light_record.h"
#include "corelib/math_vectors.h"
#include "corelib/types.h"

namespace qm::vessa {
class Emitter;
}  // namespace qm::vessa

namespace qm::vessa::korvel::cpu {

class Solver;
struct PathRecord;

// Up to this many lights a vertex tests each light and stratifies over those that reach it;
// above it one light is drawn uniformly without tests.
inline constexpr uint32 kTestedLights = 64;
// Light samples a vertex draws at most.
inline constexpr uint32 kLightSamples = 8;

// The sides a shading point's material scatters on, as light selection reads them.
enum LightSides : uint32 {
    kFrontSide = 0x1,
    kBackSide = 0x2,
    kMediumPoint = 0x4,  // a scattering point inside a medium: both sides, no surface
};

// A light that a path met by BSDF sampling.
struct LightQuery {
    const LightRecord* light = nullptr;
    math::Vec3f point;      // the shading point the path left from
    math::Vec3f normal;     // its selected normal
    uint32 flags = 0;       // 8, 16: the sides (front, back) of that vertex's material
    uint32 lightIndex = 0;  // position in the sampled light table
};

// The lights light selection draws from.
struct LightTable {
    const LightRecord* lights = nullptr;
    uint32 count = 0;
    // The probability of one light when there are more than kTestedLights.
    float perLight = 0;
};

// The render world's sampled lights; empty without a world.
LightTable lightTableOf(const Solver& solver);

// Whether `light` can light `point`, where the material scatters on `sides`: from the exact
// point when it scatters on both sides, else from the offset point on the scattering side with
// the selected normal. Also asks the emitter for the part of the light its cone reaches from
// there. False for a light record without instance, surface or emitter.
bool lightReaches(const LightRecord& light, const math::Vec3f& point, const math::Vec3f& normal,
                  uint32 sides, Footprint& footprint);

// The probability with which light selection at the query's vertex draws the queried light;
// 0 when the selection could not have drawn it (no side, light not in `lightMask`, no light).
float lightSelectionProbability(const LightTable& table, const LightQuery& query, uint64 lightMask,
                                bool smooth);
float korvelLightSelectionProbability(const Solver& solver, const LightQuery& query,
                                      uint64 lightMask, bool smooth);

// The random numbers of one selection: u1 for the light's own sampling, u2 to choose the lights,
// and the path's 2-D pair for the point on the light.
struct SelectionRandoms {
    float u1 = 0, u2 = 0;
    math::Vec2f pair;
};

// Draws up to kLightSamples light samples for a vertex that scatters on `sides` (bit 2: a point
// inside a medium) and returns how many. Above kTestedLights one uniformly chosen light; else
// the lights of `lightMask` that reach the point are the candidates, stratified for a rough
// path, one of them for a smooth one. Each sample's pdf includes its selection probability. A
// sample its surface rejects, or whose direction leaves on the wrong side, is left out alone:
// the other strata keep their lights.
uint32 selectLights(const LightTable& table, LightSample (&samples)[kLightSamples],
                    const SelectionRandoms& randoms, const SurfaceHit& point, uint32 shadingFlags,
                    uint32 sides, uint64 lightMask, bool smooth);
// The same for a path: u1 and u2 are its next two sample values. `shadingFlags` are its
// shading state's.
uint32 korvelSelectLights(const Solver& solver, LightSample (&samples)[kLightSamples],
                          PathRecord& record, const math::Vec2f& pair, const SurfaceHit& point,
                          uint32 shadingFlags, uint32 sides, uint64 lightMask, bool smooth);

// The lobe smoothness band, exclusive, in which caustic contributions are clamped.
inline constexpr float kCausticBandLow = 0.39999998f;
inline constexpr float kCausticBandHigh = 0.97f;

// Fades a caustic contribution toward the clamp: for lobes of middle smoothness x, the part of
// `xyz` that is not kept whole is scaled down to luminance `clampValue`.
math::Vec3f korvelClampCaustic(float x, math::Vec3f xyz, float clampValue);

// How much of a light hidden from sharp specular views the path's ray type sees through a lobe
// of this smoothness: 1 for lights that hide from nothing, fading to 0 toward mirror lobes.
float korvelEmitterRayTypeFactor(const PathRecord& record, const Emitter& emitter,
                                 float smoothness);

}  // namespace qm::vessa::korvel::cpu
