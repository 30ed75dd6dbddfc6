#include "corelib/log.h"
#include "sdk/api/interfaces/i_scene.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/model/undo_scope.h"

// An input's connection to an output of another node, from the input's side, and the parking of
// a connection on the input's "_od" meta input so that the user can switch it off and on. The
// output keeps the list of its connected inputs and one reference to each.
namespace qm::vessa_sdk::impl {

namespace {

// The name of the meta input that records a parked (disabled) connection: made once, since every
// connection, disconnection and node value set looks for the record first.
const String& disabledOutputMeta() {
    static const String name("_od");
    return name;
}

}  // namespace

// ---- Connecting ----

interfaces::IOutput* Input::output() const {
    return m_output;
}

bool Input::canConnect(interfaces::IOutput* output) const {
    return output && output->canConnect(const_cast<Input*>(this));
}

bool Input::connect(interfaces::IOutput* output) {
    UndoScope scope;
    restoreDisabledOutput(scope);
    if (output == m_output) return true;
    if (!output) {
        disconnect();
        return true;
    }
    auto* target = dynamic_cast<Output*>(output);
    Node* outputNode = target ? target->ownerNode() : nullptr;
    if (!m_node || !outputNode || outputNode == m_node) return false;
    if (target->connectedTo(this)) return true;
    if (m_node->scene(false) != outputNode->scene(false)) {
        logConnectionRefusal("Cannot connect %s '%s' to %s '%s', they are in different scenes.",
                             this, target);
        return false;
    }
    // An ad hoc input takes the kind of the first output it is connected to.
    if (m_value.tag == AttrType_Null) {
        m_value = Value(target->type());
        storeValueAsDefault();
    }
    if (!typesConnect(m_value.tag, target->type())) {
        logConnectionRefusal("Cannot connect %s '%s' to %s '%s', they have incompatible types.",
                             this, target);
        return false;
    }
    if (!target->canConnect(this)) {
        logError("Cannot connect '%s' to '%s', it would create a cycle.", path().buf(),
                 target->path().buf());
        return false;
    }
    target->link(this, m_node);
    return true;
}

// The output's list may hold the last reference to this input: nothing of it is touched after
// the output lets go.
void Input::disconnect() {
    // Without a node there is no meta input that could park a connection: a node going away
    // detaches its inputs first and then disconnects every one.
    if (!m_node && !m_output) return;
    UndoScope scope;
    restoreDisabledOutput(scope);
    if (!m_output) return;
    Node* node = m_node;
    Output* output = m_output;
    m_output = nullptr;
    output->disconnect(this);
    if (node) node->setDirty(true);
}

// ---- Disabled outputs ----

Input* Input::disabledOutputRecord() const {
    Input* record = findMeta(disabledOutputMeta(), m_value.tag);
    return record && record->connected() ? record : nullptr;
}

void Input::restoreDisabledOutput(UndoScope& scope) {
    if (m_busy) return;
    const Input* record = disabledOutputRecord();
    if (!record) return;
    const Output* disabled = record->m_output;
    const String nodeName =
        disabled->ownerNode() ? disabled->ownerNode()->displayName() : String("output");
    const String label = disabled->label("auto");
    scope.open(m_node ? m_node->scene(false) : nullptr,
               String::format("Disconnect %s : %s", nodeName.buf(), label.buf()),
               String::format("Connect %s : %s", nodeName.buf(), label.buf()));
    disableOutput(false);
}

bool Input::canDisableOutput() const {
    return m_value.tag >= AttrType_Bool && m_value.tag <= AttrType_String;
}

bool Input::outputDisabled() const {
    return disabledOutputRecord() != nullptr;
}

interfaces::IOutput* Input::disabledOutput() const {
    const Input* record = disabledOutputRecord();
    return record ? record->m_output : nullptr;
}

bool Input::disableOutput(bool disable) {
    if (m_busy || !canDisableOutput()) return false;
    if (m_node) m_node->setDirty(true);
    Output* current = m_output;
    Input* record = disabledOutputRecord();
    if (!current && (!record || disable)) return false;
    if (current && !record && !disable) return false;

    m_busy = true;
    interfaces::IScene* scene = m_node ? m_node->scene(false) : nullptr;
    const String label = this->label("auto");
    const auto text = [&](const char* action) {
        return String::format("%s : %s Eval", label.buf(), action);
    };
    bool done = true;
    if (!current) {
        // Bring the parked connection back; the record stays, unconnected.
        UndoScope scope(scene, text("Enable"), text("Disable"));
        connect(record->m_output);
        record->disconnect();
    } else if (disable) {
        // Park the current connection. A record left from an earlier disable (the input was then
        // connected from the output's side) moves to the current output, so that enabling
        // brings back what the user sees now.
        UndoScope scope(scene, text("Disable"), text("Enable"));
        if (!record) record = static_cast<Input*>(meta(disabledOutputMeta(), m_value.tag));
        done = record && record->connect(current);
        if (done) disconnect();
    } else {
        // Connected while a record exists: only a record of this very output lets go.
        record->m_output->disconnect(this);
    }
    m_busy = false;
    return done;
}

bool Input::isDisabledOutputMeta() const {
    return m_meta && path().endsWith(String(".") + disabledOutputMeta());
}

namespace {

// The first input of the tree under `input`, depth first, whose disabled-output record is
// `record`.
Input* findDisabledOutputOwner(Input* input, const Input* record) {
    if (input->findMeta(disabledOutputMeta(), input->type()) == record) return input;
    if (input->type() != AttrType_Array && input->type() != AttrType_Object) return nullptr;
    for (uint64 i = 0; i < input->inputCount(); ++i)
        if (Input* owner = findDisabledOutputOwner(static_cast<Input*>(input->input(i)), record))
            return owner;
    return nullptr;
}

}  // namespace

interfaces::IInput* Input::disabledInput() const {
    if (!m_node || !isDisabledOutputMeta()) return nullptr;
    for (uint64 i = 0; i < m_node->inputCount(); ++i)
        if (Input* owner = findDisabledOutputOwner(m_node->inputByIndex(i), this)) return owner;
    return nullptr;
}

}  // namespace qm::vessa_sdk::impl
