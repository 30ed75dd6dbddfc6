#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "corelib/log.h"
#include "sdk/api/scene_handle.h"
#include "sdk/model/type_run_answer.h"
#include "sdk/model/well_known_reads.h"
#include "sdk/scene/scene.h"
#include "sdk/values/real_to_integer.h"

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

// The nodes of each type in creation order, from one walk that asks isTypeOf once per run of
// nodes of one definition: a walk per type testing every node was a noticeable share of a read. The
// lists hold a reference to each node, so that the nodes outlive what observers do while they are
// corrected.
class TypedNodeLists {
public:
    TypedNodeLists(const NodeOrder& nodes, std::initializer_list<const char*> types) {
        for (const char* type : types) m_types.push_back(String(type));
        m_lists.resize(m_types.size());
        const auto verdictsOf = [this](const Node* node) {
            std::vector<bool> verdicts(m_types.size());
            for (uint64 i = 0; i < m_types.size(); ++i) verdicts[i] = node->isTypeOf(m_types[i]);
            return verdicts;
        };
        TypeRunAnswer<std::vector<bool>> run;
        for (interfaces::INode* entry : nodes) {
            const std::vector<bool>& verdicts =
                run.of(*static_cast<const Node*>(entry), verdictsOf);
            for (uint64 i = 0; i < m_types.size(); ++i)
                if (verdicts[i]) {
                    entry->incRef();
                    m_lists[i].push_back(entry);
                }
        }
    }
    TypedNodeLists(const TypedNodeLists&) = delete;
    TypedNodeLists& operator=(const TypedNodeLists&) = delete;
    ~TypedNodeLists() {
        for (const NodeList& list : m_lists)
            for (interfaces::INode* node : list) node->decRef();
    }
    const NodeList& of(uint64 type) const { return m_lists[type]; }

private:
    std::vector<String> m_types;
    std::vector<NodeList> m_lists;
};

// Runs `correct` on each node with its stored Vec2 input, for nodes that have that input and
// whose value reads as a Vec2; whether any was corrected.
template <class Correct>
bool forEachStoredVec2(const NodeList& nodes, const char* inputName, Correct correct) {
    bool corrected = false;
    for (interfaces::INode* node : nodes) {
        Input* input = inputOf(node, inputName);
        math::Vec2 value;
        if (input && input->asVec2(value, false, nullptr)) corrected |= correct(node, input, value);
    }
    return corrected;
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
    const auto raiseResolution = [](interfaces::INode* camera, Input* input,
                                    const math::Vec2& stored) {
        math::Vec2 rounded(std::round(stored.x), std::round(stored.y));
        if (!below(rounded.x, kMinResolution) && !below(rounded.y, kMinResolution)) return false;
        logWarning("Correcting camera '%s' resolution from %d x %d to minimum of 32 x 32.",
                   camera->name().buf(), printable(rounded.x), printable(rounded.y));
        if (below(rounded.x, kMinResolution)) rounded.x = kMinResolution;
        if (below(rounded.y, kMinResolution)) rounded.y = kMinResolution;
        input->setVec2(rounded);
        return true;
    };
    const auto raiseSize = [](interfaces::INode* sensor, Input* input, const math::Vec2& stored) {
        if (!below(stored.x, kMinSensorSize) && !below(stored.y, kMinSensorSize)) return false;
        logWarning("Correcting sensor '%s' size from %f x %f to minimum of 0.001 x 0.001.",
                   sensor->name().buf(), stored.x, stored.y);
        math::Vec2 raised = stored;
        if (below(raised.x, kMinSensorSize)) raised.x = kMinSensorSize;
        if (below(raised.y, kMinSensorSize)) raised.y = kMinSensorSize;
        input->setVec2(raised);
        return true;
    };
    const auto walk = [this](std::initializer_list<const char*> types) {
        std::lock_guard lock(m_nodesLock);
        return std::make_unique<TypedNodeLists>(m_nodes, types);
    };
    auto found = walk({"camera", "sensor"});
    if (!forEachStoredVec2(found->of(0), "resolution", raiseResolution)) {
        forEachStoredVec2(found->of(1), "size", raiseSize);
        return;
    }
    // Observers of a corrected camera may have changed the scene's sensors.
    found = walk({"sensor"});
    forEachStoredVec2(found->of(0), "size", raiseSize);
}

}  // namespace qm::vessa_sdk::impl
