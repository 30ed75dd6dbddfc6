#include "sdk/api/scene_handle.h"

#include <algorithm>

#include "corelib/log.h"
#include "corelib/os/module.h"
#include "corelib/os/processors.h"
#include "sdk/model/handle_conversions.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/interfaces/i_input.h"
#include "sdk/api/interfaces/i_lib_info.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/api/lib_info_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/path_handle.h"
#include "sdk/scene/scene.h"
#include "sdk/svg/svg.h"
#include "sdk/svg/svg_icons.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk {

Scene::Scene() : RefersTo(impl_createScene()) {
    // The marker is looked up in the library's own module, as the definition reader does.
    if (!os::qmSym("vessaCoreNodesLinked", nullptr))
        logWarning("Core node implementations are not linked.");
}

Scene::Scene(interfaces::IScene* scene) : RefersTo(scene) {}

int64 Scene::instanceCount() {
    return impl_sceneInstanceCount();
}

uint64 Scene::computeNumThreads(int64 requested) {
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

Svg Scene::renderSvg(String name, int xres, int yres, uint32 bg, bool bgr) {
    return Svg(impl::renderSvg(name, xres, yres, bg, bgr));
}

// ---- Identity, observers and files ----

int64 Scene::id() const {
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

bool Scene::subscribe(SceneObserver* observer) {
    return m_impl && m_impl->subscribe(observer);
}

bool Scene::unsubscribe(SceneObserver* observer) {
    return m_impl && m_impl->unsubscribe(observer);
}

bool Scene::unsubscribeAll() {
    return m_impl && m_impl->unsubscribeAll();
}

// ---- Node libraries and definitions ----

StringVector Scene::libIDs() {
    return m_impl ? m_impl->libIDs() : StringVector();
}

StringVector Scene::libPaths() {
    return m_impl ? m_impl->libPaths() : StringVector();
}

LibInfo Scene::libInfo(String idOrPath) {
    return m_impl ? LibInfo(m_impl->libInfo(idOrPath)) : LibInfo();
}

uint64 Scene::defCount() const {
    return m_impl ? m_impl->defCount() : 0;
}

StringVector Scene::defCategories() {
    return m_impl ? m_impl->defCategories() : StringVector();
}

NodeVector Scene::defs(String category) {
    return m_impl ? impl::toNodeVector(m_impl->defs(category)) : NodeVector();
}

NodeVector Scene::defs(LibInfo library) {
    return m_impl ? impl::toNodeVector(m_impl->defs(library.impl())) : NodeVector();
}

uint64 Scene::clearDefs() {
    return m_impl ? m_impl->clearDefs() : 0;
}

bool Scene::parseDefs(String text) {
    return m_impl && m_impl->parseDefs(text);
}

bool Scene::loadDefs(String path) {
    return m_impl && m_impl->loadDefs(path);
}

Node Scene::defineNode(String type) {
    return m_impl ? Node(m_impl->defineNode(type)) : Node();
}

Node Scene::findDef(String type) {
    return m_impl ? Node(m_impl->findDef(type)) : Node();
}

Node Scene::findDef(uint64 index) {
    return m_impl ? Node(m_impl->findDef(index)) : Node();
}

// ---- Nodes ----

uint64 Scene::nodeCount() const {
    return m_impl ? m_impl->nodeCount() : 0;
}

Node Scene::createNode(String type, String name, String displayName) {
    return m_impl ? Node(m_impl->createNode(type, name, displayName)) : Node();
}

Node Scene::convertNode(Node node, String type) {
    return m_impl ? Node(m_impl->convertNode(node.impl(), type)) : Node();
}

Node Scene::cloneNode(Node node, bool withDependencies, bool numberDisplayNames) {
    return m_impl ? Node(m_impl->cloneNode(node.impl(), withDependencies, numberDisplayNames))
                  : Node();
}

Node Scene::cloneNode(String name, bool withDependencies, bool numberDisplayNames) {
    return m_impl ? Node(m_impl->cloneNode(name, withDependencies, numberDisplayNames)) : Node();
}

NodeVector Scene::cloneNodes(StringVector names, bool withDependencies, bool numberDisplayNames) {
    return m_impl ? impl::toNodeVector(
                        m_impl->cloneNodes(names, withDependencies, numberDisplayNames))
                  : NodeVector();
}

uint64 Scene::clearNodes(bool unreferencedOnly, StringVector types) {
    return m_impl ? m_impl->clearNodes(unreferencedOnly, types) : 0;
}

bool Scene::canRemoveNode(Node node) const {
    return m_impl && m_impl->canRemoveNode(node.impl());
}

bool Scene::removeNode(Node node) {
    return m_impl && m_impl->removeNode(node.impl());
}

bool Scene::removeNode(String name) {
    return m_impl && m_impl->removeNode(name);
}

StringVector Scene::removeNodes(String type) {
    return m_impl ? m_impl->removeNodes(type) : StringVector();
}

StringVector Scene::removeNodes(StringVector names) {
    return m_impl ? m_impl->removeNodes(names) : StringVector();
}

Node Scene::restoreNode(String name) {
    return m_impl ? Node(m_impl->restoreNode(name)) : Node();
}

StringVector Scene::removeNodes(NodeVector nodes) {
    StringVector names;
    for (uint64 i = 0; i < nodes.size(); ++i) names.push_back(nodes[i].id());
    return removeNodes(names);
}

Node Scene::findNode(String name) {
    return m_impl ? Node(m_impl->findNode(name)) : Node();
}

NodeVector Scene::findNodes(StringVector names, bool ordered, bool withDependencies) {
    return m_impl ? impl::toNodeVector(m_impl->findNodes(names, ordered, withDependencies))
                  : NodeVector();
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

NodeVector Scene::nodes(String type, bool ordered) {
    return m_impl ? impl::toNodeVector(m_impl->nodes(type, ordered)) : NodeVector();
}

NodeVector Scene::nodes(StringVector types, bool ordered) {
    return m_impl ? impl::toNodeVector(m_impl->nodes(types, ordered)) : NodeVector();
}

NodeVector Scene::nodes(LibInfo library) {
    return m_impl ? impl::toNodeVector(m_impl->nodes(library.impl())) : NodeVector();
}

Input Scene::parseInputPath(String path) {
    return m_impl ? Input(m_impl->parseInputPath(path)) : Input();
}

NodeVector Scene::unreferencedNodes(StringVector types) {
    return m_impl ? impl::toNodeVector(m_impl->unreferencedNodes(types)) : NodeVector();
}

NodeVector Scene::stateDependencies(StringVector types, bool ordered) {
    return m_impl ? impl::toNodeVector(m_impl->stateDependencies(types, ordered)) : NodeVector();
}

// ---- Paths through the world node ----

PathVector Scene::paths(String type, bool visibleOnly) {
    return m_impl ? impl::toPathVector(m_impl->paths(type, visibleOnly)) : PathVector();
}

PathVector Scene::paths(StringVector types, bool visibleOnly) {
    return m_impl ? impl::toPathVector(m_impl->paths(types, visibleOnly)) : PathVector();
}

PathVector Scene::pathsTo(Node node, bool visibleOnly) {
    return m_impl ? impl::toPathVector(m_impl->pathsTo(node.impl(), visibleOnly)) : PathVector();
}

PathVector Scene::pathsTo(String name, bool visibleOnly) {
    return m_impl ? impl::toPathVector(m_impl->pathsTo(name, visibleOnly)) : PathVector();
}

Path Scene::firstPathTo(Node node, bool visibleOnly) {
    return m_impl ? impl::adopt<Path>(m_impl->firstPathTo(node.impl(), visibleOnly)) : Path();
}

Path Scene::firstPathTo(String name, bool visibleOnly) {
    return m_impl ? impl::adopt<Path>(m_impl->firstPathTo(name, visibleOnly)) : Path();
}

Path Scene::cameraPath() {
    const Node node = camera();
    return node ? firstPathTo(node, false) : Path();
}

Path Scene::sunPath() {
    const Node node = sun();
    return node ? firstPathTo(node, true) : Path();
}

// ---- Special nodes, passes and scene frame ----

Node Scene::global(bool create) {
    return m_impl ? Node(m_impl->global(create)) : Node();
}

Node Scene::state(bool create) {
    return m_impl ? Node(m_impl->state(create)) : Node();
}

Node Scene::world(bool create) {
    return m_impl ? Node(m_impl->world(create)) : Node();
}

Node Scene::settings(bool create) {
    return m_impl ? Node(m_impl->settings(create)) : Node();
}

Node Scene::camera() {
    return m_impl ? Node(m_impl->camera()) : Node();
}

Node Scene::environment() {
    return m_impl ? Node(m_impl->environment()) : Node();
}

Node Scene::sun() {
    return m_impl ? Node(m_impl->sun()) : Node();
}

Node Scene::solarContext() {
    return m_impl ? Node(m_impl->solarContext()) : Node();
}

Node Scene::groundPlane() {
    return m_impl ? Node(m_impl->groundPlane()) : Node();
}

Node Scene::defaultMaterial() {
    return m_impl ? Node(m_impl->defaultMaterial()) : Node();
}

Node Scene::overrideMaterial() {
    return m_impl ? Node(m_impl->overrideMaterial()) : Node();
}

Node Scene::beautyPass() {
    return m_impl ? Node(m_impl->beautyPass()) : Node();
}

NodeVector Scene::beautyPasses() {
    return m_impl ? impl::toNodeVector(m_impl->beautyPasses()) : NodeVector();
}

NodeVector Scene::extraPasses() {
    return m_impl ? impl::toNodeVector(m_impl->extraPasses()) : NodeVector();
}

NodeVector Scene::allPasses() {
    return m_impl ? impl::toNodeVector(m_impl->allPasses()) : NodeVector();
}

math::Mat4d Scene::axisSystem() {
    return m_impl ? m_impl->axisSystem() : typedDefault<math::Mat4d>();
}

math::Vec3d Scene::scale() {
    return m_impl ? m_impl->scale() : math::Vec3d(1.0, 1.0, 1.0);
}

String Scene::location(bool applyMacros) {
    return m_impl ? m_impl->location(applyMacros) : String();
}

String Scene::setLocation(String location) {
    return m_impl ? m_impl->setLocation(location) : String();
}

uint64 Scene::numThreads(bool interactive) const {
    return m_impl ? m_impl->numThreads(interactive) : os::numLogicalProcessors(-1);
}

// ---- Help ----

String Scene::htmlHelp(String language) {
    return m_impl ? m_impl->htmlHelp(language) : String();
}

String Scene::writeHtmlHelp(String& error, String language) {
    return m_impl ? m_impl->writeHtmlHelp(error, language) : String();
}

bool Scene::showHtmlHelp(String& error, String language) {
    return m_impl && m_impl->showHtmlHelp(error, language);
}

// ---- Undo and redo ----

void Scene::enableUndo() {
    if (m_impl) m_impl->enableUndo();
}

void Scene::disableUndo() {
    if (m_impl) m_impl->disableUndo();
}

bool Scene::undoEnabled() const {
    return m_impl && m_impl->undoEnabled();
}

int64 Scene::undoLimit() const {
    return m_impl ? m_impl->undoLimit() : -1;
}

void Scene::setUndoLimit(int64 limit) {
    if (m_impl) m_impl->setUndoLimit(limit);
}

void Scene::clearUndo() {
    if (m_impl) m_impl->clearUndo();
}

bool Scene::canUndo() const {
    return m_impl && m_impl->canUndo();
}

bool Scene::canRedo() const {
    return m_impl && m_impl->canRedo();
}

bool Scene::undo(uint64 steps) {
    return m_impl && m_impl->undo(steps);
}

bool Scene::redo(uint64 steps) {
    return m_impl && m_impl->redo(steps);
}

StringVector Scene::undoList() {
    return m_impl ? m_impl->undoList() : StringVector();
}

StringVector Scene::redoList() {
    return m_impl ? m_impl->redoList() : StringVector();
}

void Scene::pushUndoGroup() {
    if (m_impl) m_impl->pushUndoGroup();
}

void Scene::popUndoGroup(String redoText, String undoText) {
    if (m_impl) m_impl->popUndoGroup(redoText, undoText);
}

bool Scene::inUndoGroup() const {
    return m_impl && m_impl->inUndoGroup();
}

// ---- Events ----

void Scene::enableEvents() {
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

// ---- Hash, copies, macros and colour management ----

uint64 Scene::hash(StringVector ignore) const {
    return m_impl ? m_impl->hash(ignore) : 0;
}

bool Scene::isDirty() const {
    return m_impl && m_impl->isDirty();
}

Scene Scene::clone() {
    return Scene(m_impl ? m_impl->clone() : nullptr);
}

String Scene::applyMacros(String text) {
    return m_impl ? m_impl->applyMacros(text) : String();
}

String Scene::ocioConfig() {
    return m_impl ? m_impl->ocioConfig() : String("OCIO");
}

String Scene::applyOcioConfig() {
    return m_impl ? m_impl->applyOcioConfig() : String("Cannot apply OCIO config.");
}

String Scene::colorSpace() {
    return m_impl ? m_impl->colorSpace() : String("sRGB");
}

// ---- Output, input and sample-image paths ----

String Scene::outputName(bool applyMacros) {
    return m_impl ? m_impl->outputName(applyMacros) : String();
}

String Scene::outputDir(bool resolve) {
    return m_impl ? m_impl->outputDir(resolve) : String();
}

String Scene::outputPath(Node pass) {
    return m_impl ? m_impl->outputPath(pass.impl()) : String();
}

String Scene::resolveInputPath(Node node, bool rewrite) {
    return m_impl ? m_impl->resolveInputPath(node.impl(), rewrite) : String();
}

bool Scene::resolveInputPaths(bool rewrite) {
    return m_impl && m_impl->resolveInputPaths(rewrite);
}

String Scene::vsiPath(Node pass) {
    return m_impl ? m_impl->vsiPath(pass.impl()) : String();
}

String Scene::vsiTempPath(Node pass) {
    return m_impl ? m_impl->vsiTempPath(pass.impl()) : String();
}

bool Scene::canResumeVsi(Node pass) const {
    return m_impl && m_impl->canResumeVsi(pass.impl());
}

// ---- Resources ----

StringVector Scene::allResources(bool includeMissing) {
    return m_impl ? m_impl->allResources(includeMissing) : StringVector();
}

StringVector Scene::referencedResources(bool includeMissing) {
    return m_impl ? m_impl->referencedResources(includeMissing) : StringVector();
}

StringVector Scene::missingResources(bool referencedOnly) {
    return m_impl ? m_impl->missingResources(referencedOnly) : StringVector();
}

bool Scene::gatherResources(bool referencedOnly) {
    return m_impl && m_impl->gatherResources(referencedOnly);
}

// ---- Scene files ----

bool Scene::parse(String text) {
    return m_impl && m_impl->parse(text);
}

String Scene::serialize(bool writeDefaults, SceneProgress* progress) {
    return m_impl ? m_impl->serialize(writeDefaults, progress) : String();
}

StringVector Scene::supportedFileTypes() {
    return m_impl ? m_impl->supportedFileTypes() : StringVector();
}

bool Scene::canRead(String path) const {
    return m_impl && m_impl->canRead(path);
}

Node Scene::read(String path, bool merge, SceneProgress* progress) {
    return m_impl ? Node(m_impl->read(path, merge, progress)) : Node();
}

Node Scene::import(String fileOrText, SceneProgress* progress, bool numberDisplayNames) {
    return m_impl ? Node(m_impl->import(fileOrText, progress, numberDisplayNames)) : Node();
}

bool Scene::write(String path, SceneProgress* progress) {
    return m_impl && m_impl->write(path, progress);
}

}  // namespace qm::vessa_sdk
