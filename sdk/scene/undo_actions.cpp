/*
 * Each action keeps handles to the live node, input or output it concerns, and undo and redo push
 * the recorded state back through those handles or the scene. A value change takes its new value
 * from the input itself while being constructed, so it must be built after the write, with the
 * earlier value passed in. The held values are copies that replaying leaves unchanged, so one
 * action can go back and forth repeatedly.
 */
#include "sdk/scene/undo_actions.h"

#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/scene/scene.h"

// The four kinds of recorded change and how each is taken back and done again.
namespace qm::vessa_sdk::impl {

namespace {

String nodeLabel(const interfaces::INode* node) {
    return node ? node->label("auto") : String();
}

}  // namespace

// ---- Held values ----

HeldValue::HeldValue(const Value& value) : m_value(value.tag) {
    replace(value);
}

// `value` must not be the held value itself, which is cleared before `value` is read.
void HeldValue::replace(const Value& value) {
    m_value.clear();
    m_value.tag = value.tag;
    switch (value.tag) {
        case AttrType_String: {
            String text;
            value.getString(text);
            m_value.setString(text);
            break;
        }
        case AttrType_Node: {
            interfaces::INode* node = nullptr;
            value.getNode(node);
            m_value.setNode(node);
            break;
        }
        case AttrType_Buffer:
        case AttrType_Array:
        case AttrType_Object:
            break;
        default:
            m_value = value;
            m_value.detachMatrix();
            break;
    }
}

// ---- Labels ----

String inputLabel(interfaces::IInput* input) {
    // A null node yields an empty label, so the text then starts with " : ".
    auto* in = static_cast<Input*>(input);
    const Input* parent = in->parentInput();
    const String own = parent && parent->type() == AttrType_Array
                           ? parent->label("auto") + in->name()
                           : in->label("auto");
    return nodeLabel(in->node()) + " : " + own;
}

String outputLabel(interfaces::IOutput* output) {
    auto* out = static_cast<Output*>(output);
    return nodeLabel(out->node()) + " : " + out->label("auto");
}

// ---- Node actions ----

void NodeAddedAction::undo(Scene& scene) {
    scene.removeNode(m_node.impl());
}

// Bringing back the same node keeps the input handles in later actions of the history pointing at
// it.
void NodeAddedAction::redo(Scene& scene) {
    scene.restoreNode(m_node.impl());
}

void NodeRemovedAction::undo(Scene& scene) {
    scene.restoreNode(m_node.impl());
}

void NodeRemovedAction::redo(Scene& scene) {
    scene.removeNode(m_node.impl());
}

// ---- Value changes ----

AttrChangeAction::AttrChangeAction(vessa_sdk::Input input, const Value& oldValue)
    : Action(input.path()),
      m_input(std::move(input)),
      m_newValue(*static_cast<Input*>(m_input.impl())->value()),
      m_oldValue(oldValue) {}

void AttrChangeAction::undo(Scene&) {
    static_cast<Input*>(m_input.impl())->setValue(m_oldValue.value());
}

void AttrChangeAction::redo(Scene&) {
    static_cast<Input*>(m_input.impl())->setValue(m_newValue.value());
}

// With 1 to 2 recorded here and 2 to 3 in `later`, this action ends up holding old 1 and new 3.
// The type test matters because a connection of the same input has an equal target.
bool AttrChangeAction::merge(const Action& later) {
    const auto* change = dynamic_cast<const AttrChangeAction*>(&later);
    if (!change || change->target() != m_target) return false;
    // Copied, not borrowed, because UndoState::push deletes `later` after a successful merge.
    m_newValue.replace(change->m_newValue.value());
    return true;
}

// ---- Connections ----

ConnectAction::ConnectAction(vessa_sdk::Input input, vessa_sdk::Output newOutput,
                             vessa_sdk::Output oldOutput)
    : Action(input.path()),
      m_input(std::move(input)),
      m_newOutput(std::move(newOutput)),
      m_oldOutput(std::move(oldOutput)) {}

// For an input that had no connection before, this passes an empty output.
void ConnectAction::undo(Scene&) {
    m_input.connect(m_oldOutput);
}

void ConnectAction::redo(Scene&) {
    m_input.connect(m_newOutput);
}

}  // namespace qm::vessa_sdk::impl
