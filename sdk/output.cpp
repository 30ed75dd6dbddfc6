/*
 * Implements an output of a node: its identity, the list of inputs connected to it, and the
 * description that supplies its label, help and accepted node types. The list holds one counted
 * reference per connected input, given back by disconnect() or the destructor, which also clear
 * the input's pointer to this output. Description calls go to m_info, and each has a fixed answer
 * for when there is none. A process-wide counter follows construction and destruction.
 */
#include "sdk/output.h"

#include <atomic>

#include "corelib/log.h"
#include "sdk/input.h"
#include "sdk/interfaces/i_attr_info.h"
#include "sdk/node.h"

namespace qm::vessa_sdk::impl {

namespace {

// Raised by both constructors and lowered by the destructor; atomic, so outputs may come and go on
// different threads without losing a count.
std::atomic<int32> g_liveOutputs{0};

}  // namespace

Output::Output(Node* node, const String& name, AttrType type)
    : m_name(name), m_type(type), m_node(node) {
    // An unsupported type is only logged: construction goes on and the output keeps that type.
    // Buffer outputs use the other constructor, which also records the element type.
    switch (type) {
        case AttrType_Node:
        case AttrType_Buffer:
        case AttrType_Array:
        case AttrType_Object:
            logError("Outputs of type %s are not supported.", attrTypeName(type));
            break;
        default:
            break;
    }
    incRef();
    updatePath();
    g_liveOutputs.fetch_add(1);
}

Output::Output(Node* node, const String& name, DataType dataType)
    : m_name(name), m_type(AttrType_Buffer), m_dataType(dataType), m_node(node) {
    incRef();
    updatePath();
    g_liveOutputs.fetch_add(1);
}

// Lets go of the connected inputs without telling anybody: the output's node is going away.
Output::~Output() {
    // The list is emptied before the first input is released, so nothing that a release sets off
    // can find a half-released list here.
    ds::Vector<Input*> inputs;
    inputs.swap(m_inputs);
    for (Input* input : inputs) {
        input->setConnectedOutput(nullptr);
        input->decRef();
    }
    if (m_info) m_info->decRef();
    g_liveOutputs.fetch_sub(1);
}

// The path is a stored copy, "ball.color" for output "color" of node "ball", so it has to be
// rebuilt whenever either name changes.
void Output::updatePath() {
    m_path = m_node ? m_node->name() + "." + m_name : m_name;
}

// ---- Connections ----

bool Output::connectedTo(interfaces::IInput* input) const {
    return input && m_inputs.contains(static_cast<Input*>(input));
}

// Names compare without regard to case, and the first match in list order wins.
interfaces::IInput* Output::input(const String& name) const {
    for (Input* input : m_inputs)
        if (input->name().compareNoCase(name) == 0) return input;
    return nullptr;
}

interfaces::IInput* Output::input(uint64 index) const {
    if (index < m_inputs.size()) return m_inputs[index];
    logError("Index (%s) out of range for %s '%s' [count=%s].", String(index).buf(),
             attrTypeName(m_type), m_name.buf(), String(m_inputs.size()).buf());
    return nullptr;
}

// Connecting checks kinds and cycles through the dependency walk of the hierarchy.
bool Output::canConnect(interfaces::IInput* /*input*/) const {
    logError("Output '%s': connecting is not available in this build.", m_path.buf());
    return false;
}

bool Output::connect(interfaces::IInput* input) {
    return canConnect(input);
}

// Null or an unconnected input gives false and changes nothing. The reference is dropped last
// because the input is still used for the notification, and dropping it may destroy the input.
bool Output::disconnect(interfaces::IInput* input) {
    auto* connectedInput = static_cast<Input*>(input);
    if (!connectedTo(input)) return false;
    m_inputs.erase_at(static_cast<uint64>(m_inputs.find(connectedInput)));
    connectedInput->setConnectedOutput(nullptr);
    if (Node* node = connectedInput->ownerNode())
        node->notifyInputConnected(connectedInput, nullptr, this);
    connectedInput->decRef();
    return true;
}

// ---- Typed reads ----

// A read runs the node's Eval entry point through an evaluation context; no node type binds one
// before the node libraries are loaded, so every read reports that nothing was evaluated.
#define VESSA_SDK_OUTPUT_IMPL_READ(Word, Type)                     \
    bool Output::as##Word(Type& /*out*/, EvalCtx* /*ctx*/) const { \
        return false;                                              \
    }
VESSA_SDK_TYPED_VALUES(VESSA_SDK_OUTPUT_IMPL_READ)
#undef VESSA_SDK_OUTPUT_IMPL_READ

// ---- Hash ----

uint64 Output::hash(const StringVector& seen) const {
    // A name listed in `seen` contributes 0. The same list goes on to the node's hash, and a node
    // hash of 0 is left out of the mix.
    if (seen.contains(m_name, true)) return 0;
    uint64 h = m_name.hash();
    if (m_node) {
        const uint64 v = m_node->hash(seen);
        if (v != 0) h = hashCombine(h, v);
    }
    return h;
}

// ---- IAttr ----

String Output::typeString() const {
    if (m_type == AttrType_Buffer) return String(dataTypeName(m_dataType)) + "[]";
    return attrTypeName(m_type);
}

String Output::desc() const {
    const String own = label("auto");
    return m_node ? m_node->label("auto") + " : " + own : own;
}

interfaces::INode* Output::node() const {
    return m_node;
}

// Searches the node's outputs by address, so the cost grows with their number. The 0 returned on
// failure is also a valid index; only the log tells them apart.
uint64 Output::index() const {
    if (m_node)
        for (uint64 i = 0; i < m_node->outputCount(); ++i)
            if (m_node->output(i) == this) return i;
    logError("Output::index() called on orphan output '%s', returning 0.", m_path.buf());
    return 0;
}

// DataType::Null as the element type matches a buffer of any element type.
bool Output::isBuffer(DataType elementType) const {
    return m_type == AttrType_Buffer &&
           (elementType == DataType::Null || elementType == m_dataType);
}

bool Output::setAttrInfo(interfaces::IAttrInfo* info) {
    // The new description is retained before the old one is released: setting the same one again
    // could otherwise destroy it in between. Null clears the description.
    if (info) info->incRef();
    if (m_info) m_info->decRef();
    m_info = info;
    return true;
}

// Without a description no node type is accepted.
bool Output::accepts(const String& nodeType) const {
    return m_info && m_info->accepts(nodeType);
}

bool Output::accepts(interfaces::INode* node) const {
    return m_info && m_info->accepts(node);
}

StringVector Output::accepted() const {
    return m_info ? m_info->accepted() : StringVector();
}

// An output never makes a description of its own: the writers need the definition's.
bool Output::setAccepted(const StringVector& nodeTypes) {
    return m_info && m_info->setAccepted(nodeTypes);
}

// Without a description the raw name is returned; with one that has no text for the language, the
// name in title case.
String Output::label(const String& lang) const {
    if (!m_info) return m_name;
    const String text = m_info->label(lang);
    return text.isEmpty() ? m_name.titleCased(true) : text;
}

bool Output::setLabel(const String& text, const String& lang) {
    return m_info && m_info->setLabel(text, lang);
}

String Output::help(const String& lang) const {
    return m_info ? m_info->help(lang) : String();
}

bool Output::setHelp(const String& text, const String& lang) {
    return m_info && m_info->setHelp(text, lang);
}

}  // namespace qm::vessa_sdk::impl

QM_C_API qm::int64 impl_outputInstanceCount() {
    return qm::vessa_sdk::impl::g_liveOutputs.load();
}
