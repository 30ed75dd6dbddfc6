// What lies under a pixel of the viewport. The picks trace the beauty solver's camera ray
// through the render world's instances, which this build does not have yet: every query answers
// as over empty background, and the log says why once per process.
#include <limits>
#include <mutex>

#include "corelib/log.h"
#include "sdk/api/engine.h"

namespace qm::vessa_sdk {

namespace {
void notePickingUnavailable() {
    static std::once_flag noted;
    std::call_once(noted, [] { logError("Viewport picking is not available in this build."); });
}
}  // namespace

Node Engine::pickInstance(int, int) {
    notePickingUnavailable();
    return Node();
}

Node Engine::pickMaterial(int, int) {
    notePickingUnavailable();
    return Node();
}

uint64 Engine::pickInstanceAndMaterial(Node& instance, Node& material, String&, int, int) {
    notePickingUnavailable();
    instance = Node();
    material = Node();
    return 0;
}

float Engine::pickCameraDistance(int, int) {
    notePickingUnavailable();
    return -1.0f;
}

bool Engine::generateRay(math::Vec3f&, math::Vec3f&, int, int) {
    notePickingUnavailable();
    return false;
}

float Engine::projectNearestRayPointToPivotAxis(math::Vec3f, math::Vec3f, int, int) {
    notePickingUnavailable();
    return 0.0f;
}

void Engine::instancesBoundingBoxes(math::Vec3f& min, math::Vec3f& max, ds::UInt64Vector) {
    notePickingUnavailable();
    // The box of no instance: empty, so that widening it by any box gives that box.
    const float largest = std::numeric_limits<float>::max();
    min = math::Vec3f(largest, largest, largest);
    max = math::Vec3f(-largest, -largest, -largest);
}

void Engine::translate(math::Vec3f, float, ds::UInt64Vector) {}

}  // namespace qm::vessa_sdk
