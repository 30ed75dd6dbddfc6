/*
 * Reads the scene file of a reference node and, depth first, the files named by reference nodes
 * inside it. readReference loads one file, strips what the host supplies, adds a clone standing
 * for the reference, then hands the read world to readNested, which calls it back for each nested
 * file. The chain of open files guards against cycles, while one stamp list shared by the whole
 * recursion collects what was read. The first level stays in the reference's own scene; deeper
 * ones use temporary scenes whose world is cloned back under the nested node.
 */
#include "nodes/reference/reference_read.h"

#include <algorithm>

#include "corelib/log.h"
#include "corelib/log_progress.h"
#include "corelib/path.h"
#include "sdk/api/interfaces/i_node_iterator.h"
#include "sdk/api/interfaces/i_path.h"
#include "sdk/api/interfaces/i_path_iterator.h"
#include "sdk/api/scene_progress.h"
#include "sdk/files/template_scene.h"
#include "sdk/model/input.h"

namespace qm::vessa_sdk::nodes {

namespace {

// Reading progress goes to the log.
class RefProgress final : public SceneProgress {
public:
    void onProgress(String message, double fraction) override {
        logProgress(fraction, "%s", message.buf());
    }
};

// The input `name` of `type`, made when missing; one of another type is replaced.
interfaces::IInput* ensureInput(impl::Node& node, const char* name, AttrType type) {
    if (node.hasInput(name, type)) return node.input(name);
    // AttrType_Null matches an input of any type, so this catches one of the wrong type, which
    // must go before the name can be created again.
    if (node.hasInput(name, AttrType_Null)) node.removeInput(name);
    return node.createInput(name, type);
}

// Gives null for null and for a node that is not the model's own class.
impl::Node* asNode(interfaces::INode* node) {
    return dynamic_cast<impl::Node*>(node);
}

math::Mat4 identity() {
    math::Mat4 matrix;
    // Sets elements 0, 5, 10 and 15, the diagonal; the others rely on a new matrix being zero.
    for (int i = 0; i < 4; ++i) matrix.m[5 * i] = 1.0;
    return matrix;
}

// The copy of `ref` that stands for it in the scene its file was read into: the read world
// hangs under it, placed by nothing (the reference's own transform places it in the host).
void addReferenceClone(interfaces::IScene& scene, impl::Node& ref, interfaces::INode* world,
                       const ReferenceFileStamp& stamp) {
    impl::Node* clone = asNode(scene.cloneNode(&ref, false, false));
    if (!clone) return;
    if (impl::Input* steps = clone->inputByName("steps")) {
        // A clone without steps gets one, so that the identity has a place to go.
        if (steps->inputCount() == 0) steps->appendElement();
        auto* step =
            steps->inputCount() ? static_cast<impl::Input*>(steps->input(uint64(0))) : nullptr;
        if (step && step->hasInput("xform", AttrType_Mat4))
            step->input("xform")->setMat4(identity());
    }
    // The copied links to the reference's own children are dropped first, which leaves the read
    // world as the only child.
    if (impl::Input* children = clone->inputByName("children")) children->clearInputs();
    if (world) world->parentTo(clone);
    // The state now names the clone as the world, while readReference goes on with the world it
    // fetched before this call.
    if (interfaces::INode* state = scene.state(true)) {
        if (auto* slot = asNode(state) ? asNode(state)->input("world") : nullptr)
            slot->setNode(clone);
    }
    clone->setDisplayName(String::format("cloneref for %s", stamp.name.buf()));
    // Stamped last, because the hash has to cover the children as they are after the world was
    // hung under the clone.
    stampReferenceNode(*clone, stamp, childrenHash(*clone));
}

// Follows the reference nodes under `world`, stopping at files already in the chain.
void readNested(impl::Node& top, interfaces::INode& world, const ReferenceChain& chain,
                ds::Vector<ReferenceFileStamp>& stamps) {
    // The list is complete before the first nested read, so reference nodes that arrive with a
    // cloned world are not followed a second time.
    for (impl::Node* nested : referenceNodesUnder(*asNode(&world))) {
        const ReferenceFileStamp stamp(Path(nested->asPath(), true));
        if (!stamp.isFile) {
            logWarning("Reference not found: %s", referenceChainText(chain).buf());
            continue;
        }
        // Canonical paths compared exactly: two names differing in case are two files.
        const bool cycle = std::any_of(chain.begin(), chain.end(),
                                       [&](const auto& link) { return link.path == stamp.path; });
        // The chain holds only the files above this one. If A names B and C and both name D, D is
        // read twice, under A, B and under A, C, and neither is a cycle.
        if (cycle) {
            logWarning("Found reference cycle: %s", referenceChainText(chain).buf());
            continue;
        }
        readReference(top, *nested, stamp, chain, stamps);
    }
}

}  // namespace

uint64 childrenHash(impl::Node& node) {
    const interfaces::IInput* children =
        node.hasInput("children", AttrType_Null) ? node.input("children") : nullptr;
    return children ? children->hash(StringVector()) : 0;
}

void stampReferenceNode(impl::Node& node, const ReferenceFileStamp& stamp, uint64 childrenHash) {
    if (auto* path = ensureInput(node, "_path", AttrType_String)) path->setString(stamp.path);
    if (auto* mtime = ensureInput(node, "_mtime", AttrType_UInt)) mtime->setUInt(stamp.modified);
    if (auto* hash = ensureInput(node, "_hash", AttrType_UInt)) hash->setUInt(childrenHash);
}

void readReference(impl::Node& top, impl::Node& ref, const ReferenceFileStamp& stamp,
                   ReferenceChain chain, ds::Vector<ReferenceFileStamp>& stamps) {
    logProgressBegin(String::format("Read referenced scene: %s", stamp.name.buf()));
    // Listed before the read, so a file that then fails to load is still among the stamps.
    stamps.push_back(stamp);
    // The chain is passed by value, so this entry is seen by the files below and not by siblings;
    // the stamps are passed by reference and keep growing.
    chain.push_back(stamp);

    const bool firstLevel = &ref == &top;
    // Below the first level the file is read into a scene of its own, released on return.
    RefersTo<interfaces::IScene> nestedScene;
    if (!firstLevel) nestedScene = impl::cloneTemplateScene();
    interfaces::IScene* scene = firstLevel ? ref.scene(true) : nestedScene.impl();
    if (!scene) {
        // Every way out has to close the progress step opened above.
        logProgressEnd();
        return;
    }

    // The reference scene is used again on later reads, so the nodes of the previous one go first.
    scene->clearNodes(false, StringVector());
    RefProgress progress;
    interfaces::INode* root = scene->read(stamp.path, firstLevel, &progress);
    interfaces::INode* world = scene->world(true);
    if (root && world && root != world) root->parentTo(world);
    stripSceneSettings(*scene);
    scene->setLocation(stamp.path);
    scene->resolveInputPaths(true);
    addReferenceClone(*scene, ref, world, stamp);

    // Nested files come before the cloning below, so that the copy takes a finished subtree. With
    // A naming B and B naming C, C's world goes under its node in B first, then B's world, C
    // included, under its node in A.
    if (world) readNested(top, *world, chain, stamps);

    if (!firstLevel && world) {
        // The mark must be set before the clone is made; the nested scene is about to be released
        // and has no further use for its buffers.
        markBufferOwnership(*scene);
        if (interfaces::IScene* parentScene = ref.scene(true)) {
            if (interfaces::INode* copy = parentScene->cloneNode(world, true, false))
                copy->parentTo(&ref);
        }
    }
    logProgressEnd();
}

std::vector<impl::Node*> referenceNodesUnder(impl::Node& node) {
    std::vector<impl::Node*> found;
    Taken<interfaces::IPathIterator> paths(node.paths("reference", false));
    if (!paths) return found;
    for (interfaces::IPath* path = paths->first(); path; path = paths->next()) {
        impl::Node* leaf = asNode(path->leaf());
        if (!leaf || leaf->asPath().isEmpty()) continue;
        // A node placed several times has several paths but needs its file read only once. The
        // linear search keeps the order in which the paths came.
        if (std::find(found.begin(), found.end(), leaf) == found.end()) found.push_back(leaf);
    }
    return found;
}

String referenceChainText(const ReferenceChain& chain) {
    StringVector names;
    for (const ReferenceFileStamp& link : chain) names.push_back(Path::file(link.path, true, true));
    return names.join(" -> ");
}

void stripSceneSettings(interfaces::IScene& scene) {
    if (impl::Node* settings = asNode(scene.settings(false))) {
        // The links are emptied before the nodes are removed, so the settings are not left naming
        // nodes that are gone.
        for (const char* name :
             {"camera", "environment", "sun", "groundPlane", "beautyPass", "liveLights"}) {
            if (settings->hasInput(name, AttrType_Node)) settings->input(name)->setNode(nullptr);
        }
    }
    scene.removeNodes(
        scene.nodeNames(StringVector{"camera", "sensor", "lens", "tonemapping", "environment",
                                     "sun", "groundPlane", "pass", "renderPass", "liveLights"}));
}

void markBufferOwnership(interfaces::IScene& scene) {
    // Looking the marker up by name first keeps it to one per scene however often this is called.
    interfaces::INode* marker = scene.findNode(impl::kTakeOwnershipNode);
    if (!marker) marker = scene.createNode("node", impl::kTakeOwnershipNode, String());
    impl::Node* node = asNode(marker);
    if (!node) return;
    if (auto* enabled = ensureInput(*node, "enabled", AttrType_Bool)) enabled->setBool(true);
}

}  // namespace qm::vessa_sdk::nodes
