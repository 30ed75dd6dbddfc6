#include <algorithm>

#include "corelib/string_impl.h"
#include "sdk/model/handle_conversions.h"
#include "sdk/model/node_iterator.h"
#include "sdk/scene/dirty_nodes.h"
#include "sdk/scene/scene.h"
#include "sdk/values/input_path.h"

// Queries of the scene's nodes and definitions; definition nodes are never among the answers.
namespace qm::vessa_sdk::impl {

const String& Scene::resolveName(const String& name) const {
    // A read finds the nodes whose names it had to repair under the names its file gave them.
    if (m_recordRenames || m_reading)
        if (const String* given = m_renames.find(name)) return *given;
    return name;
}

// Both counts only grow, so their sum moves whenever either does.
uint64 Scene::namingVersion() const {
    return m_nodesByName.version() + m_renames.changes();
}

// The renames record is the node lock's, so only when renames apply is that lock taken.
interfaces::INode* Scene::findNode(const String& name) const {
    if (name.isEmpty()) return nullptr;
    if (renamesApply()) {
        std::lock_guard lock(m_nodesLock);
        return findNamed(resolveName(name));
    }
    return findNamed(name);
}

Node* Scene::findNodeByBytes(std::string_view name) const {
    name = name.substr(0, name.find('\0'));
    if (name.empty()) return nullptr;
    if (renamesApply()) return static_cast<Node*>(findNode(qm::impl::fromBytes(name)));
    return m_nodesByName.findByBytes(name);
}

void Scene::findNodesByBytes(std::string_view* names, uint64 count, Node** found) const {
    if (renamesApply()) {
        for (uint64 i = 0; i < count; ++i) found[i] = findNodeByBytes(names[i]);
        return;
    }
    for (uint64 i = 0; i < count; ++i) names[i] = names[i].substr(0, names[i].find('\0'));
    m_nodesByName.findAllByBytes(names, count, found);
    for (uint64 i = 0; i < count; ++i)
        if (names[i].empty()) found[i] = nullptr;
}

Node* Scene::findNamed(const String& name) const {
    return m_nodesByName.find(name);
}

// Exact: a rename recorded by a clone never stands in for the node itself.
bool Scene::holdsNode(interfaces::INode* node) const {
    return node && findNamed(node->name()) == node;
}

bool Scene::holdsNode(const Node* node) const {
    return node && findNamed(node->nameText()) == node;
}

interfaces::INodeIterator* Scene::findNodes(const StringVector& names, bool ordered,
                                            bool withDependencies) const {
    NodeList found;
    for (const String& name : names)
        if (interfaces::INode* node = findNode(name)) found.push_back(node);
    return NodeIterator::overList(found, ordered, ordered && withDependencies);
}

StringVector Scene::nodeTypes() const {
    std::lock_guard lock(m_defsLock);
    StringVector types;
    m_defsByType.forEach([&](const auto& entry) { types.push_back(entry.key); });
    return types;
}

StringVector Scene::nodeNames(const String& type) const {
    return nodeNames(type.isEmpty() ? StringVector() : StringVector{type});
}

// Under the node lock, so that a list read while another thread creates nodes is whole.
StringVector Scene::nodeNames(const StringVector& types) const {
    std::lock_guard lock(m_nodesLock);
    StringVector names;
    for (interfaces::INode* node : m_nodes)
        if (types.empty() || node->isTypeOf(types)) names.push_back(node->name());
    return names;
}

interfaces::INodeIterator* Scene::nodes(const String& type, bool ordered) const {
    return nodes(type.isEmpty() ? StringVector() : StringVector{type}, ordered);
}

interfaces::INodeIterator* Scene::nodes(const StringVector& types, bool ordered) const {
    std::lock_guard lock(m_nodesLock);
    return NodeIterator::ofTypes(m_nodes.list(), types, ordered);
}

interfaces::INodeIterator* Scene::dirtyNodes() const {
    std::lock_guard lock(m_nodesLock);
    NodeList marked;
    for (interfaces::INode* node : m_nodes)
        if (node->dirty(false)) marked.push_back(node);
    return NodeIterator::overList(marked, false, false);
}

NodeVector dirtyNodesOf(vessa_sdk::Scene scene) {
    const auto* held = dynamic_cast<const Scene*>(scene.impl());
    return held ? toNodeVector(held->dirtyNodes()) : scene.nodes(String(), false);
}

interfaces::INodeIterator* Scene::nodes(interfaces::ILibInfo* library) const {
    std::lock_guard defsLock(m_defsLock);
    std::lock_guard nodesLock(m_nodesLock);
    NodeList fromLibrary;
    if (library)
        for (interfaces::INode* node : m_nodes)
            if (node->libInfo() == library) fromLibrary.push_back(node);
    std::sort(fromLibrary.begin(), fromLibrary.end(),
              [](interfaces::INode* a, interfaces::INode* b) {
                  return a->displayName().compareNoCase(b->displayName()) < 0;
              });
    return NodeIterator::overList(fromLibrary, false, false);
}

interfaces::IInput* Scene::parseInputPath(const String& path) const {
    InputPath parsed = InputPath::parse(path);
    if (parsed.count() == 0) return nullptr;
    auto* node = static_cast<Node*>(findNode(parsed[0].name));
    return node ? node->findInputByPath(std::move(parsed)) : nullptr;
}

}  // namespace qm::vessa_sdk::impl
