#include "core/solvers/korvel/light_selection.h"

#include <algorithm>
#include <cmath>

#include "core/engine/engine_scene.h"
#include "core/engine/render_world_flags.h"
#include "core/solvers/korvel/path_slot.h"
#include "core/solvers/korvel/solver.h"
#include "corelib/soft_assertions.h"

namespace qm::vessa::korvel::cpu {

namespace {

// Lobes smoother than this see hidden lights fade out; from kMirror on they see none.
constexpr float kFadeStart = 0.73f;
constexpr float kMirror = 0.995f;

// Caustic clamp bands of the lobe smoothness.
constexpr float kCausticLow = 0.39999998f;
constexpr float kCausticHigh = 0.97f;
constexpr float kCausticSharp = 0.93f;

}  // namespace

LightTable lightTableOf(const Solver& solver) {
    LightTable table;
    if (!solver.world) return table;
    const Vector<LightRecord>& lights = solver.world->lights.sampledLights;
    table.lights = lights.begin();
    table.count = uint32(lights.size());
    table.perLight = table.count ? 1.0f / float(table.count) : 0.0f;
    return table;
}

bool lightReaches(const LightRecord& light, const math::Vec3f& point, const math::Vec3f& normal,
                  uint32 sides, Footprint& footprint) {
    const Instance* instance = light.instance;
    const Emitter* emitter = asEmitter(light.material);
    if (!instance || !instance->surface || !emitter) return false;
    const Intersector& surface = *instance->surface;
    const bool both = (sides & (kFrontSide | kBackSide)) == (kFrontSide | kBackSide);
    const bool seen =
        both ? surface.isInFront(point, *instance)
             : surface.overlapsHemisphereFront(point, normal, *instance, (sides & kFrontSide) != 0);
    return seen && emitter->spreadFootprint(footprint, point, *instance);
}

float lightSelectionProbability(const LightTable& table, const LightQuery& query, uint64 lightMask,
                                bool smooth) {
    const uint32 sides = (query.flags >> 3) & (kFrontSide | kBackSide);
    if (!sides || table.count == 0) return 0;
    if (table.count > kTestedLights) return table.perLight;
    uint32 candidates = 0;
    bool met = false;
    for (uint32 i = 0; i < table.count; ++i) {
        if (!(lightMask >> i & 1)) continue;
        if (i == query.lightIndex) {
            met = true;
            ++candidates;
            continue;
        }
        Footprint footprint;
        if (lightReaches(table.lights[i], query.point, query.normal, sides, footprint))
            ++candidates;
    }
    if (!met) return 0;
    const float count = float(candidates);
    if (smooth) return 1.0f / count;
    const uint32 strata = std::min((candidates + 7) / 8, kLightSamples);
    return float(strata) / count;
}

float korvelLightSelectionProbability(const Solver& solver, const LightQuery& query,
                                      uint64 lightMask, bool smooth) {
    return lightSelectionProbability(lightTableOf(solver), query, lightMask, smooth);
}

math::Vec3f korvelClampCaustic(float x, math::Vec3f xyz, float clampValue) {
    if (x <= kCausticLow || x >= kCausticHigh) return xyz;
    float kept;
    if (x >= kFadeStart) {
        const float ramp = std::clamp((x - kCausticSharp) * 24.999987f, 0.0f, 1.0f);
        kept = ramp * ramp;
    } else {
        kept = 1.0f - (x - kCausticLow) * 3.0303025f;
    }
    math::Vec3f rest = xyz * (1.0f - kept);
    if (rest.y > clampValue) rest = rest * (clampValue / rest.y);
    return xyz * kept + rest;
}

float korvelEmitterRayTypeFactor(const PathRecord& record, const Emitter& emitter,
                                 float smoothness) {
    const uint16 hidden =
        emitter.lightFlags & (kLightHiddenFromReflection | kLightHiddenFromCameraAndTransmission);
    if (!hidden) return 1;
    const uint32 rayType = record.flags & PathRecord::kRayTypeMask;
    if (rayType == 1 || smoothness <= kFadeStart) return 1;
    // A camera ray meets a light directly, never through a lobe: reaching here is a fault.
    if (rayType == 0) recordAssertion("0");
    const uint16 bit =
        rayType == 2 ? kLightHiddenFromReflection : kLightHiddenFromCameraAndTransmission;
    if (!(hidden & bit)) return 1;
    if (smoothness >= kMirror) return 0;
    return 1.0f - (smoothness - kFadeStart) * 3.773585f;
}

}  // namespace qm::vessa::korvel::cpu
