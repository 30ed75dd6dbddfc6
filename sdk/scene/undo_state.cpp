#include "sdk/scene/undo_state.h"

#include "sdk/model/input.h"
#include "sdk/scene/scene.h"
#include "sdk/scene/undo_actions.h"

// Recording changes as undo steps, grouping them, and replaying steps backwards and forwards.
namespace qm::vessa_sdk::impl {

namespace {

// The value text of an enumerated input shows the item's label where it has one.
String valueLabel(const vessa_sdk::Input& input, const String& text) {
    const String label = input.findEnumItem(text).label("auto");
    return label.isEmpty() ? text : label;
}

// "Restore mesh 'Box'" / "Remove mesh 'Box'", for a step that adds (or removes) a node.
String nodeText(const char* verb, const vessa_sdk::Node& node) {
    return String::format("%s %s '%s'", verb, node.type().buf(), node.displayName().buf());
}

String connectionText(const String& input, interfaces::IOutput* output) {
    if (!output) return String::format("Disconnect %s", input.buf());
    return String::format("%s -> %s", input.buf(), outputLabel(output).buf());
}

StringVector groupTexts(const ds::Vector<UndoGroup*>& groups, String UndoGroup::*text) {
    StringVector texts;
    for (uint64 i = groups.size(); i-- > 0;) {
        const String& shown = groups[i]->*text;
        texts.push_back(shown.isEmpty() ? String("(no description)") : shown);
    }
    return texts;
}

}  // namespace

UndoState::~UndoState() {
    deleteGroups(m_undoGroups);
    deleteGroups(m_redoGroups);
}

void UndoState::deleteGroups(ds::Vector<UndoGroup*>& groups) {
    for (UndoGroup* group : groups) delete group;
    groups.clear();
}

bool UndoState::recording() const {
    return m_enabled.load() != 0 && m_replaying.load() == 0 && m_limit != 0;
}

// ---- Limit and lists ----

void UndoState::setLimit(int64 limit) {
    m_limit = limit;
    if (limit < 0) return;
    const uint64 kept = uint64(limit);
    if (m_undoGroups.size() <= kept) return;
    const uint64 dropped = m_undoGroups.size() - kept;
    for (uint64 i = 0; i < dropped; ++i) delete m_undoGroups[i];
    ds::Vector<UndoGroup*> newest(m_undoGroups.begin() + dropped, m_undoGroups.end());
    m_undoGroups.swap(newest);
}

StringVector UndoState::undoList() const {
    return groupTexts(m_undoGroups, &UndoGroup::undoText);
}

StringVector UndoState::redoList() const {
    return groupTexts(m_redoGroups, &UndoGroup::redoText);
}

void UndoState::clearHistory() {
    m_clearedInReplay = replaying();
    for (UndoGroup* group : m_undoGroups)
        if (group != m_openGroup) delete group;
    m_undoGroups.clear();
    if (m_openGroup) {
        m_openGroup->clearActions();
        m_undoGroups.push_back(m_openGroup);
    }
    deleteGroups(m_redoGroups);
}

// ---- Groups ----

bool UndoState::enterGroup() {
    if (m_enabled.load() == 0 || m_replaying.load() != 0) return false;
    if (m_depth.fetch_add(1) + 1 != 1) return false;
    m_openGroup = new UndoGroup();
    m_undoGroups.push_back(m_openGroup);
    return true;
}

int32 UndoState::leaveGroup(const String& redoText, const String& undoText) {
    if (m_enabled.load() == 0 || m_replaying.load() != 0) return m_depth.load();
    const int32 depth = m_depth.fetch_sub(1) - 1;
    if (depth != 0 || !m_openGroup) return depth;
    UndoGroup* group = m_openGroup;
    m_openGroup = nullptr;
    if (group->actions.empty()) {
        m_undoGroups.erase(group);
        delete group;
        return depth;
    }
    if (!redoText.isEmpty()) group->redoText = redoText;
    if (!undoText.isEmpty()) group->undoText = undoText;
    return depth;
}

// ---- Recording ----

void UndoState::push(Action* action, const String& redoText, const String& undoText) {
    if (!recording()) {
        delete action;
        return;
    }
    deleteGroups(m_redoGroups);
    if (!m_openGroup) {
        auto* group = new UndoGroup();
        group->redoText = redoText;
        group->undoText = undoText;
        group->actions.push_back(action);
        m_undoGroups.push_back(group);
        return;
    }
    ds::Vector<Action*>& actions = m_openGroup->actions;
    if (!actions.empty() && actions.back()->merge(*action)) {
        if (!redoText.isEmpty()) m_openGroup->redoText = redoText;
        delete action;
        return;
    }
    if (!redoText.isEmpty()) m_openGroup->redoText = redoText;
    if (!undoText.isEmpty()) m_openGroup->undoText = undoText;
    actions.push_back(action);
}

void UndoState::recordNodeAdded(interfaces::INode* node) {
    if (!recording()) return;
    const vessa_sdk::Node handle(node);
    push(new NodeAddedAction(handle), nodeText("Restore", handle), nodeText("Remove", handle));
}

void UndoState::recordNodeRemoved(interfaces::INode* node) {
    if (!recording()) return;
    const vessa_sdk::Node handle(node);
    push(new NodeRemovedAction(handle), nodeText("Remove", handle), nodeText("Restore", handle));
}

void UndoState::recordAttrChange(interfaces::IInput* input, const Value& oldValue) {
    if (!recording()) return;
    const auto* in = static_cast<const Input*>(input);
    const Input* parent = in->parentInput();
    if ((parent && parent->name() == "preview") || in->type() == AttrType_Buffer) return;
    const vessa_sdk::Input handle(input);
    const String label = inputLabel(input);
    String newText = in->desc();
    String oldText = oldValue.describe();
    if (in->type() != AttrType_Rgba && handle.isEnum()) {
        newText = valueLabel(handle, newText);
        oldText = valueLabel(handle, oldText);
    }
    push(new AttrChangeAction(handle, oldValue),
         String::format("%s = %s", label.buf(), newText.buf()),
         String::format("%s = %s", label.buf(), oldText.buf()));
}

void UndoState::recordConnect(interfaces::IInput* input, interfaces::IOutput* newOutput,
                              interfaces::IOutput* oldOutput) {
    if (!recording()) return;
    const String label = inputLabel(input);
    push(new ConnectAction(vessa_sdk::Input(input), vessa_sdk::Output(newOutput),
                           vessa_sdk::Output(oldOutput)),
         connectionText(label, newOutput), connectionText(label, oldOutput));
}

// ---- Replay ----

bool UndoState::undo(uint64 count) {
    return replay(m_undoGroups, m_redoGroups, count, true);
}

bool UndoState::redo(uint64 count) {
    return replay(m_redoGroups, m_undoGroups, count, false);
}

// The changes go through the ordinary scene and node operations, so observers hear of each one
// (inside one event group), while the replay flag keeps them from being recorded again. The
// replay owns the outermost undo group while it runs: the groups its operations open are inner
// ones, so no end of a group is announced, and a handler cannot move or delete steps under it.
// A step belongs to neither list while its actions run; when a handler clears the history
// meanwhile (clearing all nodes), the step goes with it at once and the replay ends.
bool UndoState::replay(ds::Vector<UndoGroup*>& from, ds::Vector<UndoGroup*>& to, uint64 count,
                       bool backwards) {
    if (from.empty()) return false;
    m_replaying.exchange(1);
    const int32 outerDepth = m_depth.exchange(1);
    m_clearedInReplay = false;
    m_scene->pushEventGroup();
    if (count == 0) count = from.size();
    while (!from.empty()) {
        UndoGroup* group = from.back();
        from.pop_back();
        const uint64 actions = group->actions.size();
        for (uint64 i = 0; i < actions && !m_clearedInReplay; ++i) {
            Action* action = group->actions[backwards ? actions - 1 - i : i];
            if (backwards)
                action->undo(*m_scene);
            else
                action->redo(*m_scene);
        }
        if (m_clearedInReplay) {
            delete group;
            break;
        }
        to.push_back(group);
        if (--count == 0) break;
    }
    m_depth.store(outerDepth);
    m_replaying.exchange(0);
    m_scene->popEventGroup();
    return true;
}

}  // namespace qm::vessa_sdk::impl
