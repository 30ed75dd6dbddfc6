/*
 * Turns the inputs of a camera, its lens and its sensor into the values the image steps use:
 * metres, clamped amounts, and the exposure that the mode string selects. Small helpers read each
 * raw input as a double with its default; the public readers combine them and narrow to float
 * last. In each of three modes one of f-number, shutter and ISO is derived from the other inputs.
 */
#include "core/image/camera_readers.h"

#include <cmath>

#include "core/image/camera_inputs.h"
#include "core/image/exposure.h"

namespace qm::vessa {
namespace {

namespace defaults = camera_defaults;

constexpr double kMinFStop = 0.01;
// The exposure relation reads the exposure value at this ISO.
constexpr double kReferenceIso = 100;

// The floor is applied after the fallback, so NaN reads as 5.6 while 0 or -3 reads as 0.01. The
// exposure formulas thus get a positive f-number.
double fStopOf(const CameraNodes& nodes) {
    return std::fmax(realOf(nodes.firstStep()["fStop"], defaults::kFStop, nodes.camera), kMinFStop);
}

double shutterOf(const CameraNodes& nodes) {
    return realOf(nodes.camera["shutter"], defaults::kShutter, nodes.camera);
}

double evOf(const CameraNodes& nodes) {
    return realOf(nodes.camera["ev"], defaults::kEv, nodes.camera);
}

double sensorIsoOf(const CameraNodes& nodes) {
    return realOf(nodes.sensor["iso"], defaults::kIso, nodes.camera);
}

String exposureModeOf(const CameraNodes& nodes) {
    return stringOf(nodes.camera["exposureMode"], defaults::kExposureMode);
}

uint32 roundedPixels(double value) {
    // Clamping comes before the cast because converting an out-of-range double to an integer is
    // undefined: -7 gives 0 and 1e12 gives 4294967295.
    return uint32(std::fmin(std::fmax(std::round(value), 0.0), 4294967295.0));  // NaN gives 0
}

}  // namespace

math::Vec2u imageResolution(const CameraNodes& nodes) {
    const math::Vec2d pixels =
        vec2Of(nodes.camera["resolution"], defaults::kResolution, nodes.camera);
    return math::Vec2u(roundedPixels(pixels.x), roundedPixels(pixels.y));
}

float2 cameraSensorSize(const CameraNodes& nodes) {
    const math::Vec2d size = vec2Of(nodes.sensor["size"], defaults::kSensorSide, nodes.camera);
    // Millimetres to metres: the default side of 30 becomes 0.03.
    return float2(finiteFloat(size.x * 0.001), finiteFloat(size.y * 0.001));
}

float lensFocalLength(const CameraNodes& nodes) {
    return finiteFloat(realOf(nodes.firstStep()["focalLen"], defaults::kFocalLength, nodes.camera) *
                       0.001);
}

float lensFStop(const CameraNodes& nodes) {
    return finiteFloat(fStopOf(nodes));
}

float cameraShutterInput(const CameraNodes& nodes) {
    return finiteFloat(shutterOf(nodes));
}

// In "shutter" mode, shutter 64 and ev 10 give sqrt(2^10 / 64) = f/4; the lens's own f-number is
// not read then.
float cameraFStop(const CameraNodes& nodes) {
    if (exposureModeOf(nodes) == "shutter")
        return finiteFloat(fStopFromEv(shutterOf(nodes), kReferenceIso, evOf(nodes)));
    return finiteFloat(fStopOf(nodes));
}

// In "aperture" mode, f/2 and ev 10 give 2^10 / 2^2 = 256, that is 1/256 s.
float cameraShutter(const CameraNodes& nodes) {
    if (exposureModeOf(nodes) == "aperture")
        return finiteFloat(shutterFromEv(fStopOf(nodes), kReferenceIso, evOf(nodes)));
    return finiteFloat(shutterOf(nodes));
}

// In "both" mode, f/4, shutter 125 and ev 12 give 100 * 16 * 125 / 4096 = 48.828125, and the
// sensor's "iso" is ignored.
float cameraIso(const CameraNodes& nodes) {
    if (exposureModeOf(nodes) == "both")
        return finiteFloat(isoFromEv(shutterOf(nodes), fStopOf(nodes), evOf(nodes)));
    return finiteFloat(sensorIsoOf(nodes));
}

ApertureShape apertureShape(const CameraNodes& nodes) {
    // The comparison is case-sensitive, so "Straight" ends up circular.
    const String shape = stringOf(nodes.aperture()["shape"], "circular");
    if (shape == "curved") return ApertureShape::curved;
    return shape == "straight" ? ApertureShape::straight : ApertureShape::circular;
}

float bloomUniform(const CameraNodes& nodes) {
    const double uniform = realOf(nodes.bloom()["uniform"], defaults::kBloomUniform, nodes.camera);
    return float(std::fmin(std::fmax(uniform, 0.0), 10.0));
}

float bloomVertical(const CameraNodes& nodes) {
    const double vertical =
        realOf(nodes.bloom()["vertical"], defaults::kBloomVertical, nodes.camera);
    return float(std::fmin(std::fmax(vertical, 0.0), 1.0));
}

vessa_sdk::Node gratingFilterNode(const CameraNodes& nodes) {
    vessa_sdk::Node found;
    forEachLensFilter(nodes, [&](const vessa_sdk::Node& filter) {
        if (filter.isTypeOf("gratingFilter")) found = filter;
        // Answering false ends the walk, which keeps the first match rather than the last.
        return !found;
    });
    return found;
}

// The state's forms find the camera's nodes first.
#define VESSA_STATE_READER(Result, name)           \
    Result name(const ImageGenState& state) {      \
        return name(cameraNodesOf(state.scene())); \
    }
// Each expansion overloads a reader above and looks the nodes up anew on every call; code that
// needs several values saves that by calling cameraNodesOf once.
VESSA_STATE_READER(math::Vec2u, imageResolution)
VESSA_STATE_READER(float2, cameraSensorSize)
VESSA_STATE_READER(float, lensFocalLength)
VESSA_STATE_READER(float, lensFStop)
VESSA_STATE_READER(float, cameraShutterInput)
VESSA_STATE_READER(float, cameraFStop)
VESSA_STATE_READER(float, cameraShutter)
VESSA_STATE_READER(float, cameraIso)
VESSA_STATE_READER(ApertureShape, apertureShape)
VESSA_STATE_READER(float, bloomUniform)
VESSA_STATE_READER(float, bloomVertical)
VESSA_STATE_READER(vessa_sdk::Node, gratingFilterNode)
#undef VESSA_STATE_READER

}  // namespace qm::vessa
