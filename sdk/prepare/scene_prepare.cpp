/*
 * Runs the preparation of a scene in a fixed order: smart nodes, then preprocessing and modifiers
 * of the dirty leaves the paths reach, then the wiring of context inputs, and last the Prep of the
 * remaining state dependencies. The nodes collected by the smart step are the ones the wiring step
 * visits. Meshes are modified in parallel, so their outcome is gathered in atomics and passed to
 * the caller's flags after the loop. A failed mesh step or Prep ends the sequence; a smart node
 * without an output does not.
 */
#include "sdk/prepare/scene_prepare.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <unordered_set>

#include "corelib/log.h"
#include "corelib/log_progress.h"
#include "sdk/model/hierarchy_reads.h"
#include "sdk/prepare/mesh_preprocess.h"
#include "sdk/prepare/uv_channels.h"

namespace qm::vessa_sdk {

namespace {

// Appended to the node's name: "wood" gets "wood__deftexform__". The lookup in giveDefaultTexform
// relies on the same name coming out at every preparation.
constexpr const char* kDefaultTexformSuffix = "__deftexform__";

bool contains(const NodeVector& list, const Node& node) {
    return std::find(list.begin(), list.end(), node) != list.end();
}

// The scene's node of that name, made (named after its type) when there is none.
Node findOrCreate(Scene& scene, const char* type) {
    Node found = scene.findNode(type);
    return found ? found : scene.createNode(type);
}

// A "pbr" node reads its textures through a transform of its own unless one is connected. A
// transform left by an earlier preparation is taken again rather than copied.
void giveDefaultTexform(Scene& scene, const Node& pbr) {
    if (!pbr.hasInput("uvCoord") || pbr.input("uvCoord").connected()) return;
    const String name = pbr.name() + kDefaultTexformSuffix;
    Node texform = scene.findNode(name);
    // A node that has the name but another type is not taken over; a transform is created instead.
    if (!texform || !texform.isTypeOf("texform")) texform = scene.createNode("texform", name);
    if (texform) pbr.input("uvCoord") |= texform.output("outUV");
}

void reportMissingOutput(const Node& smart, const String& outName) {
    const char* name = smart.name().buf();
    if (!smart.isTypeOf("refNode")) {
        if (outName.isEmpty())
            logError("Smart node '%s' failed to produce an output node.", name);
        else
            logError("Smart node '%s' failed to produce an output node named '%s'.", name,
                     outName.buf());
        return;
    }
    const String path = smart.asPath();
    if (!path.isEmpty()) {
        logError("Ref node '%s' failed to produce an output node for path %s.", name, path.buf());
        return;
    }
    // Reached only when the path is empty. If no node is referenced either, nothing is logged.
    const Node referenced =
        smart.hasInput("node", AttrType_Node) ? smart.input("node").asNode(false) : Node();
    if (referenced)
        logError("Ref node '%s' failed to produce an output node for referenced node %s.", name,
                 referenced.name().buf());
}

// Runs the mesh's modifiers; false when a modifier changed its geometry and the mesh could not
// be preprocessed again. A list from a file may name a modifier twice, or the mesh itself: each
// modifier runs once, and never on itself.
bool applyModifiers(const Node& mesh, std::atomic<bool>& geometryChanged) {
    if (!mesh.hasInput("modifiers", AttrType_Array)) return true;
    const Input list = mesh.input("modifiers");
    NodeVector applied;
    for (uint64 i = 0; i < list.inputCount(); ++i) {
        Node modifier = list.input(i).asNode(false);
        if (!modifier || modifier == mesh || contains(applied, modifier)) continue;
        // Recorded before it runs, so a second mention is skipped even if the first call returned
        // false. For mesh m, the list [a, b, a, m] runs a, then b.
        applied.push_back(modifier);
        if (!modifier.hasNodeModify()) continue;
        interfaces::ModifyFlags word{};
        // A false result counts as no change: the mesh is not marked dirty, and the loop goes on
        // with the next modifier.
        if (!modifier.nodeModify(&word, mesh)) continue;
        const_cast<Node&>(mesh).setDirty(true);
        geometryChanged.store(true);
        // Forced, because tangents of the right size are otherwise kept, and moved points leave
        // that size unchanged. It happens inside the loop so that the next modifier works on a
        // mesh that is already up to date.
        if (modifiesGeometry(modifier) && !preprocessMesh(mesh, true)) return false;
    }
    return true;
}

}  // namespace

void connectIfFree(Node node, const String& input, Node source, const String& output,
                   AttrType type) {
    if (!node.hasInput(input, type) || !source.hasOutput(output, type)) return;
    Input free = node.input(input);
    if (!free.connected()) free |= source.output(output);
}

void connectSameName(Node node, const String& name, Node source, AttrType type) {
    connectIfFree(node, name, source, name, type);
}

bool modifiesGeometry(Node modifier) {
    if (!modifier.hasInput("modifies", AttrType_String)) return false;
    const String text = modifier.input("modifies").asString(false);
    // One match is enough: "normals,uvs" gives true, "normals" alone gives false.
    for (const String& part : text.split(',', true))
        if (part == "points" || part == "uvs") return true;
    return false;
}

// Appends without clearing `results` or removing duplicates, so a node upstream of two outputs can
// appear twice.
void executeSmartNodes(Scene scene, vessa::UpdateFlags& flags, NodeVector& results) {
    const NodeVector smartNodes = scene.nodes("smart", true);
    if (smartNodes.empty()) return;
    // Raised as soon as a smart node exists, even if none of them goes on to produce an output.
    flags.set(vessa::UpdateFlag::Materials);
    LogProgress progress("Execute smart nodes", smartNodes.size(), 0, false);
    for (uint64 i = 0; i < smartNodes.size(); ++i) {
        Node node = smartNodes[i];
        progress.step(int64(i));
        if (node.isTypeOf("pbr")) giveDefaultTexform(scene, node);
        node.nodePrep();
        // Success is judged by this output naming a node of the scene, not by what nodePrep
        // returns. It has to be read after nodePrep has run.
        const String outName = node.output("outNode").asString();
        const Node found = outName.isEmpty() ? Node() : scene.findNode(outName);
        if (!found) {
            reportMissingOutput(node, outName);
            continue;
        }
        results.push_back(found);
        for (const Node& upstream : found.dependencies(true, false)) results.push_back(upstream);
    }
    progress.end();
}

bool executeGeoModifiers(const NodeVector& meshes, vessa::UpdateFlags& flags) {
    logProgressBegin("Execute modifiers");
    // Written by any task, read by the others between meshes.
    std::atomic<bool> allSucceeded{true};
    std::atomic<bool> geometryChanged{false};
    // Grain size 1 lets the range be split down to single meshes.
    tbb::parallel_for(tbb::blocked_range<uint64>(0, meshes.size(), 1),
                      [&](const tbb::blocked_range<uint64>& range) {
                          for (uint64 i = range.begin(); i != range.end(); ++i) {
                              // Ends only this task's range. Other tasks see the flag before their
                              // next mesh, and meshes already under way are finished.
                              if (!allSucceeded.load()) return;
                              impl::Node* mesh = impl::hierarchy::implOf(
                                  const_cast<interfaces::INode*>(meshes[i].impl()));
                              if (!mesh) continue;
                              mesh->beginModifiers();
                              mesh->collectModifiedInputs();
                              // The failure is stored instead of returned at once, so endModifiers
                              // still follows beginModifiers for this mesh.
                              if (!applyModifiers(meshes[i], geometryChanged))
                                  allSucceeded.store(false);
                              mesh->endModifiers();
                          }
                      });
    logProgressEnd();
    // Set after the loop, so no two tasks touch `flags`. It is raised even when some mesh failed,
    // since others may have changed.
    if (geometryChanged.load()) flags.set(vessa::UpdateFlag::Geometry);
    return allSucceeded.load();
}

void connectContextInputs(Scene scene, const NodeVector& nodes) {
    const Node defaultUVs = findOrCreate(scene, "defaultUVs");
    const Node impactInfo = findOrCreate(scene, "impactInfo");
    // Runs before the loop because connectIfFree takes free inputs only: an input that is
    // connected by then stays as it is.
    assignUvChannels(scene, nodes);
    LogProgress progress("Connect context inputs", nodes.size(), 0, false);
    for (uint64 i = 0; i < nodes.size(); ++i) {
        const Node& node = nodes[i];
        progress.step(int64(i));
        if (node.isTypeOf("texform"))
            connectIfFree(node, "uvCoord", defaultUVs, "uv0", AttrType_Vec2);
        if (node.isTypeOf("texture3d")) {
            connectSameName(node, "tangentFrame", impactInfo, AttrType_Mat3);
            connectSameName(node, "localPosition", impactInfo, AttrType_Pos3);
        }
    }
    progress.end();
}

bool prepareForRender(Scene scene, vessa::UpdateFlags& flags, const PathVector& paths) {
    // Taken before the smart nodes run, so nodes they create are not in this list.
    const NodeVector dependencies = scene.stateDependencies(StringVector(), true);
    if (dependencies.empty() && paths.empty()) return true;
    NodeVector smartResults;
    executeSmartNodes(scene, flags, smartResults);
    NodeVector dirtyMeshes;
    // Each leaf is asked once, however many paths reach it (one mesh under 10^5 xforms), and
    // found again without a search through the leaves taken.
    std::unordered_set<const void*> asked;
    for (const Path& path : paths) {
        const Node leaf = path.leaf();
        // The node's implementation pointer serves as its identity. A leaf is remembered even when
        // it turns out not to be dirty, so later paths to it skip the query as well.
        if (!leaf || !asked.insert(leaf.impl()).second) continue;
        if (leaf.dirty(true)) dirtyMeshes.push_back(leaf);
    }
    // Preprocessing comes first so that modifiers start from prepared meshes. On failure, flags
    // raised by earlier steps stay raised.
    if (!preprocessMeshes(dirtyMeshes, flags)) return false;
    if (!executeGeoModifiers(dirtyMeshes, flags)) return false;
    connectContextInputs(scene, smartResults);
    // Smart nodes were prepared above; reference nodes are prepared by the render world.
    for (Node node : dependencies) {
        if (!node.hasNodePrep() || node.isTypeOf("reference") || node.isTypeOf("smart")) continue;
        // The first failure stops the loop, leaving the nodes after it unprepared.
        if (!node.nodePrep()) {
            logError("nodePrep() failed for %s node '%s'.", node.type().buf(), node.name().buf());
            return false;
        }
    }
    return true;
}

}  // namespace qm::vessa_sdk
