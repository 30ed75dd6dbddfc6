#include <unordered_set>

#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/api/interfaces/i_path.h"
#include "sdk/api/interfaces/i_path_iterator.h"
#include "sdk/model/node_iterator.h"
#include "sdk/scene/scene.h"

// Queries that walk from the current state: the instance paths below its world node, the nodes
// the state depends on and those it does not.
namespace qm::vessa_sdk::impl {

// ---- Instance paths: the world's own queries; a scene without a world has no paths ----

interfaces::IPathIterator* Scene::paths(const String& type, bool visibleOnly) const {
    interfaces::INode* world = findWorld();
    return world ? world->paths(type, visibleOnly) : nullptr;
}

interfaces::IPathIterator* Scene::paths(const StringVector& types, bool visibleOnly) const {
    interfaces::INode* world = findWorld();
    return world ? world->paths(types, visibleOnly) : nullptr;
}

interfaces::IPathIterator* Scene::pathsTo(interfaces::INode* node, bool visibleOnly) const {
    interfaces::INode* world = findWorld();
    return world ? world->pathsTo(node, visibleOnly) : nullptr;
}

interfaces::IPathIterator* Scene::pathsTo(const String& name, bool visibleOnly) const {
    interfaces::INode* world = findWorld();
    return world ? world->pathsTo(name, visibleOnly) : nullptr;
}

interfaces::IPath* Scene::firstPathTo(interfaces::INode* node, bool visibleOnly) const {
    interfaces::INode* world = findWorld();
    return world ? world->firstPathTo(node, visibleOnly) : nullptr;
}

interfaces::IPath* Scene::firstPathTo(const String& name, bool visibleOnly) const {
    interfaces::INode* world = findWorld();
    return world ? world->firstPathTo(name, visibleOnly) : nullptr;
}

// ---- Dependencies of the current state ----

interfaces::INodeIterator* Scene::stateDependencies(const StringVector& types, bool ordered) const {
    NodeList kept;
    interfaces::INode* state = findState();
    if (!state) return NodeIterator::overList(kept, false, false);
    interfaces::INodeIterator* dependencies = state->dependencies(ordered, false);
    for (interfaces::INode* node = dependencies->first(); node; node = dependencies->next())
        if (types.empty() || node->isTypeOf(types)) kept.push_back(node);
    // The global node and the state belong to the render state though the state does not refer
    // to them; a state is only found through a global node, so there always is one here.
    interfaces::INode* global = findGlobal();
    if ((types.empty() || types.contains("global", true)) && global && !kept.contains(global))
        kept.push_back(global);
    if ((types.empty() || types.contains("state", true)) && !kept.contains(state))
        kept.push_back(state);
    // The list is built while the walk's iterator still holds its nodes.
    interfaces::INodeIterator* result = NodeIterator::overList(kept, false, false);
    dependencies->decRef();
    return result;
}

interfaces::INodeIterator* Scene::unreferencedNodes(const StringVector& types) const {
    interfaces::INodeIterator* dependencies = stateDependencies(StringVector(), false);
    std::unordered_set<interfaces::INode*> referenced;
    for (interfaces::INode* node = dependencies->first(); node; node = dependencies->next())
        referenced.insert(node);
    NodeList unreferenced;
    {
        std::lock_guard lock(m_nodesLock);
        for (interfaces::INode* node : m_nodes)
            if (!referenced.contains(node) && (types.empty() || node->isTypeOf(types)))
                unreferenced.push_back(node);
    }
    interfaces::INodeIterator* result = NodeIterator::overList(unreferenced, false, false);
    dependencies->decRef();
    return result;
}

}  // namespace qm::vessa_sdk::impl
