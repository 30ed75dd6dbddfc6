#include "sdk/files/referenced_nodes.h"

#include "sdk/model/node.h"
#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::impl {

ReferencedNodes::ReferencedNodes(Scene& scene, uint64 count)
    : m_scene(scene), m_version(scene.namingVersion()) {
    m_found.reserve(count);
}

Node* ReferencedNodes::find(const char* name) {
    Node* node = m_scene.findNodeByBytes(name);
    m_found.push_back(node);
    return node;
}

Node* ReferencedNodes::findAgain(uint64 index, const char* name) {
    if (m_scene.namingVersion() == m_version && index < m_found.size()) return m_found[index];
    return m_scene.findNodeByBytes(name);
}

}  // namespace qm::vessa_sdk::impl
