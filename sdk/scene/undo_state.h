#pragma once

#include <atomic>

#include "corelib/ds_vector.h"
#include "corelib/string.h"
#include "corelib/string_vector.h"
#include "corelib/types.h"
#include "sdk/api/interfaces/forward_types.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk::impl {

class Action;
class Scene;
struct UndoGroup;

// A scene's undo record: the steps that can be undone (oldest first), the steps that were undone
// and can be redone (the next one last), the group being filled, and the switches that decide
// whether a change is recorded. Changes are recorded only while recording is on, no replay runs
// and the limit is not 0.
class UndoState {
public:
    explicit UndoState(Scene* scene) : m_scene(scene) {}
    ~UndoState();
    UndoState(const UndoState&) = delete;
    UndoState& operator=(const UndoState&) = delete;

    void enable() { m_enabled.exchange(1); }
    void disable() { m_enabled.exchange(0); }
    bool enabled() const { return m_enabled.load() == 1; }
    bool replaying() const { return m_replaying.load() != 0; }
    int32 depth() const { return m_depth.load(); }

    int64 limit() const { return m_limit; }
    // Keeps the newest `limit` steps (all for a negative limit); 0 stops recording.
    void setLimit(int64 limit);

    bool canUndo() const { return !m_undoGroups.empty(); }
    bool canRedo() const { return !m_redoGroups.empty(); }
    // One text per step, the next one to undo (or redo) first; "(no description)" for none.
    StringVector undoList() const;
    StringVector redoList() const;

    // Opens a group (nested calls count); true when this call opened the outermost one.
    bool enterGroup();
    // Closes a group; the outermost close names the step with the texts that are not empty and
    // drops a step that recorded nothing. The depth after the call.
    int32 leaveGroup(const String& redoText, const String& undoText);

    // Replays up to `count` steps (0: all) backwards or forwards inside one event group of the
    // scene, counting as an open undo group meanwhile; false, doing nothing, when there is no
    // step.
    bool undo(uint64 count);
    bool redo(uint64 count);

    // Forgets every step. A group still open stays open, emptied, so that its closing finds it;
    // a step being replayed is forgotten once its actions have run.
    void clearHistory();

    void recordNodeAdded(interfaces::INode* node);
    void recordNodeRemoved(interfaces::INode* node);
    // After the input holds its new value; `oldValue` is the one before.
    void recordAttrChange(interfaces::IInput* input, const Value& oldValue);
    // After the connection changed; either output may be null.
    void recordConnect(interfaces::IInput* input, interfaces::IOutput* newOutput,
                       interfaces::IOutput* oldOutput);

private:
    bool recording() const;
    // Files the action into the open group, or as a step of its own; deletes it when recording
    // is shut. Any new recording ends the redo history.
    void push(Action* action, const String& redoText, const String& undoText);
    // Moves up to `count` steps from the end of `from` to the end of `to`, replaying each.
    bool replay(ds::Vector<UndoGroup*>& from, ds::Vector<UndoGroup*>& to, uint64 count,
                bool backwards);
    static void deleteGroups(ds::Vector<UndoGroup*>& groups);

    Scene* m_scene;
    std::atomic<int32> m_enabled{0};
    std::atomic<int32> m_replaying{0};
    int64 m_limit = -1;
    std::atomic<int32> m_depth{0};
    bool m_clearedInReplay = false;
    UndoGroup* m_openGroup = nullptr;
    ds::Vector<UndoGroup*> m_undoGroups;  // owned
    ds::Vector<UndoGroup*> m_redoGroups;  // owned
};

}  // namespace qm::vessa_sdk::impl
