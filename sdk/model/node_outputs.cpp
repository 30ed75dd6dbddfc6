/*
 * Keeps the node's list of outputs, whose order gives them their indices. Both creating methods go
 * through addOutput, which checks the name, then looks for an output to reuse and only then builds
 * one; the removing methods all end in removeOutputAt. A change of the list marks the node dirty
 * and is announced once the list is up to date, while a reused output or a failed call leaves the
 * list alone.
 */
#include "corelib/log.h"
#include "sdk/model/node.h"
#include "sdk/model/node_lists.h"
#include "sdk/model/output.h"

// The node's outputs: creation with the reuse rules, lookups and removal.
namespace qm::vessa_sdk::impl {

// Only the first output of the name is tested: with a Real "out" ahead of an Int "out", asking for
// Int gives false.
bool Node::hasOutput(const String& name, AttrType type) const {
    return node_lists::hasNamed(m_outputs, name, type);
}

bool Node::hasOutput(uint64 index, AttrType type) const {
    return node_lists::hasAt(m_outputs, index, type);
}

Output* Node::outputByName(const String& name) const {
    return node_lists::namedOrLogged(m_outputs, name, "Output", m_type, m_name);
}

Output* Node::outputByIndex(uint64 index) const {
    return node_lists::atOrLogged(m_outputs, index, "Output", m_type, m_name);
}

interfaces::IOutput* Node::output(const String& name) const {
    return outputByName(name);
}

interfaces::IOutput* Node::output(uint64 index) const {
    return outputByIndex(index);
}

// Takes the path with or without the node's name: on node "n" both "out" and "n.out" look for
// "n.out". A miss gives null without a log line.
interfaces::IOutput* Node::findOutput(const String& path) const {
    const String prefix = m_name + ".";
    const String full = path.startsWith(prefix, true) ? path : prefix + path;
    for (Output* output : m_outputs)
        if (output->path() == full) return output;
    return nullptr;
}

// The first output of that name, unless a typed request meets another kind (a second output of
// the name is then made); warned about when its buffer or own kind differs from the request.
Output* Node::reuseOutput(const String& name, AttrType type, DataType dataType) const {
    Output* existing = node_lists::firstNamed(m_outputs, name);
    if (!existing || (type != AttrType_Null && type != existing->type())) return nullptr;
    // Past the check above, a Buffer request can only meet another buffer, so just the element
    // type may differ. The second warning is left for a Null request that meets an output of a
    // definite kind.
    if (type == AttrType_Buffer && !existing->isBuffer(dataType))
        logWarning("Cannot re-create %s output %s as %s[].", existing->typeString().buf(),
                   existing->path().buf(), dataTypeName(dataType));
    else if (type != existing->type())
        logWarning("Cannot re-create %s output %s as %s.", existing->typeString().buf(),
                   existing->path().buf(), attrTypeName(type));
    return existing;
}

// `make` runs only when nothing can be reused and may return null to refuse. The list takes over
// the reference that comes with the new output, so the caller gets a borrowed pointer.
template <class Make>
interfaces::IOutput* Node::addOutput(const String& name, AttrType type, DataType dataType,
                                     Make make) {
    if (!checkName(name, "Output")) return nullptr;
    if (Output* existing = reuseOutput(name, type, dataType)) return existing;
    Output* output = make();
    if (!output) return nullptr;
    m_dirty = true;
    m_outputs.push_back(output);
    notifyOutputsChanged();
    return output;
}

interfaces::IOutput* Node::createOutput(const String& name, AttrType type) {
    return addOutput(name, type, DataType::Null, [&]() -> Output* {
        // Runs after the reuse lookup: a Buffer request whose name already belongs to a buffer
        // gets that one back and never reaches this refusal.
        switch (type) {
            case AttrType_Node:
            case AttrType_Buffer:
            case AttrType_Array:
            case AttrType_Object:
                logError("Cannot create output %s '%s' (type not supported for output).",
                         name.buf(), attrTypeName(type));
                return nullptr;
            default:
                return new Output(this, name, type);
        }
    });
}

interfaces::IOutput* Node::defineOutput(const String& name, DataType elementType) {
    return addOutput(name, AttrType_Buffer, elementType,
                     [&] { return new Output(this, name, elementType); });
}

// `output` must be null or in the list, since the result of find is used unchecked. The reference
// is dropped last, so the output is still alive while its removal is announced.
bool Node::removeOutputAt(Output* output) {
    if (!output) return false;
    m_dirty = true;
    m_outputs.erase_at(static_cast<uint64>(m_outputs.find(output)));
    notifyOutputsChanged();
    output->decRef();
    return true;
}

bool Node::removeOutput(const String& name) {
    return removeOutputAt(outputByName(name));
}

bool Node::removeOutput(uint64 index) {
    return removeOutputAt(outputByIndex(index));
}

bool Node::removeLastOutput() {
    // The empty test comes first because 0 - 1 would wrap to a huge index and log an error.
    return !m_outputs.empty() && removeOutput(m_outputs.size() - 1);
}

// Announces each removal separately, so three outputs give three notifications; an empty list also
// returns true.
bool Node::clearOutputs() {
    while (!m_outputs.empty()) removeOutputAt(m_outputs[0]);
    return true;
}

}  // namespace qm::vessa_sdk::impl
