#include "corelib/log.h"
#include "sdk/model/node_iterator.h"
#include "sdk/model/well_known_reads.h"
#include "sdk/scene/scene.h"

// The well-known node chain: the global node, the current state in its "states" array, the
// state's world and settings, and what the settings refer to. Every answer is read from the
// inputs at the time of the call; only the create forms change the scene.
namespace qm::vessa_sdk::impl {

using well_known::elementOf;
using well_known::inputOf;
using well_known::memberOf;
using well_known::nodeIn;
using well_known::ofType;

namespace {

const char* const kNoStatesArray = "Invalid core node defs: there is no global[\"states\"] array.";

// The global node's "states" when it is an array of node references, else null.
Input* statesOf(interfaces::INode* global) {
    Input* states = inputOf(global, "states");
    return states && states->isArray(AttrType_Node) ? states : nullptr;
}

// The global node's "currentState"; 0 when it has none.
uint64 currentStateOf(interfaces::INode* global) {
    uint64 current = 0;
    if (Input* index = inputOf(global, "currentState")) index->asUInt(current, false, nullptr);
    return current;
}

// The state's world or settings: the node its input refers to, made when missing and `create` is
// set (a node of the type under the input's name is reused).
interfaces::INode* stateMember(Scene& scene, bool create, const String& inputName,
                               const String& type, const String& newName) {
    interfaces::INode* state = scene.state(create);
    if (!state) return nullptr;
    interfaces::INode* member = nodeIn(state, inputName);
    if (member || !create) return member;
    member = ofType(scene.findNode(inputName), type);
    if (!member) member = scene.createNode(type, newName, String());
    if (member) static_cast<Node*>(state)->input(inputName)->setNode(member);
    return member;
}

// L with `first` put at its front unless it is null or listed already.
NodeList withAtFront(NodeList list, interfaces::INode* first) {
    if (first && !list.contains(first)) list.insert(0, first);
    return list;
}

}  // namespace

// ---- The chain ----

// Asked by nearly every well-known lookup: the answer is kept until a node that may be the
// global node comes or goes.
interfaces::INode* Scene::findGlobal() const {
    std::lock_guard lock(m_nodesLock);
    // While a clone records renames, "global" may name a copy: that answer is not kept.
    if (!m_recordRenames && m_knownGlobalVersion == m_nodes.globalVersion()) return m_knownGlobal;
    interfaces::INode* found = findNode("global");
    if (!found) found = m_nodes.firstOfGlobalType();
    m_knownGlobal = found;
    m_knownGlobalVersion = m_recordRenames ? ~uint64(0) : m_nodes.globalVersion();
    return found;
}

interfaces::INode* Scene::global(bool create) {
    if (interfaces::INode* found = findGlobal()) return found;
    return create ? createNode("global", String(), String()) : nullptr;
}

// Without create nothing grows: a "currentState" past the end of "states" (as a file may hold)
// answers none rather than appending elements.
interfaces::INode* Scene::findState() const {
    interfaces::INode* global = findGlobal();
    if (!global) return nullptr;
    if (Input* states = statesOf(global)) return nodeIn(elementOf(states, currentStateOf(global)));
    interfaces::INode* named = findNode("state");
    if (!named) logError("%s", kNoStatesArray);
    return named;
}

interfaces::INode* Scene::state(bool create) {
    if (!create) return findState();
    interfaces::INode* global = this->global(true);
    if (!global) return nullptr;
    Input* states = statesOf(global);
    if (!states) {
        if (interfaces::INode* named = findNode("state")) return named;
        logError("%s", kNoStatesArray);
        return createNode("state", String(), String());
    }
    // "currentState" comes from a file: the array grows to reach it only within the bound a path
    // lookup has, so that a huge index cannot make the scene allocate without end.
    const uint64 current = currentStateOf(global);
    if (current >= states->inputCount() + kMaxElementsAppendedByPath) {
        logError("Cannot append %llu elements to '%s' for the current state (at most %llu).",
                 static_cast<unsigned long long>(current + 1 - states->inputCount()),
                 states->path().buf(), static_cast<unsigned long long>(kMaxElementsAppendedByPath));
        return nullptr;
    }
    while (states->inputCount() <= current)
        if (!states->appendElement()) return nullptr;
    auto* element = static_cast<Input*>(states->input(current));
    if (interfaces::INode* existing = nodeIn(element)) return existing;
    interfaces::INode* state = ofType(findNode("state"), "state");
    if (!state) state = createNode("state", String(), String());
    if (state) element->setNode(state);
    return state;
}

interfaces::INode* Scene::findWorld() const {
    return nodeIn(findState(), "world");
}

interfaces::INode* Scene::world(bool create) {
    return create ? stateMember(*this, true, "world", "xform", "world") : findWorld();
}

interfaces::INode* Scene::findSettings() const {
    return nodeIn(findState(), "settings");
}

interfaces::INode* Scene::settings(bool create) {
    return create ? stateMember(*this, true, "settings", "settings", String()) : findSettings();
}

// ---- What the settings refer to ----

interfaces::INode* Scene::camera() const {
    return ofType(nodeIn(findSettings(), "camera"), "camera");
}

interfaces::INode* Scene::environment() const {
    return ofType(nodeIn(findSettings(), "environment"), "environment");
}

interfaces::INode* Scene::sun() const {
    return ofType(nodeIn(findSettings(), "sun"), "sun");
}

interfaces::INode* Scene::groundPlane() const {
    return ofType(nodeIn(findSettings(), "groundPlane"), "groundPlane");
}

interfaces::INode* Scene::beautyPass() const {
    return ofType(nodeIn(findSettings(), "beautyPass"), "beautyPass");
}

interfaces::INode* Scene::defaultMaterial() const {
    return nodeIn(findSettings(), "defaultMaterial");
}

interfaces::INode* Scene::overrideMaterial() const {
    return nodeIn(findSettings(), "overrideMaterial");
}

// Image domes may hand the sky over to another dome through their "illumination" override; a
// chain that comes back to a dome already passed has no sky and ends with none.
interfaces::INode* Scene::solarContext() const {
    if (interfaces::INode* sun = this->sun()) return sun;
    NodeList passed;
    for (interfaces::INode* dome = environment(); dome;) {
        if (dome->isTypeOf("skyDome")) return dome;
        if (!dome->isTypeOf("imageDome")) return nullptr;
        if (passed.contains(dome)) return nullptr;
        passed.push_back(dome);
        dome = nodeIn(memberOf(inputOf(dome, "overrides"), "illumination"));
    }
    return nullptr;
}

// ---- Passes ----

NodeList Scene::extraPassList() const {
    NodeList passes;
    Input* extra = inputOf(findSettings(), "extraPasses");
    if (!extra || !extra->isArray(AttrType_Node)) return passes;
    for (uint64 i = 0; i < extra->inputCount(); ++i) {
        Input* element = elementOf(extra, i);
        interfaces::INode* pass = nullptr;
        if (element && element->isNode() && element->value()->getNode(pass) && pass)
            passes.push_back(pass);
    }
    return passes;
}

interfaces::INodeIterator* Scene::extraPasses() const {
    return NodeIterator::overList(extraPassList(), false, false);
}

interfaces::INodeIterator* Scene::beautyPasses() const {
    NodeList beauty;
    for (interfaces::INode* pass : extraPassList())
        if (pass->isTypeOf("beautyPass")) beauty.push_back(pass);
    return NodeIterator::overList(withAtFront(std::move(beauty), beautyPass()), false, false);
}

interfaces::INodeIterator* Scene::allPasses() const {
    return NodeIterator::overList(withAtFront(extraPassList(), beautyPass()), false, false);
}

}  // namespace qm::vessa_sdk::impl
