#include "sdk/scene/find_or_create_node.h"

#include "sdk/scene/scene.h"

namespace qm::vessa_sdk::impl {

vessa_sdk::Node findOrCreateNode(interfaces::IScene* scene, const String& requested,
                                 const String& type) {
    using Handle = vessa_sdk::Node;
    if (!scene) return Handle();
    // A name no node can carry is looked up as the scene repairs it, so the node made for it is
    // found again next time instead of made anew.
    const String name = Scene::legalNodeName(requested);
    if (interfaces::INode* found = scene->findNode(name)) return Handle(found);
    return Handle(scene->createNode(type, name, String()));
}

}  // namespace qm::vessa_sdk::impl
