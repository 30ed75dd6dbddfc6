#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::impl {

namespace {

// Advanced atomically, so that scenes made on several threads at once get distinct ids.
std::atomic<int64> g_sceneCounter{0};
std::atomic<int32> g_sceneInstances{0};

// A node kept alive by a host after its scene is gone no longer reaches the scene.
void forget(Node* node) {
    node->setScene(nullptr);
    node->setHostScene(nullptr);
}

}  // namespace

Scene::Scene() : m_id(g_sceneCounter.fetch_add(1) + 1) {
    g_sceneInstances.fetch_add(1);
}

Scene::Scene(DefinitionStore) : m_id(0) {}

// Nodes that outlive the scene (a host still holds a handle) lose their way back to it first;
// nobody is told of anything from here on.
Scene::~Scene() {
    const auto edit = editLock();
    std::lock_guard defsLock(m_defsLock);
    std::lock_guard nodesLock(m_nodesLock);
    m_eventsDisabled.exchange(1);
    m_observers.clear();
    m_observerCount.store(0, std::memory_order_release);
    // The names go first, while the nodes still hold them: the nodes then free them in their
    // order, which is close to the order of their memory, where the table's order is random.
    m_nodesByName.clearForGood();
    // Nodes go with the node values among them cut, so that nodes referring to each other do
    // not keep each other alive (scene_remove.cpp).
    releaseParkedNodes();
    releaseNodes(m_nodes.takeAll());
    dropLeavingNodes();
    for (Node* definition : m_defs) forget(definition);
    for (Node* definition : m_defs) definition->decRef();
    if (m_id != 0) g_sceneInstances.fetch_sub(1);
}

}  // namespace qm::vessa_sdk::impl

QM_C_API qm::vessa_sdk::interfaces::IScene* impl_createScene() {
    return new qm::vessa_sdk::impl::Scene();
}

QM_C_API qm::int64 impl_sceneInstanceCount() {
    return qm::vessa_sdk::impl::g_sceneInstances.load();
}
