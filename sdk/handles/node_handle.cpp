/*
 * Forwards node calls to the implementation behind the handle, m_impl, and gives each call a quiet
 * fallback for an orphan, whose m_impl is null: false, 0, an empty text or list, or another
 * orphan. Arguments that are handles are unwrapped with impl() before they go on, and objects that
 * come back are wrapped in handles again. How a result is wrapped depends on who owns its
 * reference: single objects mostly go through the handle's constructor, while lists and first
 * paths arrive with a reference that has to be released. The outputs are listed here, one by one,
 * on top of outputCount and output.
 */
#include "sdk/api/node_handle.h"

#include "corelib/icons.h"
#include "sdk/model/handle_conversions.h"
#include "sdk/api/interfaces/i_layout.h"
#include "sdk/api/interfaces/i_lib_info.h"
#include "sdk/api/interfaces/i_scene.h"
#include "sdk/model/node.h"

namespace qm::vessa_sdk {

// ---- Identity, type and state ----

// The texts without arguments, each read by the operation of its name.
#define VESSA_SDK_NODE_TEXTS(X) \
    X(id)                       \
    X(name)                     \
    X(displayName)              \
    X(type)                     \
    X(typeDesc)                 \
    X(asPath)                   \
    X(libPath)                  \
    X(libID)                    \
    X(checkMesh)

// The list's name is used on both sides of the call, so X(type) becomes Node::type() calling
// m_impl->type(). Only operations without arguments that return a text fit this pattern; the
// others are written out below.
#define VESSA_SDK_NODE_TEXT(operation)                  \
    String Node::operation() const {                    \
        return m_impl ? m_impl->operation() : String(); \
    }
VESSA_SDK_NODE_TEXTS(VESSA_SDK_NODE_TEXT)
#undef VESSA_SDK_NODE_TEXT
#undef VESSA_SDK_NODE_TEXTS

// The flags without arguments, each read by the operation of its name.
#define VESSA_SDK_NODE_FLAGS(X) \
    X(isAbstract)               \
    X(isInternal)               \
    X(isPath)                   \
    X(hasNodeInit)              \
    X(hasNodePrep)              \
    X(hasNodeEval)              \
    X(hasNodeModify)            \
    X(hasNodeChanged)           \
    X(hasNodeFree)

#define VESSA_SDK_NODE_FLAG(operation)        \
    bool Node::operation() const {            \
        return m_impl && m_impl->operation(); \
    }
VESSA_SDK_NODE_FLAGS(VESSA_SDK_NODE_FLAG)
#undef VESSA_SDK_NODE_FLAG
#undef VESSA_SDK_NODE_FLAGS

bool Node::setDisplayName(String text) {
    return m_impl && m_impl->setDisplayName(text);
}

String Node::label(String lang) const {
    return m_impl ? m_impl->label(lang) : String();
}

String Node::help(String lang) const {
    return m_impl ? m_impl->help(lang) : String();
}

StringVector Node::bases() const {
    return m_impl ? m_impl->bases() : StringVector();
}

bool Node::isTypeOf(String type) const {
    return m_impl && m_impl->isTypeOf(type);
}

bool Node::isTypeOf(StringVector types) const {
    return m_impl && m_impl->isTypeOf(types);
}

uint64 Node::hash(StringVector ignore) const {
    // The fallback 0 is an ordinary value of the return type, so compare hashes only after ruling
    // out an orphan.
    return m_impl ? m_impl->hash(ignore) : 0;
}

bool Node::dirty(bool deep) const {
    return m_impl && m_impl->dirty(deep);
}

void Node::setDirty(bool dirty) {
    // With no result to carry a refusal, the call on an orphan simply does nothing.
    if (m_impl) m_impl->setDirty(dirty);
}

Scene Node::scene(bool referenced) const {
    // The choice is made inside the constructor call: an orphan node yields a Scene built from
    // null, which is itself an orphan.
    return Scene(m_impl ? m_impl->scene(referenced) : nullptr);
}

Node Node::clone(bool withDependencies) const {
    return m_impl ? Node(m_impl->clone(withDependencies)) : Node();
}

Node Node::convertTo(String type) const {
    return m_impl ? Node(m_impl->convertTo(type)) : Node();
}

int64 Node::instanceCount() {
    // Static, so it needs no node and works without any implementation at hand; the count comes
    // from a free function and not from m_impl.
    return impl_nodeInstanceCount();
}

// ---- Observers ----

bool Node::subscribe(NodeObserver* observer) {
    // The observer is passed on as a bare pointer, and the handle itself takes no ownership of it.
    return m_impl && m_impl->subscribe(observer);
}

bool Node::unsubscribe(NodeObserver* observer) {
    return m_impl && m_impl->unsubscribe(observer);
}

bool Node::unsubscribeAll() {
    return m_impl && m_impl->unsubscribeAll();
}

// ---- Inputs beyond the container's ----

Input Node::findInput(String path) const {
    return m_impl ? Input(m_impl->findInput(path)) : Input();
}

Input Node::parseInputPath(String path) const {
    return m_impl ? Input(m_impl->parseInputPath(path)) : Input();
}

Input Node::meta() const {
    return m_impl ? Input(m_impl->meta()) : Input();
}

// ---- Outputs ----

Output Node::createOutput(String name, AttrType type) {
    return m_impl ? Output(m_impl->createOutput(name, type)) : Output();
}

bool Node::hasOutput(String name, AttrType type) const {
    return m_impl && m_impl->hasOutput(name, type);
}

bool Node::hasOutput(uint64 index, AttrType type) const {
    return m_impl && m_impl->hasOutput(index, type);
}

uint64 Node::outputCount() const {
    return m_impl ? m_impl->outputCount() : 0;
}

Output Node::output(String name) const {
    return m_impl ? Output(m_impl->output(name)) : Output();
}

Output Node::output(uint64 index) const {
    return m_impl ? Output(m_impl->output(index)) : Output();
}

OutputVector Node::outputs() const {
    OutputVector result;
    // The count is asked again on each pass because the list may shrink while it is read. With
    // three outputs that drop to one after the first read, the loop takes index 0, then finds 1 <
    // 1 false and stops. A count saved before the loop would go on to indices 1 and 2, which no
    // longer exist.
    for (uint64 i = 0; i < outputCount(); ++i) result.push_back(output(i));
    return result;
}

Output Node::findOutput(String path) const {
    return m_impl ? Output(m_impl->findOutput(path)) : Output();
}

bool Node::removeOutput(String name) {
    return m_impl && m_impl->removeOutput(name);
}

bool Node::removeOutput(uint64 index) {
    return m_impl && m_impl->removeOutput(index);
}

bool Node::removeLastOutput() {
    return m_impl && m_impl->removeLastOutput();
}

bool Node::clearOutputs() {
    return m_impl && m_impl->clearOutputs();
}

// ---- Path nodes, the transform hierarchy and dependencies ----

bool Node::setPath(String path) {
    return m_impl && m_impl->setPath(path);
}

bool Node::setPath(String dir, String file, String ext) {
    return m_impl && m_impl->setPath(dir, file, ext);
}

NodeVector Node::children(int64 depth) const {
    // The implementation returns a new iterator that already carries a reference for the caller.
    // The conversion copies its entries into handles and releases that reference; wrapping or
    // reading the iterator by hand without the release would leak it.
    return m_impl ? impl::toNodeVector(m_impl->children(depth)) : NodeVector();
}

int64 Node::indexIn(Node parent) const {
    // The orphan's answer is -1, since 0 would be a valid index. Other negative results of the
    // implementation pass through unchanged.
    return m_impl ? m_impl->indexIn(parent.impl()) : -1;
}

bool Node::parentTo(Node parent) {
    return m_impl && m_impl->parentTo(parent.impl());
}

bool Node::unparentFrom(Node parent) {
    return m_impl && m_impl->unparentFrom(parent.impl());
}

PathVector Node::paths(String type, bool visibleOnly) const {
    // Path lists follow the same ownership rule as node lists: toPathVector uses up the iterator
    // it is given, so the pointer must not be used afterwards.
    return m_impl ? impl::toPathVector(m_impl->paths(type, visibleOnly)) : PathVector();
}

PathVector Node::paths(StringVector types, bool visibleOnly) const {
    return m_impl ? impl::toPathVector(m_impl->paths(types, visibleOnly)) : PathVector();
}

PathVector Node::pathsTo(Node target, bool visibleOnly) const {
    // An orphan target is not filtered out here; its impl() goes to the implementation like any
    // other.
    return m_impl ? impl::toPathVector(m_impl->pathsTo(target.impl(), visibleOnly)) : PathVector();
}

PathVector Node::pathsTo(String targetName, bool visibleOnly) const {
    return m_impl ? impl::toPathVector(m_impl->pathsTo(targetName, visibleOnly)) : PathVector();
}

Path Node::firstPathTo(Node target, bool visibleOnly) const {
    // The path comes back with a reference already counted for the caller, and adopt takes that
    // one over. The plain Path constructor adds a reference of its own, so using it here would
    // leave one too many and the path would never be freed.
    return m_impl ? impl::adopt<Path>(m_impl->firstPathTo(target.impl(), visibleOnly)) : Path();
}

Path Node::firstPathTo(String targetName, bool visibleOnly) const {
    return m_impl ? impl::adopt<Path>(m_impl->firstPathTo(targetName, visibleOnly)) : Path();
}

NodeVector Node::dependencies(bool ordered, bool withDependents) const {
    return m_impl ? impl::toNodeVector(m_impl->dependencies(ordered, withDependents))
                  : NodeVector();
}

// ---- Node library, entry points and the data record ----

LibInfo Node::libInfo() const {
    return m_impl ? LibInfo(m_impl->libInfo()) : LibInfo();
}

bool Node::nodePrep() {
    return m_impl && m_impl->nodePrep();
}

bool Node::nodeModify(interfaces::ModifyFlags* flags, Node target) {
    return m_impl && m_impl->nodeModify(flags, target.impl());
}

bool Node::nodeChanged(Input input) {
    return m_impl && m_impl->nodeChanged(input.impl());
}

void* Node::data() const {
    // A bare, untyped pointer: the handle adds no reference for it, so holding the pointer does
    // not extend the life of what it points to.
    return m_impl ? m_impl->data() : nullptr;
}

Layout Node::layout() const {
    return m_impl ? Layout(m_impl->layout()) : Layout();
}

// ---- Icon, help and text ----

// An orphan draws the icon of a node that has none, so a list of nodes never shows a hole.
String Node::svgIcon(bool ownOnly) const {
    // This returns early instead of using the ternary form of the other methods, as an orphan has
    // two different answers depending on ownOnly.
    if (m_impl) return m_impl->svgIcon(ownOnly);
    // An orphan has no icon of its own, so ownOnly gives an empty text. Otherwise it gets the
    // default icon without a leading byte order mark, which lets the text be placed inside another
    // document.
    return ownOnly ? String() : icons::defaultNodeSvgIcon().removeUtf8Bom();
}

Svg Node::renderSvg(int xres, int yres, uint32 bg, bool bgr) const {
    return m_impl ? Svg(m_impl->renderSvg(xres, yres, bg, bgr)) : Svg(nullptr);
}

String Node::htmlHelp(bool standalone, String lang) const {
    return m_impl ? m_impl->htmlHelp(standalone, lang) : String();
}

String Node::serialize(bool withDependencies, bool writeDefaults) const {
    return m_impl ? m_impl->serialize(withDependencies, writeDefaults) : String();
}

// ---- Mesh services ----

uint64 Node::pointCloudCount() const {
    return m_impl ? m_impl->pointCloudCount() : 0;
}

BufRef Node::pointCloud(double fraction, int64 maxPoints) {
    // The fallback is an empty BufRef, so check its count before reading points.
    return m_impl ? m_impl->pointCloud(fraction, maxPoints) : BufRef();
}

}  // namespace qm::vessa_sdk
