#include "sdk/files/referenced_nodes.h"

#include <cstring>
#include <string_view>

#include "sdk/model/node.h"
#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::impl {

ReferencedNodes::ReferencedNodes(Scene& scene, uint64 count)
    : m_scene(scene), m_version(scene.namingVersion()) {
    m_found.reserve(count);
}

Node* ReferencedNodes::find(const char* name) {
    Node* node = lookUp(name, std::strlen(name));
    m_found.push_back(node);
    return node;
}

// The cache answers only while the scene's names stayed as they were at the first lookup: another
// thread may rename or remove nodes meanwhile.
Node* ReferencedNodes::lookUp(const char* name, uint64 length) {
    if (length == 0) return nullptr;
    // Mixed by a large odd number, whose top bits pick the slot: names of one length that differ
    // in their last digit spread over the slots.
    const uint64 key = length << 8 | uint8(name[length - 1]);
    Recent& recent = m_recent[(key * 0x9e3779b97f4a7c15ull) >> (64 - kRecentBits)];
    const bool cached = recent.name && recent.length == length &&
                        std::memcmp(recent.name, name, length) == 0 &&
                        m_scene.namingVersion() == m_version;
    if (cached) return recent.node;
    Node* node = m_scene.findNodeByBytes(std::string_view(name, length));
    recent = Recent{name, length, node};
    return node;
}

Node* ReferencedNodes::findAgain(uint64 index, const char* name) {
    if (m_scene.namingVersion() == m_version && index < m_found.size()) return m_found[index];
    return m_scene.findNodeByBytes(name);
}

}  // namespace qm::vessa_sdk::impl
