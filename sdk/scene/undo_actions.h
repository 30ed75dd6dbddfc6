#pragma once

#include "corelib/ds_vector.h"
#include "corelib/string.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk::impl {

class Scene;

// A value of its own: strings are copied and nodes referenced, so the record outlives the
// input's later changes. Buffers, arrays and objects are never recorded and stay empty.
class HeldValue {
public:
    explicit HeldValue(const Value& value);
    ~HeldValue() { m_value.clear(); }
    HeldValue(const HeldValue&) = delete;
    HeldValue& operator=(const HeldValue&) = delete;

    const Value& value() const { return m_value; }
    void replace(const Value& value);

private:
    Value m_value;
};

// One recorded change, which knows how to take itself back and do itself again through the
// ordinary scene and node operations. `target` names the input a value or connection change
// concerns; it is empty for node changes.
class Action {
public:
    explicit Action(String target = String()) : m_target(std::move(target)) {}
    virtual ~Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    virtual void undo(Scene& scene) = 0;
    virtual void redo(Scene& scene) = 0;
    // Whether `later`, recorded right after this action in one open group, was folded into it.
    virtual bool merge(const Action& /*later*/) { return false; }

    const String& target() const { return m_target; }

protected:
    String m_target;
};

// The node actions remove and restore the very node they hold, never another that took its name
// meanwhile; the scene keeps a removed node for restoring while undo records or replays.
class NodeAction : public Action {
public:
    explicit NodeAction(vessa_sdk::Node node) : m_node(std::move(node)) {}

protected:
    vessa_sdk::Node m_node;
};

class NodeAddedAction final : public NodeAction {
public:
    using NodeAction::NodeAction;
    void undo(Scene& scene) override;
    void redo(Scene& scene) override;
};

class NodeRemovedAction final : public NodeAction {
public:
    using NodeAction::NodeAction;
    void undo(Scene& scene) override;
    void redo(Scene& scene) override;
};

class AttrChangeAction final : public Action {
public:
    AttrChangeAction(vessa_sdk::Input input, const Value& oldValue);
    void undo(Scene& scene) override;
    void redo(Scene& scene) override;
    // Folds in a later value change of the same input, so that the step goes back to the value
    // from before the first. A later connection of the input stays an action of its own.
    bool merge(const Action& later) override;

private:
    vessa_sdk::Input m_input;
    HeldValue m_newValue;
    HeldValue m_oldValue;
};

class ConnectAction final : public Action {
public:
    // Either output may be empty: the input was not connected before, or is no longer.
    ConnectAction(vessa_sdk::Input input, vessa_sdk::Output newOutput, vessa_sdk::Output oldOutput);
    void undo(Scene& scene) override;
    void redo(Scene& scene) override;

private:
    vessa_sdk::Input m_input;
    vessa_sdk::Output m_newOutput;
    vessa_sdk::Output m_oldOutput;
};

// One undo step: its actions in recording order (owned) and the texts a host shows for it.
struct UndoGroup {
    UndoGroup() = default;
    UndoGroup(const UndoGroup&) = delete;
    UndoGroup& operator=(const UndoGroup&) = delete;
    ~UndoGroup() { clearActions(); }

    void clearActions() {
        for (Action* action : actions) delete action;
        actions.clear();
    }

    String redoText;
    String undoText;
    ds::Vector<Action*> actions;
};

// The texts that name inputs and outputs in undo steps: "Node : Input", with an array element
// shown as its array's label followed by the element's name.
String inputLabel(interfaces::IInput* input);
String outputLabel(interfaces::IOutput* output);

}  // namespace qm::vessa_sdk::impl
