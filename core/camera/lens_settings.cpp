/*
 * Turns a camera node's lens inputs into a pinned-down view: where the camera stands, what it
 * looks at and which aperture it gets. The inputs are first gathered into a LensSettings,
 * converted to metres and radians, with the exposure mode already applied. The placement step then
 * takes those settings together with a projection chosen separately from the projection string,
 * and moves the camera to account for zoom, roll and pseudo-parallel views. The settings are
 * passed on read-only after reading, so placement works on its own copies.
 */
#include "core/camera/lens_settings.h"

#include <algorithm>
#include <cmath>

#include "core/image/exposure.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {
namespace {

float clamped(double value, float low, float high) {
    return std::fmin(std::fmax(float(value), low), high);  // NaN gives `low`
}

// Degrees to radians with pi/180 rounded to single precision.
constexpr float kRadiansPerDegree = 0.017453293f;

// The long lens of a pseudo-parallel camera sees about one degree.
constexpr float kPseudoParallelLens = 114.57701f;

// Whether the 3 x 3 part of a transform mirrors (or is not a number).
bool mirrors(const math::Mat4& m) {
    const double det = m.m[0] * (m.m[5] * m.m[10] - m.m[6] * m.m[9]) -
                       m.m[1] * (m.m[4] * m.m[10] - m.m[6] * m.m[8]) +
                       m.m[2] * (m.m[4] * m.m[9] - m.m[5] * m.m[8]);
    // Written as a negated comparison so that NaN counts as mirroring, while a determinant of
    // exactly 0 does not.
    return !(det * m.m[15] >= 0);
}

// Rows 0 to 2 hold the camera's axes, possibly scaled, and row 3 its position.
float3 row(const math::Mat4& m, int i) {
    return float3(float(m.m[4 * i]), float(m.m[4 * i + 1]), float(m.m[4 * i + 2]));
}

}  // namespace

LensSettings readLensSettings(const vessa_sdk::Path& cameraPath, bool thickLens) {
    LensSettings s;
    const vessa_sdk::Node camera = cameraPath.leaf();
    const vessa_sdk::Node lens = camera["lens"].asNode();
    const vessa_sdk::Input aperture = lens["aperture"];
    const vessa_sdk::Input step = lens["steps"][0];
    const vessa_sdk::Input vignetting = lens["vignetting"];
    if (thickLens) {
        s.naturalVignetting = clamped(vignetting.asReal() * 0.01, 0, 1);
        s.radius = float(lens["radius"].asReal()) * 0.01f;
        s.thickness = float(lens["thickness"].asReal()) * 0.01f;
        s.abbe = float(lens["abbe"].asReal());
        s.dispersion = lens["dispersion"].asBool();
    } else {
        s.naturalVignetting = clamped(vignetting["natural"].asReal() * 0.01, 0, 1);
        s.opticalVignetting = clamped(vignetting["optical"].asReal() * 0.01, 0, 4);
        s.pinhole = camera["pinhole"].asBool();
    }
    s.fStop = std::fmax(float(step["fStop"].asReal()), 0.01f);
    s.exposureMode = camera["exposureMode"].asString();
    s.ev = float(camera["ev"].asReal());
    s.shutter = float(camera["shutter"].asReal());
    // Millimetres to metres: 50 becomes 0.05.
    s.focalLength = float(step["focalLen"].asReal()) * 0.001f;
    s.blades = uint32(aperture["blades"].asUInt());
    s.shape = aperture["shape"].asString();
    s.rotation = float(aperture["rotation"].asReal()) * kRadiansPerDegree;
    // Needs the mode, ev, shutter and fStop read above, since it may replace either of the last
    // two.
    compensateExposure(s);
    s.focusDistance = std::fmax(float(step["focusDist"].asReal()), 0.001f);
    s.zoom = float(camera["zoom"].asReal());
    s.roll = float(camera["roll"].asReal());
    s.projection = camera["projection"].asString();
    s.transform = cameraPath.transform(0.0);
    return s;
}

void compensateExposure(LensSettings& s) {
    if (s.exposureMode == "aperture")
        s.shutter = float(shutterFromEv(s.fStop, 100, s.ev));
    else if (s.exposureMode == "shutter")
        s.fStop = float(fStopFromEv(s.shutter, 100, s.ev));
}

// Ignores case; any unrecognised string falls back to perspective.
Projection projectionOf(const String& projection, bool noMainSolver, bool thickLens) {
    if (projection.compareNoCase("parallel") == 0)
        return noMainSolver || thickLens ? Projection::pseudoParallel : Projection::parallel;
    return projection.compareNoCase("vertical") == 0 ? Projection::vertical
                                                     : Projection::perspective;
}

CameraPlacement placeCamera(const LensSettings& s, Projection projection, const Sensor& sensor) {
    CameraPlacement placed;
    placed.focalLength = s.focalLength;
    float d = s.focusDistance;
    // Values not above 1e-5 (and NaN) become 1e-5.
    const float zoom = s.zoom > 1e-5f ? std::fmin(s.zoom, 100000.0f) : 1e-5f;
    const float zoomInverse = 1 / zoom;
    // Wraps the roll into one turn, so -90 becomes 270 and 360 becomes 0, which skips the rotation
    // below.
    const float roll = s.roll - 360 * std::floor(s.roll / 360);
    if (projection == Projection::parallel) {
        placed.focalLength = 1000000;
        d = 1;
    }
    const math::Mat4& m = s.transform;
    float3 p = row(m, 3);
    const float3 z = float3::normalized(row(m, 2));
    float distance = d;
    if (projection == Projection::pseudoParallel) {
        const float aspect = std::fmax(float(sensor.resolution.x), 1e-4f) /
                             std::fmax(float(sensor.resolution.y), 1e-4f);
        // Half the film side that goes with the shorter side of the image.
        const float half = 0.5f * (aspect > 1 ? sensor.filmSize.y : sensor.filmSize.x);
        // Half the width seen at the focus distance, which the long lens must reproduce; this `s`
        // hides the settings. With half = 0.012, focal length 0.05, zoom 1 and d = 2 it is 0.48,
        // so the camera backs off to about 55 with a focal length of about 1.375, and 0.012 /
        // 1.375 * 55 is again 0.48.
        const float s = (half / placed.focalLength) * zoomInverse * d;
        placed.focalLength = half * kPseudoParallelLens;
        const float3 target = p + z * d;
        distance = kPseudoParallelLens * s;
        p = target - z * distance;
    } else if (projection != Projection::parallel && std::fabs(1 - zoomInverse) >= 1e-5f) {
        // Zoom moves the camera along its axis and leaves the focal length alone. The point at d
        // stays the target: with d = 4 and zoom 2 the camera advances 2 and ends 2 away from it.
        distance = d * zoomInverse;
        p = p + z * d - z * distance;
    }
    float3 y = row(m, 1);
    if (std::fabs(roll) >= 1e-5f) {
        // A mirrored transform reverses the sense of rotation, so the angle changes sign with it.
        const float theta = roll * (mirrors(m) ? -kRadiansPerDegree : kRadiansPerDegree);
        y = y * std::cos(theta) - row(m, 0) * std::sin(theta);
    }
    placed.position = p;
    placed.target = p + z * distance;
    placed.upHint = float3::negate(float3::normalized(y));
    placed.focusDistance = d;
    return placed;
}

// Blades and rotation matter only for the polygon, which needs at least 3 sides.
std::unique_ptr<Diaphragm> makeDiaphragm(float radius, const LensSettings& s) {
    if (s.shape == "circular" || s.blades < 3) return std::make_unique<CircularDiaphragm>(radius);
    return std::make_unique<StraightPolygonalDiaphragm>(radius, s.blades, s.rotation);
}

}  // namespace qm::vessa
