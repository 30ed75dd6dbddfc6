#include <mutex>
#include <unordered_map>

#include "corelib/hash_map.h"

#include "sdk/model/node_iterator.h"
#include "sdk/scene/scene.h"

// Whole-scene copies, which renders work on so that the host can go on editing, and the camera
// macros of output and location texts.
namespace qm::vessa_sdk::impl {

interfaces::IScene* Scene::clone() {
    std::lock_guard defsGuard(m_defsLock);
    std::lock_guard nodesGuard(m_nodesLock);
    // Nobody else can reach the copy until it is returned; the caller takes its first reference.
    auto* copy = new Scene();
    copy->m_fileTime = m_fileTime;
    copy->m_fileVersion = m_fileVersion;
    for (const String& comment : m_fileComments) copy->m_fileComments.push_back(comment);
    copy->m_location = m_location;
    m_nameSeqs.forEach([&](const auto& entry) { copy->m_nameSeqs.set(entry.key, entry.value); });
    copy->m_namesUntaken = m_namesUntaken;
    copy->m_dirty.store(true);
    copy->m_dirtyCacheValid.store(false);
    m_libs.forEach([&](const auto& entry) { copy->m_libs.set(entry.key, entry.value); });

    for (Node* definition : m_defs) {
        Node* c = definition->cloneInto(copy, definition->name());
        copy->m_defs.push_back(c);
        copy->m_defsByType.set(c->type(), c);
    }
    m_removedByName.forEach([&](const auto& entry) {
        for (Node* parked : entry.value) {
            Node* c = parked->cloneInto(copy, parked->name());
            copy->m_removedByName[c->name()].push_back(c);
        }
    });
    // Dependencies first, so that every reference a copy re-resolves by name finds its target;
    // the copy then lists its nodes in the source's order, so that both write the same text.
    // Keyed by the source node, not its name: a damaged file may give two nodes one name, and
    // each must still have its own copy, listed and let go once.
    std::unordered_map<const interfaces::INode*, Node*> copies;
    NodeIterator* ordered = NodeIterator::ofTypes(m_nodes.list(), StringVector(), true);
    for (interfaces::INode* node = ordered->first(); node; node = ordered->next()) {
        Node* c = static_cast<Node*>(node)->cloneInto(copy, node->name());
        copy->m_nodesByName.set(c->name(), c);
        copies.emplace(node, c);
    }
    ordered->decRef();
    for (interfaces::INode* node : m_nodes) {
        const auto c = copies.find(node);
        if (c != copies.end()) copy->m_nodes.append(c->second);
    }
    copy->m_nodeCount.store(copy->m_nodes.size());
    return copy;
}

String Scene::applyMacros(const String& text) const {
    interfaces::INode* cam = camera();
    if (!cam) return text;
    const String name = cam->displayName();
    return text.replace("$camera", name, false, false).replace("$cam", name, false, false);
}

}  // namespace qm::vessa_sdk::impl
