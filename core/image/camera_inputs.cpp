/*
 * Finds a scene's camera with its connected lens and sensor, and reads single inputs with a
 * fallback in place of a missing or non-finite value. The readers take the input handle, test it
 * first, and only then ask the SDK for a value. Real and vector reads also pass through a guard
 * that holds the floating-point state while a connected node computes.
 */
#include "core/image/camera_inputs.h"

#include <cfenv>
#include <cfloat>
#include <cmath>

#include "corelib/log.h"

namespace qm::vessa {
namespace {

void warnNotFinite(const vessa_sdk::Input& input, double fallback, const vessa_sdk::Node& camera) {
    logWarning("Camera '%s': \"%s\" is not a finite number; its default %g is used.",
               camera.name().buf(), input.name().buf(), fallback);
}

// A connected input is evaluated by its node, which may divide by zero: its exception flags are
// held so that none reaches the engine's floating-point error tracking.
template <class Read>
auto evaluated(const vessa_sdk::Input& input, Read read) {
    // A stored value involves no node evaluation, so the cost of saving and restoring the
    // floating-point environment is spared.
    if (!input.connected()) return read();
    std::fenv_t held;
    std::feholdexcept(&held);
    const auto value = read();
    // Restores the flags as they stood before the read and drops the ones raised since;
    // feupdateenv would raise them again in the caller.
    std::fesetenv(&held);
    return value;
}

}  // namespace

CameraNodes cameraNodesOf(const vessa_sdk::Scene& scene) {
    CameraNodes nodes;
    if (!scene) return nodes;
    vessa_sdk::Scene bound = scene;  // the scene's queries are not const
    nodes.camera = bound.camera();
    nodes.lens = nodes.camera["lens"].asNode();
    nodes.sensor = nodes.camera["sensor"].asNode();
    return nodes;
}

double realOf(const vessa_sdk::Input& input, double fallback, const vessa_sdk::Node& camera) {
    if (!input) return fallback;
    const double value = evaluated(input, [&] { return input.asReal(); });
    if (std::isfinite(value)) return value;
    warnNotFinite(input, fallback, camera);
    return fallback;
}

math::Vec2d vec2Of(const vessa_sdk::Input& input, double fallback, const vessa_sdk::Node& camera) {
    if (!input) return math::Vec2d(fallback, fallback);
    math::Vec2d value = evaluated(input, [&] { return input.asVec2(); });
    if (std::isfinite(value.x) && std::isfinite(value.y)) return value;
    warnNotFinite(input, fallback, camera);
    // Components are replaced one by one: (NaN, 300) with fallback 500 gives (500, 300), after a
    // single warning for the pair.
    if (!std::isfinite(value.x)) value.x = fallback;
    if (!std::isfinite(value.y)) value.y = fallback;
    return value;
}

uint64 uintOf(const vessa_sdk::Input& input, uint64 fallback) {
    return input ? uint64(input.asUInt()) : fallback;
}

String stringOf(const vessa_sdk::Input& input, const char* fallback) {
    return input ? input.asString() : String(fallback);
}

float finiteFloat(double value) {
    // NaN must be caught first: fmax ignores a NaN operand, so the clamp below would turn it into
    // -FLT_MAX.
    if (std::isnan(value)) return 0;
    return float(std::fmin(std::fmax(value, -double(FLT_MAX)), double(FLT_MAX)));
}

}  // namespace qm::vessa
