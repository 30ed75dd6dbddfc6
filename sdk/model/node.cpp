/*
 * Carries a node from pooled allocation to teardown and answers for its type, dirty state, texts,
 * layout and icon. Rarely needed state sits in an Extras block made on first use, possibly by
 * several threads at once. Tests for a few types are cached as facts that must be refreshed when
 * the type or bases change. Texts may be shared between nodes and are copied before one node edits
 * them, while conversion, cloning and part of the dirty logic are passed to the scene.
 */
#include "sdk/model/node.h"

#include <algorithm>

#include "corelib/icons.h"
#include "corelib/log.h"
#include "corelib/os/locale.h"
#include "corelib/path.h"
#include "sdk/api/interfaces/i_layout.h"
#include "sdk/model/input.h"
#include "sdk/model/live_counts.h"
#include "sdk/model/output.h"
#include "sdk/model/scene_reactions.h"
#include "sdk/svg/svg.h"
#include "sdk/svg/svg_icons.h"
#include "sdk/values/block_pool.h"

namespace qm::vessa_sdk::impl {

void* Node::operator new(std::size_t size) {
    return poolOf<Node>().allocate(size);
}

void Node::operator delete(void* block, std::size_t size) {
    poolOf<Node>().release(block, size);
}

Node::Node() {
    countLive(Live::Nodes, 1);
}

Node::Node(SceneReactions* scene, const String& type, const String& name)
    : m_scene(scene), m_type(type), m_name(name) {
    countLive(Live::Nodes, 1);
    refreshTypeTests();
}

// The type facts can be copied without a refresh because type and bases come from the same source.
Node::Node(SceneReactions* scene, const String& name, const Node& source)
    : m_scene(scene),
      m_type(source.m_type),
      m_bases(source.m_bases),
      m_name(name),
      m_typeFacts(source.m_typeFacts) {
    countLive(Live::Nodes, 1);
}

// The order matters: observers go first, then the user data is freed while the inputs are still
// attached, then inputs and outputs are detached, and only then are references dropped.
Node::~Node() {
    m_quiet = true;
    {
        std::lock_guard lock(m_mutex);
        if (Extras* extra = findExtras()) extra->observers.clear();
    }
    // Inputs that held this node without a reference of their own no longer list it.
    for (Input* referrer : m_referrers) referrer->forgetHeldNode();
    // The callback gets the address of m_data and is expected to null it; whatever remains is
    // logged as a leak.
    if (const NodeFreeFn free = entryPoints().free) free(this, &m_data);
    if (m_data) logError("MEMORY LEAK: user data not freed for node '%s'.", m_name.buf());

    // Inputs shared from another node are left as they are: only their reference goes.
    const auto owned = [this](Input* input) { return input->ownerNode() == this; };
    for (Input* input : m_inputs) {
        if (!owned(input)) continue;
        input->freezeHeldPaths();
        input->attachTo(nullptr);
    }
    for (Output* output : m_outputs) output->attachTo(nullptr);
    // Every entry, since the owned ones no longer name this node; a shared copy is never
    // connected, so this leaves it as it was.
    for (Input* input : m_inputs) input->disconnect();

    // The lists are emptied before any reference is dropped, so code reached from an input's or
    // output's destruction finds no half-released entries here.
    InputList inputs;
    ds::Vector<Output*> outputs;
    inputs.swap(m_inputs);
    outputs.swap(m_outputs);
    for (Input* input : inputs) input->decRef();
    for (Output* output : outputs) output->decRef();
    Extras* extra = m_extras.exchange(nullptr);
    if (extra)
        for (Input* copy : extra->sharedCopies)
            if (copy) copy->decRef();

    if (m_layout) m_layout->decRef();
    if (m_texts) m_texts->decRef();
    if (m_entryPoints) m_entryPoints->decRef();
    m_scene = nullptr;
    delete extra;
    countLive(Live::Nodes, -1);
}

Node::Extras& Node::extras() const {
    if (Extras* found = findExtras()) return *found;
    auto* made = new Extras();
    Extras* expected = nullptr;
    // Another thread may make them at the same time: the first one made stays.
    if (m_extras.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return *made;
    // This thread lost the race. The failed exchange has put the winner's pointer in `expected`,
    // so that one is returned and the spare deleted.
    delete made;
    return *expected;
}

void Node::setHostScene(SceneReactions* scene) {
    // Clearing a host scene that was never set needs no Extras, since scene() already falls back
    // to m_scene without them.
    if (scene || findExtras()) extras().hostScene = scene;
}

// ---- Identity and type ----

interfaces::IScene* Node::scene(bool host) const {
    const Extras* extra = host ? findExtras() : nullptr;
    return extra && extra->hostScene ? extra->hostScene : m_scene;
}

String Node::typeDesc() const {
    if (m_bases.empty()) return m_type;
    return m_type + " [" + m_bases.join(", ") + "]";
}

bool Node::isTypeOf(const String& type) const {
    return m_type == type || m_bases.contains(type, true);
}

void Node::setBases(const StringVector& bases) {
    m_bases = bases;
    refreshTypeTests();
}

void Node::refreshTypeTests() {
    setTypeFact(kGlobalType, isTypeOf(String("global")));
    setTypeFact(kTexture3dType, isTypeOf(String("texture3d")));
    setTypeFact(kTexformType, isTypeOf(String("texform")));
}

bool Node::isTypeOf(const StringVector& types) const {
    return std::any_of(types.begin(), types.end(),
                       [this](const String& type) { return isTypeOf(type); });
}

interfaces::INode* Node::convertTo(const String& type) {
    return m_scene ? m_scene->convertNode(this, type) : nullptr;
}

interfaces::INode* Node::clone(bool withDependencies) {
    return m_scene ? m_scene->cloneNode(this, withDependencies, true) : nullptr;
}

// ---- Hash and dirty state ----

bool Node::dirty(bool deep) {
    if (m_dirty) return true;
    // While the scene calls its cache valid, the node's own flag is enough and the upstream walk
    // is skipped.
    if (m_scene && m_scene->isDirtyCacheValid()) return false;
    if (!deep) return false;
    NodeList upstream;
    collectNodes(this, upstream, false);
    // Upstream nodes are asked for their own flag only, as the list was already collected from the
    // whole walk. A hit is stored in m_dirty, so the next call returns at once; a miss stores
    // nothing.
    for (interfaces::INode* node : upstream)
        if (node != this && node->dirty(false)) {
            m_dirty = true;
            return true;
        }
    return false;
}

void Node::setDirty(bool dirty) {
    m_dirty = dirty;
    // Only setting the flag reaches the scene; clearing it stays local to this node.
    if (dirty && m_scene) m_scene->markDirty();
}

// ---- Texts, layout and icon ----

String Node::label(const String& lang) const {
    String text = m_texts ? os::localizedItem(m_texts->labels, lang) : String();
    if (text.isEmpty()) text = displayName();
    return text.titleCased(true);
}

String Node::help(const String& lang) const {
    return m_texts ? os::localizedItem(m_texts->helps, lang) : String();
}

Node::Texts& Node::ownTexts() {
    // Copies the texts unless this node is their sole holder, so an edit never shows in other
    // nodes. The copy is made before the old reference is dropped, which may destroy the original.
    if (!m_texts || m_texts->isLifelong() || m_texts->refCount() > 1) {
        Texts* own = m_texts ? new Texts(*m_texts) : new Texts();
        own->incRef();
        if (m_texts) m_texts->decRef();
        m_texts = own;
    }
    return *m_texts;
}

void Node::setLayout(interfaces::ILayout* layout) {
    // Taking the new reference first keeps the layout alive when the same one is set again.
    if (layout) layout->incRef();
    if (m_layout) m_layout->decRef();
    m_layout = layout;
}

String Node::displayName() const {
    // A name of blanks only is trimmed to nothing and falls through to the file name of a "path"
    // node, then to m_name.
    if (hasInput("name", AttrType_String)) {
        String text;
        if (inputByName("name")->asString(text, true, nullptr)) {
            text = text.trim();
            if (!text.isEmpty()) return text;
        }
    }
    if (isTypeOf("path")) {
        const Path path(asPath(), false);
        if (!path.file(false).isEmpty()) return path.file(true);
    }
    return m_name;
}

bool Node::setDisplayName(const String& text) {
    Input* input = inputByName("name");
    return input && input->setString(text);
}

String Node::svgIcon(bool ownOnly) const {
    if (m_texts && !m_texts->icon.isEmpty()) return m_texts->icon.removeUtf8Bom();
    if (ownOnly) return String();
    // The first base with an icon wins, so the order of the bases matters; the default icon is
    // used when none has one.
    for (const String& base : m_bases) {
        const String icon = findSvg(base).removeUtf8Bom();
        if (!icon.isEmpty()) return icon;
    }
    return icons::defaultNodeSvgIcon().removeUtf8Bom();
}

interfaces::ISvg* Node::renderSvg(int xres, int yres, uint32 background, bool bgr) const {
    return renderSvgText(svgIcon(false), xres, yres, background, bgr);
}

}  // namespace qm::vessa_sdk::impl

QM_C_API qm::int64 impl_nodeInstanceCount() {
    using namespace qm::vessa_sdk::impl;
    return liveCount(Live::Nodes);
}
