#include "sdk/scene/node_order.h"

#include <limits>
#include <new>

#include "sdk/model/holed_list.h"

namespace qm::vessa_sdk::impl {

void NodeOrder::append(Node* node) {
    // A node keeps its place in 32 bits: no scene holds four billion nodes, and a place past that
    // fails like any impossible request.
    if (m_places.size() > std::numeric_limits<uint32>::max()) throw std::bad_alloc();
    node->setScenePlace(m_places.size());
    m_places.push_back(node);
    ++m_count;
    if (node->isGlobalType()) m_ofGlobalType.push_back(node);
    noteGlobal(node);
}

void NodeOrder::remove(Node* node) {
    if (!contains(node)) return;
    m_places[node->scenePlace()] = nullptr;
    --m_count;
    m_ofGlobalType.erase(node);
    noteGlobal(node);
    if (m_places.size() > 2 * m_count + 16) squeeze();
}

NodeList NodeOrder::list() const {
    NodeList nodes;
    nodes.reserve(m_count);
    for (interfaces::INode* node : *this) nodes.push_back(node);
    return nodes;
}

NodeList NodeOrder::takeAll() {
    NodeList nodes = list();
    m_places.clear();
    m_ofGlobalType.clear();
    m_count = 0;
    ++m_globalVersion;
    return nodes;
}

void NodeOrder::noteGlobal(const Node* node) {
    // Made once: every node that comes or goes is asked.
    static const String& global = *new String("global");
    if (node->isGlobalType() || node->nameText() == global) ++m_globalVersion;
}

void NodeOrder::squeeze() {
    squeezeHoles(m_places, [](Node* node, uint64 place) { node->setScenePlace(place); });
}

}  // namespace qm::vessa_sdk::impl
