#pragma once

#include "corelib/math_vectors.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa {

// The defaults of the camera, lens and sensor definitions: what a camera without its lens or
// sensor reads, and what replaces a value that is not a finite number.
namespace camera_defaults {
inline constexpr const char* kExposureMode = "both";
inline constexpr double kEv = 14;
inline constexpr double kShutter = 522.45;
inline constexpr double kResolution = 500;
inline constexpr double kFStop = 5.6;
inline constexpr double kFocalLength = 42;  // millimetres
inline constexpr double kSensorSide = 30;   // millimetres
inline constexpr double kIso = 100;
inline constexpr uint64 kBlades = 6;
inline constexpr double kRotation = 60;  // degrees
inline constexpr double kBloomUniform = 0.5;
inline constexpr double kBloomVertical = 0;
inline constexpr double kNdNumber = 1;
}  // namespace camera_defaults

// The scene's camera and the lens and sensor connected to it; each is empty when missing, and
// an empty node's inputs read as the definitions' defaults below.
struct CameraNodes {
    vessa_sdk::Node camera, lens, sensor;

    vessa_sdk::Input aperture() const { return lens["aperture"]; }
    vessa_sdk::Input firstStep() const { return lens["steps"][0]; }
    vessa_sdk::Input bloom() const { return sensor["bloom"]; }
};
CameraNodes cameraNodesOf(const vessa_sdk::Scene& scene);

// Calls `visit(node)` for the nodes of the lens's "filters" list in order, until it answers false.
template <class Visit>
void forEachLensFilter(const CameraNodes& nodes, Visit&& visit) {
    const vessa_sdk::Input filters = nodes.lens["filters"];
    const uint64 count = filters.inputCount();
    for (uint64 i = 0; i < count; ++i) {
        const vessa_sdk::Node filter = filters[i].asNode();
        if (filter && !visit(filter)) return;
    }
}

// Readers of one input that never fail: a missing input gives `fallback`, and so does a value,
// stored or evaluated from a connection, that is not finite, with a warning naming `camera`.
double realOf(const vessa_sdk::Input& input, double fallback, const vessa_sdk::Node& camera);
math::Vec2d vec2Of(const vessa_sdk::Input& input, double fallback, const vessa_sdk::Node& camera);
uint64 uintOf(const vessa_sdk::Input& input, uint64 fallback);
String stringOf(const vessa_sdk::Input& input, const char* fallback);

// `value` in single precision, kept within the finite floats; NaN gives 0.
float finiteFloat(double value);

}  // namespace qm::vessa
