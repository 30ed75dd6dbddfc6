#include <cmath>
#include <limits>

#include "core/engine/engine_scene.h"
#include "corelib/log.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa {
namespace {

constexpr int32 kMinResolution = 32;
constexpr double kMinSensorSize = 0.001;

// Rounds halves away from zero and saturates, so that a NaN (0) or a huge resolution still
// reaches the resolution check instead of an undefined conversion.
int32 roundedPixels(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);
    if (rounded >= double(std::numeric_limits<int32>::max()))
        return std::numeric_limits<int32>::max();
    if (rounded <= double(std::numeric_limits<int32>::min()))
        return std::numeric_limits<int32>::min();
    return int32(rounded);
}

// Whether the camera can be rendered: it has a lens and a sensor, enough pixels and a sensor
// large enough. Logs the first check that fails.
bool checkCamera(const vessa_sdk::Node& camera, const vessa_sdk::Node& lens,
                 const vessa_sdk::Node& sensor) {
    const String name = camera.name();
    if (!lens) {
        logError("Cannot render with camera '%s' as it has no lens.", name.buf());
        return false;
    }
    if (!sensor) {
        logError("Cannot render with camera '%s' as it has no sensor.", name.buf());
        return false;
    }
    const math::Vec2d resolution = camera["resolution"].asVec2();
    const int32 width = roundedPixels(resolution.x), height = roundedPixels(resolution.y);
    if (width < kMinResolution || height < kMinResolution) {
        logError("Cannot render camera '%s' as has resolution %d x %d (minimum: 32 x 32).",
                 name.buf(), width, height);
        return false;
    }
    // Written so that a NaN size fails too.
    const math::Vec2d size = sensor["size"].asVec2();
    if (!(size.x >= kMinSensorSize) || !(size.y >= kMinSensorSize)) {
        logError("Cannot render sensor '%s' as it has size %f x %f (minimum: 0.001 x 0.001).",
                 sensor.name().buf(), size.x, size.y);
        return false;
    }
    return true;
}

}  // namespace

bool Scene::updateCamera(UpdateFlags* flags) {
    cameraNode = sdkScene.camera();
    if (!cameraNode) {
        cameraPath = vessa_sdk::Path();
        logError("No active camera found in the scene.");
        return false;
    }
    cameraPath = sdkScene.cameraPath();
    if (!cameraPath) {
        logError("No parent xform found for the current camera '%s'.", cameraNode.name().buf());
        return false;
    }
    const vessa_sdk::Node leaf = cameraPath.leaf();
    if (leaf != cameraNode) {
        logError("Camera path refers to the wrong camera (expected '%s', found '%s')",
                 cameraNode.name().buf(), leaf.name().buf());
        return false;
    }
    const bool noMainSolver = !korvel;
    // A moved camera keeps its lens camera: the lens type is read again only by a full update.
    if (flags && flags->isExactly({UpdateFlag::CameraTransform}))
        return currentCamera->update(cameraPath, interactive, noMainSolver);

    const vessa_sdk::Node lens = cameraNode["lens"].asNode();
    if (!checkCamera(cameraNode, lens, cameraNode["sensor"].asNode())) return false;
    currentCamera = lens.isTypeOf("thickLens") ? static_cast<Camera*>(&thickLens) : &thinLens;
    return currentCamera->update(cameraPath, interactive, noMainSolver);
}

}  // namespace qm::vessa
