// Reference nodes: each is rendered from an SDK scene of its own, rooted at a copy of the node,
// through paths that join the outer path to the node with the inner paths to its geometry.
#include "core/engine/reference_nodes.h"

#include "core/engine/engine_scene.h"
#include "corelib/log.h"
#include "corelib/log_progress.h"
#include "sdk/model/node.h"
#include "sdk/model/path.h"
#include "sdk/model/scene_reactions.h"

namespace qm::vessa {

namespace {

vessa_sdk::impl::Node* modelNode(vessa_sdk::Node& node) {
    return dynamic_cast<vessa_sdk::impl::Node*>(node.impl());
}

vessa_sdk::impl::SceneReactions* modelScene(vessa_sdk::Scene& scene) {
    return dynamic_cast<vessa_sdk::impl::SceneReactions*>(scene.impl());
}

// Points the node at the rendered scene, and at its reference scene as its second scene: the
// reference node's Prep reads into the second scene, and the rendered scene answers for every
// node the render touches.
void hostIn(vessa_sdk::Node node, vessa_sdk::Scene rendered, vessa_sdk::Scene reference) {
    if (vessa_sdk::impl::Node* model = modelNode(node)) {
        model->setScene(modelScene(rendered));
        model->setHostScene(modelScene(reference));
    }
}

// The root copy stands alone: no connections, no node values, no children of the original.
void detach(vessa_sdk::Scene& copyScene, vessa_sdk::Node& copy) {
    copy.input("children").clearInputs();
    for (vessa_sdk::Node dependency : copy.dependencies(true, false))
        if (dependency != copy) copyScene.removeNode(dependency);
    for (vessa_sdk::Input input : copy.inputs()) {
        input.disconnect();
        if (input.type() == vessa_sdk::AttrType_Node) input.setNode(vessa_sdk::Node());
    }
}

// A path through every node of `outer`, then every node of `inner`.
vessa_sdk::Path joinPaths(const vessa_sdk::Path& outer, const vessa_sdk::Path& inner) {
    auto* joined = new vessa_sdk::impl::Path();
    for (const vessa_sdk::Path* part : {&outer, &inner})
        for (vessa_sdk::Node node : part->nodes()) joined->push(node.impl());
    vessa_sdk::Path handle(joined);
    joined->decRef();
    return handle;
}

// The copy's Prep stamps the file it read on the copy; the update compares the stamp of the
// reference node itself, so without this every update would read every file again.
void copyStamp(const vessa_sdk::Node& copy, vessa_sdk::Node reference) {
    for (const char* name : {"_path", "_mtime"}) {
        if (!copy.hasInput(name)) {
            if (reference.hasInput(name)) reference.removeInput(name);
            continue;
        }
        const vessa_sdk::Input stamp = copy.input(name);
        if (reference.hasInput(name) && !reference.hasInput(name, stamp.type()))
            reference.removeInput(name);
        vessa_sdk::Input own = reference.hasInput(name) ? reference.input(name)
                                                        : reference.createInput(name, stamp.type());
        own.set(stamp);
    }
}

}  // namespace

vessa_sdk::Node referenceRoot(const vessa_sdk::Node& named, vessa_sdk::Scene scene) {
    vessa_sdk::Node world = scene.world(false);
    if (world && world.isTypeOf("reference")) return world;
    logError("Expected reference for %s, found %s %s.", named.name().buf(), world.type().buf(),
             world.name().buf());
    return vessa_sdk::Node();
}

void Scene::prepareReferenceNode(const vessa_sdk::Node& reference, bool& existed, bool& changed,
                                 UpdateFlags* flags) {
    if (!referenceTemplateScene) referenceTemplateScene = vessa_sdk::Scene();
    if (referenceTemplateScene.defCount() == 0) referenceTemplateScene.loadDefs(String());
    vessa_sdk::Scene copyScene = referenceTemplateScene.clone();
    vessa_sdk::Node copy = copyScene.cloneNode(reference, true, false);
    detach(copyScene, copy);
    copyScene.world(true).parentTo(copy);
    copyScene.state(true).input("world").setNode(copy);

    existed = referenceSceneMap.find(reference) != nullptr;
    referenceSceneMap.set(reference, copyScene);
    changed = true;
    for (UpdateFlag flag :
         {UpdateFlag::Materials, UpdateFlag::MaterialReferences, UpdateFlag::Geometry})
        flags->set(flag);

    copy.setPath(reference.asPath());
    // Given its own scene as second scene, the copy's Prep reads the file there and never into
    // the rendered document.
    hostIn(copy, sdkScene, copyScene);
    copy.nodePrep();
    copyStamp(copy, reference);

    vessa_sdk::NodeVector all = copyScene.nodes(String());
    LogProgress progress("Prepare reference nodes", all.size(), 0, true);
    int64 step = 0;
    for (vessa_sdk::Node node : all) {
        progress.step(step++);
        hostIn(node, sdkScene, copyScene);
        // Only geometry is left for the geometry update to rebuild.
        if (!node.isTypeOf("geometry")) node.setDirty(false);
    }
    progress.end();
}

void Scene::findReferencePaths(const vessa_sdk::Node& reference, const vessa_sdk::Node& named,
                               bool refresh) {
    // A reference that cannot be read now keeps no paths into a scene read before.
    vessa_sdk::PathVector& joinedPaths = referencePathMap[reference];
    joinedPaths = vessa_sdk::PathVector();
    vessa_sdk::Scene copyScene = referenceSceneMap[reference];
    if (!copyScene) return;
    vessa_sdk::Node root = referenceRoot(named, copyScene);
    if (!root) return;
    const vessa_sdk::PathVector outerPaths = referenceUseMap[reference];
    root.input("visibility").set(reference.input("visibility"));

    const vessa_sdk::PathVector innerPaths = copyScene.paths("geometry", true);
    LogProgress progress("Find visible paths", innerPaths.size(), 0, true);
    int64 step = 0;
    for (const vessa_sdk::Path& outer : outerPaths) {
        progress.step(step++);
        for (const vessa_sdk::Path& inner : innerPaths) {
            vessa_sdk::Path joined = joinPaths(outer, inner);
            joinedPaths.push_back(joined);
            if (!refresh || instanceMap.size() == 0) continue;
            // Same node chain, same key: the instance only takes the new path's handle.
            if (auto* entry = instanceMap.find(joined.hash())) entry->value->setPath(joined);
        }
    }
    progress.end();
}

}  // namespace qm::vessa
