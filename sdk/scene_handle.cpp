/*
 * Forwards a host's scene calls to the document behind the handle and wraps the interface pointers
 * that come back in handles. Each forwarding method tests m_impl first, so a handle without a
 * document gives a neutral answer (0, false, something empty, or -1 for the id) instead of
 * dereferencing null. The methods generated by the macro near the end do not reach the document:
 * they log a line if there is one and return a fixed result. The static helpers for icons, thread
 * counts and the instance count need no document.
 */
#include "sdk/scene_handle.h"

#include <algorithm>

#include "corelib/log.h"
#include "corelib/os/module.h"
#include "corelib/os/processors.h"
#include "sdk/handle_conversions.h"
#include "sdk/input_handle.h"
#include "sdk/interfaces/i_input.h"
#include "sdk/interfaces/i_lib_info.h"
#include "sdk/interfaces/i_node.h"
#include "sdk/lib_info_handle.h"
#include "sdk/node_handle.h"
#include "sdk/path_handle.h"
#include "sdk/scene.h"
#include "sdk/svg.h"
#include "sdk/svg_icons.h"
#include "sdk/value.h"

namespace qm::vessa_sdk {

namespace {

// An operation the scene document does not offer yet: a real scene says so, since the neutral
// result it gets would otherwise pass for the scene's answer.
void notAvailable(const Scene& scene, const char* method) {
    // An empty handle stays quiet, because there the neutral result is the proper answer. The
    // method text carries the parameter types, as in "Scene::removeNode(String): not available
    // yet.", which tells overloads apart in the log.
    if (scene) logError("Scene::%s: not available yet.", method);
}

}  // namespace

// Asks for a new document, so an empty handle has to be written Scene(nullptr), as clone() does
// below. The document is created before the marker is looked up, and a missing marker only logs a
// warning; construction still completes.
Scene::Scene() : RefersTo(impl_createScene()) {
    // The marker is looked up in the library's own module, as the definition reader does.
    if (!os::qmSym("vessaCoreNodesLinked", nullptr))
        logWarning("Core node implementations are not linked.");
}

// Refers to a given document; null gives an empty handle, whose methods return their neutral
// results.
Scene::Scene(interfaces::IScene* scene) : RefersTo(scene) {}

int64 Scene::instanceCount() {
    return impl_sceneInstanceCount();
}

// Zero asks for all logical processors, a positive number is taken as given even above that count,
// and a negative one leaves that many processors free. With 8 processors, 0 gives 8, 12 gives 12,
// -2 gives 6 and -20 gives 1.
uint64 Scene::computeNumThreads(int64 requested) {
    // Signed, because the sum below may go negative: 8 + -20 must be -12 for the floor of 1 to
    // apply, where unsigned arithmetic would wrap to a huge count.
    const auto processors = static_cast<int64>(os::numLogicalProcessors(-1));
    if (requested == 0) return static_cast<uint64>(processors);
    if (requested > 0) return static_cast<uint64>(requested);
    // Asking for as many fewer as there are processors, or more, still leaves one worker.
    return static_cast<uint64>(std::max<int64>(1, processors + requested));
}

String Scene::findSvg(String name) {
    return impl::findSvg(name);
}

StringVector Scene::svgIconNames() {
    return impl::svgIconNames();
}

// The arguments pass through unchecked, so an unknown name or an odd size is for impl::renderSvg
// to settle.
Svg Scene::renderSvg(String name, int xres, int yres, uint32 bg, bool bgr) {
    return Svg(impl::renderSvg(name, xres, yres, bg, bgr));
}

// ---- Identity, observers and files ----

int64 Scene::id() const {
    // An empty handle answers -1 here, unlike the 0 it gives for counts and the file version.
    return m_impl ? m_impl->id() : -1;
}

uint64 Scene::fileVersion() const {
    return m_impl ? m_impl->fileVersion() : 0;
}

String Scene::fileTime() {
    return m_impl ? m_impl->fileTime() : String();
}

StringVector Scene::fileComments() {
    return m_impl ? m_impl->fileComments() : StringVector();
}

// False also stands for an empty handle, and then the observer is registered nowhere, so a caller
// that depends on notifications has to look at the result. This handle keeps no list of observers
// itself.
bool Scene::subscribe(SceneObserver* observer) {
    return m_impl && m_impl->subscribe(observer);
}

bool Scene::unsubscribe(SceneObserver* observer) {
    return m_impl && m_impl->unsubscribe(observer);
}

bool Scene::unsubscribeAll() {
    return m_impl && m_impl->unsubscribeAll();
}

// ---- Definitions ----

Node Scene::defineNode(String type) {
    // An empty node can mean that the handle has no scene or that the document returned null; test
    // the node before using it.
    return m_impl ? Node(m_impl->defineNode(type)) : Node();
}

// Only this lookup by type name reaches the document; the overload taking a number is generated
// below.
Node Scene::findDef(String type) {
    return m_impl ? Node(m_impl->findDef(type)) : Node();
}

// ---- Nodes ----

uint64 Scene::nodeCount() const {
    return m_impl ? m_impl->nodeCount() : 0;
}

Node Scene::createNode(String type, String name, String displayName) {
    return m_impl ? Node(m_impl->createNode(type, name, displayName)) : Node();
}

// Only the scene is tested here. The node's interface pointer goes to the document as it is, even
// when the node handle is empty.
Node Scene::convertNode(Node node, String type) {
    return m_impl ? Node(m_impl->convertNode(node.impl(), type)) : Node();
}

Node Scene::cloneNode(Node node, bool first, bool second) {
    return m_impl ? Node(m_impl->cloneNode(node.impl(), first, second)) : Node();
}

// Collects the ids in the given order, duplicates included, and hands them to the StringVector
// overload. That one is generated below, so on a real scene this logs its line, returns an empty
// list and leaves the nodes in place.
StringVector Scene::removeNodes(NodeVector nodes) {
    StringVector names;
    for (uint64 i = 0; i < nodes.size(); ++i) names.push_back(nodes[i].id());
    return removeNodes(names);
}

Node Scene::findNode(String name) {
    return m_impl ? Node(m_impl->findNode(name)) : Node();
}

NodeVector Scene::findNodes(StringVector names, bool first, bool second) {
    return m_impl ? impl::toNodeVector(m_impl->findNodes(names, first, second)) : NodeVector();
}

StringVector Scene::nodeTypes() {
    return m_impl ? m_impl->nodeTypes() : StringVector();
}

StringVector Scene::nodeNames(String type) {
    return m_impl ? m_impl->nodeNames(type) : StringVector();
}

StringVector Scene::nodeNames(StringVector types) {
    return m_impl ? m_impl->nodeNames(types) : StringVector();
}

NodeVector Scene::nodes(String type, bool flag) {
    return m_impl ? impl::toNodeVector(m_impl->nodes(type, flag)) : NodeVector();
}

NodeVector Scene::nodes(StringVector types, bool flag) {
    return m_impl ? impl::toNodeVector(m_impl->nodes(types, flag)) : NodeVector();
}

NodeVector Scene::nodes(LibInfo library) {
    return m_impl ? impl::toNodeVector(m_impl->nodes(library.impl())) : NodeVector();
}

Input Scene::parseInputPath(String path) {
    return m_impl ? Input(m_impl->parseInputPath(path)) : Input();
}

// ---- Paths through the world node ----

Path Scene::cameraPath() {
    // Finds the node first and its path second, so that without a camera firstPathTo is not called
    // and adds no second log line. As camera() gives an empty node, the result is an empty path.
    const Node node = camera();
    return node ? firstPathTo(node, false) : Path();
}

Path Scene::sunPath() {
    // Takes the same two steps as cameraPath, but passes true as the flag; sun() gives an empty
    // node too.
    const Node node = sun();
    return node ? firstPathTo(node, true) : Path();
}

// ---- Undo and redo ----

bool Scene::undoEnabled() const {
    // The state can be read but not changed through this handle, since enableUndo and disableUndo
    // are among the generated methods.
    return m_impl && m_impl->undoEnabled();
}

void Scene::pushUndoGroup() {
    // Callers pair this with popUndoGroup. On an empty handle both do nothing, and inUndoGroup
    // stays false between them.
    if (m_impl) m_impl->pushUndoGroup();
}

// The redo text comes first. Both parameters are strings, so swapped arguments would compile
// unnoticed.
void Scene::popUndoGroup(String redoText, String undoText) {
    if (m_impl) m_impl->popUndoGroup(redoText, undoText);
}

bool Scene::inUndoGroup() const {
    return m_impl && m_impl->inUndoGroup();
}

// ---- Events ----

void Scene::enableEvents() {
    // Has no effect on an empty handle, where eventsEnabled goes on answering false.
    if (m_impl) m_impl->enableEvents();
}

void Scene::disableEvents() {
    if (m_impl) m_impl->disableEvents();
}

bool Scene::eventsEnabled() const {
    return m_impl && m_impl->eventsEnabled();
}

void Scene::pushEventGroup() {
    if (m_impl) m_impl->pushEventGroup();
}

void Scene::popEventGroup() {
    if (m_impl) m_impl->popEventGroup();
}

bool Scene::inEventGroup() const {
    return m_impl && m_impl->inEventGroup();
}

// ---- Operations the scene document does not offer yet ----

// Each gives its orphan result, after saying so on a real scene.
#define VESSA_SDK_SCENE_NOT_AVAILABLE(Result, signature, orphan) \
    Result Scene::signature {                                    \
        notAvailable(*this, #signature);                         \
        return orphan;                                           \
    }
// An operation that becomes available must lose its entry here when its method is written above,
// or it would be defined twice. The parameters have no names, so no argument can influence a
// result. Commas inside parentheses, as in Vec3d(1.0, 1.0, 1.0), stay within one macro argument; a
// bare one would split it. The last argument is evaluated on each call, after the log line, so
// numThreads asks for the processor count anew. The void entries pass void() because the generated
// body returns an expression.
VESSA_SDK_SCENE_NOT_AVAILABLE(uint64, hash(StringVector) const, 0)
VESSA_SDK_SCENE_NOT_AVAILABLE(bool, isDirty() const, false)
VESSA_SDK_SCENE_NOT_AVAILABLE(Scene, clone(), Scene(nullptr))
VESSA_SDK_SCENE_NOT_AVAILABLE(bool, parse(String), false)
VESSA_SDK_SCENE_NOT_AVAILABLE(String, serialize(bool, SceneProgress*), String())
VESSA_SDK_SCENE_NOT_AVAILABLE(StringVector, supportedFileTypes(), StringVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(bool, canRead(String) const, false)
VESSA_SDK_SCENE_NOT_AVAILABLE(Node, read(String, bool, SceneProgress*), Node())
VESSA_SDK_SCENE_NOT_AVAILABLE(Node, import(String, SceneProgress*, bool), Node())
VESSA_SDK_SCENE_NOT_AVAILABLE(bool, write(String, SceneProgress*), false)
VESSA_SDK_SCENE_NOT_AVAILABLE(String, location(bool), String())
VESSA_SDK_SCENE_NOT_AVAILABLE(String, setLocation(String), String())
VESSA_SDK_SCENE_NOT_AVAILABLE(String, applyMacros(String), String())
VESSA_SDK_SCENE_NOT_AVAILABLE(StringVector, libIDs(), StringVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(StringVector, libPaths(), StringVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(LibInfo, libInfo(String), LibInfo())
VESSA_SDK_SCENE_NOT_AVAILABLE(uint64, defCount() const, 0)
VESSA_SDK_SCENE_NOT_AVAILABLE(StringVector, defCategories(), StringVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(NodeVector, defs(String), NodeVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(NodeVector, defs(LibInfo), NodeVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(uint64, clearDefs(), 0)
VESSA_SDK_SCENE_NOT_AVAILABLE(bool, parseDefs(String), false)
VESSA_SDK_SCENE_NOT_AVAILABLE(bool, loadDefs(String), false)
VESSA_SDK_SCENE_NOT_AVAILABLE(Node, findDef(uint64), Node())
VESSA_SDK_SCENE_NOT_AVAILABLE(Node, cloneNode(String, bool, bool), Node())
VESSA_SDK_SCENE_NOT_AVAILABLE(NodeVector, cloneNodes(StringVector, bool, bool), NodeVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(uint64, clearNodes(bool, StringVector), 0)
VESSA_SDK_SCENE_NOT_AVAILABLE(bool, canRemoveNode(Node) const, false)
VESSA_SDK_SCENE_NOT_AVAILABLE(bool, removeNode(Node), false)
VESSA_SDK_SCENE_NOT_AVAILABLE(bool, removeNode(String), false)
VESSA_SDK_SCENE_NOT_AVAILABLE(StringVector, removeNodes(String), StringVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(StringVector, removeNodes(StringVector), StringVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(Node, restoreNode(String), Node())
VESSA_SDK_SCENE_NOT_AVAILABLE(NodeVector, unreferencedNodes(StringVector), NodeVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(NodeVector, stateDependencies(StringVector, bool), NodeVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(PathVector, paths(String, bool), PathVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(PathVector, paths(StringVector, bool), PathVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(PathVector, pathsTo(Node, bool), PathVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(PathVector, pathsTo(String, bool), PathVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(Path, firstPathTo(Node, bool), Path())
VESSA_SDK_SCENE_NOT_AVAILABLE(Path, firstPathTo(String, bool), Path())
VESSA_SDK_SCENE_NOT_AVAILABLE(Node, global(bool), Node())
VESSA_SDK_SCENE_NOT_AVAILABLE(Node, state(bool), Node())
VESSA_SDK_SCENE_NOT_AVAILABLE(Node, world(bool), Node())
VESSA_SDK_SCENE_NOT_AVAILABLE(Node, settings(bool), Node())
VESSA_SDK_SCENE_NOT_AVAILABLE(Node, camera(), Node())
VESSA_SDK_SCENE_NOT_AVAILABLE(Node, environment(), Node())
VESSA_SDK_SCENE_NOT_AVAILABLE(Node, sun(), Node())
VESSA_SDK_SCENE_NOT_AVAILABLE(Node, solarContext(), Node())
VESSA_SDK_SCENE_NOT_AVAILABLE(Node, groundPlane(), Node())
VESSA_SDK_SCENE_NOT_AVAILABLE(Node, defaultMaterial(), Node())
VESSA_SDK_SCENE_NOT_AVAILABLE(Node, overrideMaterial(), Node())
VESSA_SDK_SCENE_NOT_AVAILABLE(Node, beautyPass(), Node())
VESSA_SDK_SCENE_NOT_AVAILABLE(NodeVector, beautyPasses(), NodeVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(NodeVector, extraPasses(), NodeVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(NodeVector, allPasses(), NodeVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(math::Mat4d, axisSystem(), typedDefault<math::Mat4d>())
VESSA_SDK_SCENE_NOT_AVAILABLE(math::Vec3d, scale(), math::Vec3d(1.0, 1.0, 1.0))
VESSA_SDK_SCENE_NOT_AVAILABLE(String, ocioConfig(), "OCIO")
VESSA_SDK_SCENE_NOT_AVAILABLE(String, applyOcioConfig(), "Cannot apply OCIO config.")
VESSA_SDK_SCENE_NOT_AVAILABLE(String, colorSpace(), "sRGB")
VESSA_SDK_SCENE_NOT_AVAILABLE(String, outputName(bool), String())
VESSA_SDK_SCENE_NOT_AVAILABLE(String, outputDir(bool), String())
VESSA_SDK_SCENE_NOT_AVAILABLE(String, outputPath(Node), String())
VESSA_SDK_SCENE_NOT_AVAILABLE(String, resolveInputPath(Node, bool), String())
VESSA_SDK_SCENE_NOT_AVAILABLE(bool, resolveInputPaths(bool), false)
VESSA_SDK_SCENE_NOT_AVAILABLE(String, vsiPath(Node), String())
VESSA_SDK_SCENE_NOT_AVAILABLE(String, vsiTempPath(Node), String())
VESSA_SDK_SCENE_NOT_AVAILABLE(bool, canResumeVsi(Node) const, false)
VESSA_SDK_SCENE_NOT_AVAILABLE(uint64, numThreads(bool) const, os::numLogicalProcessors(-1))
VESSA_SDK_SCENE_NOT_AVAILABLE(String, htmlHelp(String), String())
VESSA_SDK_SCENE_NOT_AVAILABLE(String, writeHtmlHelp(String&, String), String())
VESSA_SDK_SCENE_NOT_AVAILABLE(bool, showHtmlHelp(String&, String), false)
VESSA_SDK_SCENE_NOT_AVAILABLE(void, enableUndo(), void())
VESSA_SDK_SCENE_NOT_AVAILABLE(void, disableUndo(), void())
VESSA_SDK_SCENE_NOT_AVAILABLE(int64, undoLimit() const, -1)
VESSA_SDK_SCENE_NOT_AVAILABLE(void, setUndoLimit(int64), void())
VESSA_SDK_SCENE_NOT_AVAILABLE(void, clearUndo(), void())
VESSA_SDK_SCENE_NOT_AVAILABLE(bool, canUndo() const, false)
VESSA_SDK_SCENE_NOT_AVAILABLE(bool, canRedo() const, false)
VESSA_SDK_SCENE_NOT_AVAILABLE(bool, undo(uint64), false)
VESSA_SDK_SCENE_NOT_AVAILABLE(bool, redo(uint64), false)
VESSA_SDK_SCENE_NOT_AVAILABLE(StringVector, undoList(), StringVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(StringVector, redoList(), StringVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(StringVector, allResources(bool), StringVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(StringVector, referencedResources(bool), StringVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(StringVector, missingResources(bool), StringVector())
VESSA_SDK_SCENE_NOT_AVAILABLE(bool, gatherResources(bool), false)
#undef VESSA_SDK_SCENE_NOT_AVAILABLE

}  // namespace qm::vessa_sdk
