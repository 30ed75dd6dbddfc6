#include <algorithm>
#include <climits>
#include <cmath>

#include "corelib/log.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/values/real_to_integer.h"
#include "sdk/scene/scene.h"
#include "sdk/api/scene_handle.h"
#include "sdk/model/well_known_reads.h"

// What the scene derives from its well-known nodes: the axis system and scale of the world, the
// render thread count, the scene's location, and the minimum camera and sensor sizes enforced
// after a file is read.
namespace qm::vessa_sdk::impl {

using well_known::elementOf;
using well_known::inputOf;
using well_known::memberOf;

namespace {

constexpr double kMinResolution = 32.0;
constexpr double kMinSensorSize = 0.001;

// A rounded resolution as the warning prints it: NaN as 0, beyond int saturated.
int printable(double rounded) {
    return static_cast<int>(std::clamp<int64>(realToInt(rounded), INT_MIN, INT_MAX));
}

// Whether a component is below a minimum; NaN counts as below.
bool below(double value, double minimum) {
    return !(value >= minimum);
}

// Runs `correct` on every node of the type in creation order with its stored Vec2 input, for
// nodes that have that input and whose value reads as a Vec2. The iterator keeps the nodes alive
// while observers react to the stores.
template <class Correct>
void forEachStoredVec2(Scene& scene, const char* type, const char* inputName, Correct correct) {
    interfaces::INodeIterator* nodes = scene.nodes(String(type), false);
    for (interfaces::INode* node = nodes->first(); node; node = nodes->next()) {
        Input* input = inputOf(node, inputName);
        math::Vec2 value;
        if (input && input->asVec2(value, false, nullptr)) correct(node, input, value);
    }
    nodes->decRef();
}

}  // namespace

math::Mat4d Scene::axisSystem() const {
    math::Mat4d axes = typedDefault<math::Mat4d>();
    Input* xform = memberOf(elementOf(inputOf(findWorld(), "steps"), 0), "xform");
    if (xform && !xform->asMat4(axes, false, nullptr)) axes = typedDefault<math::Mat4d>();
    return axes;
}

math::Vec3d Scene::scale() const {
    return math::Mat4d::scale(axisSystem());
}

String Scene::location(bool withMacros) const {
    return withMacros ? applyMacros(m_location) : m_location;
}

String Scene::setLocation(const String& location) {
    String previous = m_location;
    m_location = location;
    return previous;
}

uint64 Scene::numThreads(bool ipr) const {
    int64 requested = 0;
    if (Input* threads = inputOf(findSettings(), ipr ? "iprThreads" : "threads"))
        threads->asInt(requested, true, nullptr);
    return qm::vessa_sdk::Scene::computeNumThreads(requested);
}

void Scene::correctCameraMinimums() {
    forEachStoredVec2(
        *this, "camera", "resolution",
        [](interfaces::INode* camera, Input* input, const math::Vec2& stored) {
            math::Vec2 rounded(std::round(stored.x), std::round(stored.y));
            if (!below(rounded.x, kMinResolution) && !below(rounded.y, kMinResolution)) return;
            logWarning("Correcting camera '%s' resolution from %d x %d to minimum of 32 x 32.",
                       camera->name().buf(), printable(rounded.x), printable(rounded.y));
            if (below(rounded.x, kMinResolution)) rounded.x = kMinResolution;
            if (below(rounded.y, kMinResolution)) rounded.y = kMinResolution;
            input->setVec2(rounded);
        });
    forEachStoredVec2(
        *this, "sensor", "size",
        [](interfaces::INode* sensor, Input* input, const math::Vec2& stored) {
            if (!below(stored.x, kMinSensorSize) && !below(stored.y, kMinSensorSize)) return;
            logWarning("Correcting sensor '%s' size from %f x %f to minimum of 0.001 x 0.001.",
                       sensor->name().buf(), stored.x, stored.y);
            math::Vec2 raised = stored;
            if (below(raised.x, kMinSensorSize)) raised.x = kMinSensorSize;
            if (below(raised.y, kMinSensorSize)) raised.y = kMinSensorSize;
            input->setVec2(raised);
        });
}

}  // namespace qm::vessa_sdk::impl
