/*
 * Lists, counts and empties the scene's definitions and hands definition text to the parser. Each
 * iterator is built, under m_defsLock, from a separate list of the matching definitions. Clearing
 * empties the by-type table along with the list, since both refer to the same definitions.
 */
#include <algorithm>

#include "sdk/defs/vnf_parser.h"
#include "sdk/model/node_iterator.h"
#include "sdk/scene/scene.h"
#include "sdk/scene/scene_file_scopes.h"

// The scene's definition listings, clearing and parsing definition texts, and the scope that
// keeps loading and reading silent.
namespace qm::vessa_sdk::impl {

// Undo is saved as on or off, but events are counted: two nested scopes take the count from 0 to
// 2, and events return only when the outer one ends.
DisableUndoAndEvents::DisableUndoAndEvents(Scene* scene)
    : m_scene(scene), m_undoWasOn(scene->undoEnabled()) {
    m_scene->disableUndo();
    m_scene->disableEvents();
}

DisableUndoAndEvents::~DisableUndoAndEvents() {
    if (m_undoWasOn) m_scene->enableUndo();
    m_scene->enableEvents();
}

uint64 Scene::defCount() const {
    std::lock_guard lock(m_defsLock);
    return m_defs.size();
}

StringVector Scene::defCategories() const {
    return StringVector{"environment", "camera", "light", "geometry", "material",
                        "texture",     "maths",  "path",  "pass",     "misc."};
}

interfaces::INodeIterator* Scene::defs(const String& category) const {
    std::lock_guard lock(m_defsLock);
    NodeList definitions;
    for (Node* definition : m_defs) definitions.push_back(definition);
    return NodeIterator::byCategory(definitions, category, category.isEmpty());
}

interfaces::INodeIterator* Scene::defs(interfaces::ILibInfo* library) const {
    std::lock_guard lock(m_defsLock);
    NodeList bound;
    // A null library gives an empty listing, not the definitions that are bound to none.
    if (library)
        for (Node* definition : m_defs)
            if (definition->libInfo() == library) bound.push_back(definition);
    std::sort(bound.begin(), bound.end(), [](interfaces::INode* a, interfaces::INode* b) {
        return a->type().compareNoCase(b->type()) < 0;
    });
    return NodeIterator::overList(bound, false, false);
}

interfaces::INode* Scene::findDef(uint64 index) const {
    std::lock_guard lock(m_defsLock);
    return index < m_defs.size() ? m_defs[index] : nullptr;
}

uint64 Scene::clearDefs() {
    std::lock_guard lock(m_defsLock);
    const uint64 count = m_defs.size();
    ds::Vector<Node*> released;
    // Both containers are emptied before any reference is dropped, so neither still names a
    // released definition.
    released.swap(m_defs);
    m_defsByType.clear();
    // A definition a host still holds no longer reaches the scene, which may go before it.
    for (Node* definition : released) {
        definition->setScene(nullptr);
        definition->setHostScene(nullptr);
        definition->decRef();
    }
    return count;
}

bool Scene::parseDefs(const String& text) {
    return parseDefsText(text, nullptr);
}

bool Scene::parseDefsText(const String& text, LibInfo* lib) {
    // Declared before the flag's restorer, so it is destroyed after it: the flag written back is a
    // member of this scene.
    RefersTo<interfaces::IScene> keepAlive(this);
    FlagRestorer busy(m_parsingDefs);
    return parseVnf(this, text, lib);
}

}  // namespace qm::vessa_sdk::impl
