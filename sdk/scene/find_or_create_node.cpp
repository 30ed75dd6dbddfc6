#include "sdk/scene/find_or_create_node.h"

namespace qm::vessa_sdk::impl {

Node findOrCreateNode(interfaces::IScene* scene, const String& name, const String& type) {
    if (!scene) return Node();
    if (interfaces::INode* found = scene->findNode(name)) return Node(found);
    return Node(scene->createNode(type, name, String()));
}

}  // namespace qm::vessa_sdk::impl
