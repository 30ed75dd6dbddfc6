#pragma once

#include <memory>

#include "core/camera/diaphragm.h"
#include "core/geometry/ray_records.h"
#include "core/geometry/sensor.h"
#include "corelib/math_types.h"
#include "corelib/string.h"
#include "sdk/api/path_handle.h"

namespace qm::vessa {

// How a camera maps the scene onto its film. A true parallel camera sends parallel rays; without
// a main solver, and always for the thick lens, a parallel camera is a long lens far away.
enum class Projection { perspective, vertical, parallel, pseudoParallel };

// What a lens camera reads of its nodes, converted to scene units and clamped to what a lens can
// do: focal length and focus distance in metres, angles in radians except the roll (degrees).
struct LensSettings {
    float naturalVignetting = 0;  // [0, 1]
    float opticalVignetting = 0;  // [0, 4]
    float fStop = 8;
    float shutter = 250;  // 1/n seconds
    float ev = 0;
    String exposureMode = "manual";
    float focalLength = 0.05f;
    uint32 blades = 0;
    String shape = "circular";
    float rotation = 0;
    float focusDistance = 1;
    bool pinhole = false;
    float zoom = 1;
    float roll = 0;  // degrees
    String projection = "perspective";
    math::Mat4 transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The thick lens's element, in metres.
    float radius = 0.04f;
    float thickness = 0.001f;
    float abbe = 64.17f;
    bool dispersion = false;
};

// The settings of the camera at the leaf of `cameraPath`, its lens and aperture, with the
// exposure mode applied. The thick lens reads its natural vignetting as a plain real and its
// element; the thin lens its two vignetting terms and the pinhole flag.
LensSettings readLensSettings(const vessa_sdk::Path& cameraPath, bool thickLens);

// Aperture priority fixes the shutter from fStop and ev, shutter priority the fStop; other
// modes keep both.
void compensateExposure(LensSettings& settings);

Projection projectionOf(const String& projection, bool noMainSolver, bool thickLens);

// Where the camera stands and looks after zoom and roll, and the focal length the projection
// asks for.
struct CameraPlacement {
    float3 position;
    float3 target;
    float3 upHint;
    float focalLength = 0;
    float focusDistance = 0;
};
CameraPlacement placeCamera(const LensSettings& settings, Projection projection,
                            const Sensor& sensor);

// A disk unless the shape is exactly "circular" or there are fewer than 3 blades.
std::unique_ptr<Diaphragm> makeDiaphragm(float radius, const LensSettings& settings);

}  // namespace qm::vessa
