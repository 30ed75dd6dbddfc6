#include "corelib/log_progress.h"
#include "sdk/scene/clone_scope.h"
#include "sdk/model/input.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/model/node_iterator.h"
#include "sdk/api/output_handle.h"
#include "sdk/scene/scene.h"

// Copying nodes into a scene, from this scene or another, with or without what they depend on.
namespace qm::vessa_sdk::impl {

namespace {

constexpr uint64 kNoSequence = ~uint64(0);

// The name one source node's copy gets, and whether the source's own name was no legal name.
struct CloneName {
    String newName;
    bool illegal = false;
};

// The node alone, or the node after everything it depends on, as the node's own scene lists
// them; a node in no scene's list (a definition node) stands alone.
NodeList cloneSources(interfaces::INode* node, bool withDependencies) {
    NodeList sources;
    if (interfaces::IScene* owner = node->scene(false)) {
        interfaces::INodeIterator* found =
            owner->findNodes(StringVector{node->name()}, true, withDependencies);
        if (found) {
            for (interfaces::INode* each = found->first(); each; each = found->next())
                sources.push_back(each);
            // The scene keeps its own reference on every node listed.
            found->decRef();
        }
    }
    if (sources.empty()) sources.push_back(node);
    return sources;
}

// A display name split into base and trailing number; `plain` is the number of a name without
// digits.
uint64 splitDisplayName(const String& displayName, String& base, uint64 plain) {
    uint64 number = kNoSequence;
    if (!displayName.splitSeq(base, number)) {
        base = displayName;
        number = plain;
    }
    return number;
}

// A "path" node whose "name" input holds no text keeps the display name its file gives it.
bool isUnnamedPath(interfaces::INode* source) {
    if (!source->isTypeOf("path")) return false;
    vessa_sdk::Node node(source);
    return !node.hasInput("name") || node.input("name").asString(false).isEmpty();
}

// Gives a copy the display name of its source, numbered past every namesake of its type: a
// namesake's number (all ones when it has none) at or above the candidate moves the candidate
// to one past it.
void numberDisplayName(const NodeList& sceneNodes, Node* copy, const String& shown) {
    if (!shown.isEmpty() && shown != copy->name()) copy->setDisplayName(shown);
    String base;
    uint64 candidate = splitDisplayName(copy->displayName(), base, 0);
    bool namesake = false;
    for (interfaces::INode* other : sceneNodes) {
        if (other == copy || other->type() != copy->type()) continue;
        String otherBase;
        const uint64 number = splitDisplayName(other->displayName(), otherBase, kNoSequence);
        if (otherBase != base) continue;
        namesake = true;
        if (number >= candidate) candidate = number + 1;
    }
    if (namesake) copy->setDisplayName(base + String(candidate));
}

// Points one input of a copy (and, for arrays and objects, its elements) at the copies made in
// this operation: node values and connections follow the renames by name.
void relinkInput(const Scene& scene, vessa_sdk::Input input) {
    if (input.isArray() || input.isObject()) {
        for (uint64 i = 0; i < input.inputCount(); ++i) relinkInput(scene, input.input(i));
        return;
    }
    if (input.type() == AttrType_Node) {
        const vessa_sdk::Node held = input.asNode(false);
        if (!held) return;
        interfaces::INode* found = scene.findNode(held.name());
        if (found != held.impl()) input.set(vessa_sdk::Node(found));
        return;
    }
    const vessa_sdk::Output connected = input.output();
    if (!connected) return;
    interfaces::INode* found = scene.findNode(connected.node().name());
    if (!found) return;
    const String outputName = connected.name();
    vessa_sdk::Output replacement;
    if (found->hasOutput(outputName, AttrType_Null)) replacement = found->output(outputName);
    if (replacement.impl() != connected.impl()) input.connect(replacement);
}

}  // namespace

interfaces::INode* Scene::cloneNode(interfaces::INode* node, bool withDependencies,
                                    bool numberDisplayNames) {
    std::lock_guard defsLock(m_defsLock);
    std::lock_guard nodesLock(m_nodesLock);
    if (!node) return nullptr;

    const NodeList sources = cloneSources(node, withDependencies);
    refreshNameSeqs();
    const String givenName = node->name();
    CloneScope scope(this, String::format("Clone %s.", givenName.buf()),
                     String::format("Remove cloned %s.", givenName.buf()));

    // Every name is taken before the first copy, so the copies never clash with each other.
    ds::HashMap<String, CloneName> names;
    for (interfaces::INode* source : sources) {
        CloneName& entry = names[source->name()];
        bool illegal = false;
        entry.newName = makeUniqueName(source->name(), source->type(), illegal);
        entry.illegal = illegal;
        m_renames.set(source->name(), entry.newName);
    }

    LogProgress progress("Merge nodes", sources.size(), 0, true);
    NodeList copies;
    interfaces::INode* result = nullptr;
    for (interfaces::INode* source : sources) {
        progress.step(-1);
        String shown = source->displayName();
        const CloneName& entry = names[source->name()];
        Node* copy = static_cast<Node*>(source)->cloneInto(this, entry.newName);
        copies.push_back(copy);
        m_nodes.push_back(copy);
        m_nodeCount.store(m_nodes.size());
        m_nodesByName.set(entry.newName, copy);
        if (entry.illegal && !source->name().isEmpty() && shown.isEmpty()) shown = source->name();
        if (numberDisplayNames && !isUnnamedPath(source)) numberDisplayName(m_nodes, copy, shown);
        if (source->name() == givenName) result = copy;
        if (withDependencies) {
            const vessa_sdk::Node handle(copy);
            for (uint64 i = 0; i < handle.inputCount(); ++i) relinkInput(*this, handle.input(i));
        }
    }
    progress.end();
    refreshNameSeqs();

    // Observers hear of the copies only once all of them exist and are wired.
    for (interfaces::INode* copy : copies) nodeAdded(static_cast<Node*>(copy));
    return result;
}

interfaces::INode* Scene::cloneNode(const String& name, bool withDependencies,
                                    bool numberDisplayNames) {
    std::lock_guard defsLock(m_defsLock);
    std::lock_guard nodesLock(m_nodesLock);
    interfaces::INode* node = findNode(name);
    return node ? cloneNode(node, withDependencies, numberDisplayNames) : nullptr;
}

interfaces::INodeIterator* Scene::cloneNodes(const StringVector& names, bool withDependencies,
                                             bool numberDisplayNames) {
    std::lock_guard defsLock(m_defsLock);
    std::lock_guard nodesLock(m_nodesLock);
    if (names.empty()) return nullptr;
    const auto count = static_cast<unsigned long long>(names.size());
    const String word = String("node").pluralize(static_cast<uint32>(names.size()));
    CloneScope scope(this, String::format("Clone %llu %s.", count, word.buf()),
                     String::format("Remove %llu cloned %s.", count, word.buf()));
    NodeList copies;
    auto* self = static_cast<interfaces::IScene*>(this);
    for (const String& name : names)
        if (interfaces::INode* copy = self->cloneNode(name, withDependencies, numberDisplayNames))
            copies.push_back(copy);
    return NodeIterator::overList(copies, true, false);
}

}  // namespace qm::vessa_sdk::impl
