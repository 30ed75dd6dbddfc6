/*
 * Keeps the connections between one output and the inputs it feeds, and runs the owning node's
 * evaluation when the output is read as a typed value. Connecting passes through the checks, then
 * `link`, which updates the list, the input's back pointer and its remembered place together;
 * disconnecting undoes the same three. The list may have empty places, so its size and the
 * connected count can differ until `squeeze` closes the gaps. Typed reads meet in `evaluateInto`,
 * either straight into the caller's result or through a `Value` of the output's own kind. Labels,
 * help and accepted node types come from a description that several outputs may share.
 */
#include "sdk/model/output.h"

#include <atomic>

#include "corelib/log.h"
#include "sdk/api/interfaces/i_attr_info.h"
#include "sdk/model/holed_list.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/values/attr_info.h"
#include "sdk/values/eval_ctx.h"

namespace qm::vessa_sdk::impl {

namespace {

// Raised by both constructors and lowered by the destructor; atomic, so outputs may come and go on
// different threads without losing a count.
std::atomic<int32> g_liveOutputs{0};

}  // namespace

Output::Output(Node* node, const String& name, AttrType type)
    : m_name(name), m_type(type), m_node(node) {
    m_ownerNode = node;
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
    m_ownerNode = node;
    incRef();
    updatePath();
    g_liveOutputs.fetch_add(1);
}

// Built through the data type constructor, which logs nothing, and given its real kind afterwards,
// so copying a definition of an unsupported kind does not log the error again.
Output* Output::cloneFor(const Output& definition, Node* node) {
    auto* copy = new Output(node, definition.m_name, definition.m_dataType);
    copy->m_type = definition.m_type;
    copy->setAttrInfo(definition.m_info);
    return copy;
}

// Lets go of the connected inputs without telling anybody: the output's node is going away.
Output::~Output() {
    ds::Vector<Input*> inputs;
    // The list is emptied before any reference is dropped, so whatever the releases set off finds
    // an output without connections, not a half-released list.
    inputs.swap(m_inputs);
    m_connectedCount = 0;
    for (Input* input : inputs) {
        if (!input) continue;
        // The back pointer goes first because `decRef` may destroy the input.
        input->setConnectedOutput(nullptr);
        input->decRef();
    }
    if (m_info) m_info->decRef();
    g_liveOutputs.fetch_sub(1);
}

// The path is stored, not computed on each read, so it has to be refreshed here after the node's
// name changes or the output moves to another node. Without a node it is the bare name.
void Output::updatePath() {
    m_path = m_node ? m_node->name() + "." + m_name : m_name;
}

// ---- Connections ----

bool Output::connectedTo(interfaces::IInput* input) const {
    // Constant time: the input remembers its place, and the list is asked whether that place
    // really holds it. The place may belong to another output's list, hence the bounds check and
    // the pointer comparison.
    const auto* listed = static_cast<const Input*>(input);
    const uint64 place = listed ? listed->outputPlace() : 0;
    return listed && place < m_inputs.size() && m_inputs[place] == listed;
}

// Ignores case. Inputs of different nodes can share a name; the earliest connected one is
// returned.
interfaces::IInput* Output::input(const String& name) const {
    for (Input* input : m_inputs)
        if (input && input->name().compareNoCase(name) == 0) return input;
    return nullptr;
}

interfaces::IInput* Output::input(uint64 index) const {
    // `index` counts connected inputs, not places. With places [a, empty, b] the count is 2, and
    // index 1 must give b, so the gaps are closed before the list is read.
    if (index < m_connectedCount) {
        squeeze();
        return m_inputs[index];
    }
    logError("Index (%s) out of range for %s '%s' [count=%s].", String(index).buf(),
             attrTypeName(m_type), m_name.buf(), String(m_connectedCount).buf());
    return nullptr;
}

// The range tests rely on the order of the AttrType enumerators, so inserting or moving one can
// change what connects. The relation is not symmetric: a Bool output feeds a Real input, but a
// Real output does not feed a Bool one.
bool typesConnect(AttrType inputType, AttrType outputType) {
    const auto isVector = [](AttrType type) {
        return type >= AttrType_Vec2 && type <= AttrType_Rgba;
    };
    if (inputType == outputType) return true;
    switch (outputType) {
        case AttrType_Bool:
        case AttrType_Int:
        case AttrType_UInt:
            return inputType >= AttrType_Bool && inputType <= AttrType_Real;
        case AttrType_Real:
            return inputType == AttrType_Int || inputType == AttrType_UInt || isVector(inputType);
        case AttrType_Mat3:
        case AttrType_Mat4:
            return inputType == AttrType_Mat3 || inputType == AttrType_Mat4;
        default:
            return isVector(outputType) && isVector(inputType);
    }
}

namespace {}  // namespace

void logConnectionRefusal(const char* format, const Input* input, const Output* output) {
    logError(format, attrTypeName(input->type()), input->path().buf(), attrTypeName(output->type()),
             output->path().buf());
}

bool Output::canConnect(interfaces::IInput* input) const {
    const auto* target = dynamic_cast<const Input*>(input);
    if (!target || !m_node) return false;
    Node* inputNode = target->ownerNode();
    if (!inputNode || inputNode == m_node || inputNode->scene(false) != m_node->scene(false))
        return false;
    // The cycle test asks whether this node already depends on the input's node. If A feeds B,
    // joining B's output to A's input finds that B depends on A and is refused. The type test
    // comes first because it is cheap, while the other may walk much of the graph.
    return typesConnect(target->type(), m_type) && !Node::dependsOn(m_node, inputNode);
}

bool Output::connect(interfaces::IInput* input) {
    auto* target = dynamic_cast<Input*>(input);
    if (!target || !m_node || !target->ownerNode() || target->ownerNode() == m_node) return false;
    // Returning here keeps an input from being listed and counted twice, and sends no
    // notification.
    if (connectedTo(target)) return true;
    if (target->ownerNode()->scene(false) != m_node->scene(false)) {
        logConnectionRefusal("Cannot connect %s '%s' to %s '%s': different scenes.", target, this);
        return false;
    }
    if (!typesConnect(target->type(), m_type)) {
        logConnectionRefusal("Cannot connect %s '%s' to %s '%s': incompatible types.", target,
                             this);
        return false;
    }
    // Every other reason `canConnect` has to refuse was ruled out above, so a refusal here can
    // only mean a cycle.
    if (!canConnect(target)) {
        logError("Cannot connect '%s' to '%s': would create a cycle.", target->path().buf(),
                 m_path.buf());
        return false;
    }
    link(target, m_node);
    return true;
}

// The previous output's list lets go of the input only after the notification, so the input
// stays alive through it even when no one else holds it.
void Output::link(Input* input, Node* notified) {
    Output* previous = input->connectedOutput();
    // Must come before the new place is set: `unlist` finds the input in the previous list by the
    // place it still remembers.
    if (previous) previous->unlist(input);
    input->incRef();
    // The size before the push is where the input lands, empty places included: with three places
    // and two inputs it gets place 3, and the count becomes 3.
    input->setOutputPlace(m_inputs.size());
    m_inputs.push_back(input);
    ++m_connectedCount;
    input->setConnectedOutput(this);
    // By now the list, the count and the input's pointer agree, so the node sees the finished
    // connection.
    if (notified) notified->notifyInputConnected(input, this, previous);
    if (previous) input->decRef();
}

bool Output::disconnect(interfaces::IInput* input) {
    auto* connectedInput = static_cast<Input*>(input);
    if (!connectedTo(input)) return false;
    unlist(connectedInput);
    connectedInput->setConnectedOutput(nullptr);
    if (Node* node = connectedInput->ownerNode())
        node->notifyInputConnected(connectedInput, nullptr, this);
    // Released last, since this may be the final reference and the notification still uses the
    // input.
    connectedInput->decRef();
    return true;
}

// The input must be in this list. Its reference is not dropped here; that is left to the caller.
void Output::unlist(Input* input) {
    m_inputs[input->outputPlace()] = nullptr;
    --m_connectedCount;
    // The slack of 8 spares short lists: with 4 inputs left the gaps are closed only from 17
    // places on. Longer lists pay for each pass with the many removals before it.
    if (m_inputs.size() > 2 * m_connectedCount + 8) squeeze();
}

void Output::squeeze() const {
    if (m_inputs.size() == m_connectedCount) return;
    // Inputs that move are told their new place; otherwise `connectedTo` would no longer find
    // them.
    squeezeHoles(m_inputs, [](Input* input, uint64 place) { input->setOutputPlace(place); });
}

// ---- Typed reads ----

// A read runs the node's Eval entry point for this output, on the caller's context (a fresh one
// without it) that names this output and its node's data record for the length of the call.
bool Output::evaluateInto(void* out, EvalCtx* ctx) const {
    // The fresh context lives on this frame until the nested call returns. `out` must point to a
    // value of the output's own kind, as its type is lost here.
    if (!ctx) {
        EvalCtx fresh = EvalCtx::make(this);
        return evaluateInto(out, &fresh);
    }
    if (!m_node) return false;
    EvalCtx::EvalScope scope(ctx, this);
    return m_node->nodeEval(ctx, out);
}

bool Output::evaluateAsOwnKind(Value& value, EvalCtx* ctx) const {
    value = Value(m_type);
    switch (m_type) {
// A word with such a probe gets no case below, so String, Node and Buffer outputs fall to the
// default and return false.
#define VESSA_SDK_OUTPUT_NOT_EVALUATED_String ~, 1
#define VESSA_SDK_OUTPUT_NOT_EVALUATED_Node ~, 1
#define VESSA_SDK_OUTPUT_NOT_EVALUATED_Buffer ~, 1
#define VESSA_SDK_OUTPUT_EVALUATE_CASE(Word, Type)                              \
    VESSA_SDK_WORD_CHOICE(                                                      \
        VESSA_SDK_OUTPUT_NOT_EVALUATED_##Word, case AttrType_##Word             \
        : {                                                                     \
            Type evaluated = typedDefault<Type>();                              \
            return evaluateInto(&evaluated, ctx) && value.set##Word(evaluated); \
        }, )
        VESSA_SDK_TYPED_VALUES(VESSA_SDK_OUTPUT_EVALUATE_CASE)
#undef VESSA_SDK_OUTPUT_EVALUATE_CASE
#undef VESSA_SDK_OUTPUT_NOT_EVALUATED_String
#undef VESSA_SDK_OUTPUT_NOT_EVALUATED_Node
#undef VESSA_SDK_OUTPUT_NOT_EVALUATED_Buffer
        default:
            return false;
    }
}

// The entry point writes a value of the output's own kind. A read of that kind hands it the
// caller's result; a read of another kind hands it a value of the output's kind, converted as
// the read table converts it (or refused), so nothing is ever written past a smaller result.
#define VESSA_SDK_OUTPUT_IMPL_READ_PROBE_Buffer ~, 1
// Reading an Int output as Real evaluates an Int into `own` and converts it through `getReal`. A
// String output can be read as String, but any other read fails, because `evaluateAsOwnKind` has
// no case for it.
#define VESSA_SDK_OUTPUT_IMPL_READ(Word, Type)                                   \
    VESSA_SDK_WORD_CHOICE(                                                       \
        VESSA_SDK_OUTPUT_IMPL_READ_PROBE_##Word,                                 \
        bool Output::as##Word(Type& out, EvalCtx* ctx) const {                   \
            if (m_type == AttrType_##Word) return evaluateInto(&out, ctx);       \
            Value own;                                                           \
            const bool read = evaluateAsOwnKind(own, ctx) && own.get##Word(out); \
            own.clear();                                                         \
            return read;                                                         \
        }, )
VESSA_SDK_TYPED_VALUES(VESSA_SDK_OUTPUT_IMPL_READ)
#undef VESSA_SDK_OUTPUT_IMPL_READ
#undef VESSA_SDK_OUTPUT_IMPL_READ_PROBE_Buffer

// The entry point fills a reference of its own, which reaches `out` only on success.
bool Output::asBuffer(BufRef& out, EvalCtx* ctx) const {
    // Only Buffer outputs are given a data type, so this also turns away every other kind.
    if (m_dataType == DataType::Null) return false;
    BufRef evaluated;
    if (!evaluateInto(&evaluated, ctx)) return false;
    out = evaluated;
    return true;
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

uint64 Output::index() const {
    if (m_node)
        for (uint64 i = 0; i < m_node->outputCount(); ++i)
            if (m_node->output(i) == this) return i;
    // The returned 0 is also the first output's index, so callers that may hold an orphan should
    // check `node()` first.
    logError("Output::index() called on orphan output '%s', returning 0.", m_path.buf());
    return 0;
}

// A Null element type matches a buffer of any element type.
bool Output::isBuffer(DataType elementType) const {
    return m_type == AttrType_Buffer &&
           (elementType == DataType::Null || elementType == m_dataType);
}

bool Output::setAttrInfo(interfaces::IAttrInfo* info) {
    // The new reference is taken before the old one is dropped, so setting the description already
    // held cannot destroy it in between.
    if (info) info->incRef();
    if (m_info) m_info->decRef();
    m_info = info;
    return true;
}

bool Output::accepts(const String& nodeType) const {
    return m_info && m_info->accepts(nodeType);
}

bool Output::accepts(interfaces::INode* node) const {
    return m_info && m_info->accepts(node);
}

StringVector Output::accepted() const {
    return m_info ? m_info->accepted() : StringVector();
}

AttrInfo* Output::mutableInfo() {
    // Clones share their definition's description, so each setter goes through here to keep its
    // change from showing in the others.
    return AttrInfo::detachIfShared(m_info);
}

// An output never makes a description of its own: the writers need the definition's.
bool Output::setAccepted(const StringVector& nodeTypes) {
    AttrInfo* info = mutableInfo();
    return info && info->setAccepted(nodeTypes);
}

String Output::label(const String& lang) const {
    // There are two fallbacks: the plain name without a description, and the title-cased name when
    // the description has no text for the language.
    if (!m_info) return m_name;
    const String text = m_info->label(lang);
    return text.isEmpty() ? m_name.titleCased(true) : text;
}

bool Output::setLabel(const String& text, const String& lang) {
    AttrInfo* info = mutableInfo();
    return info && info->setLabel(text, lang);
}

String Output::help(const String& lang) const {
    return m_info ? m_info->help(lang) : String();
}

bool Output::setHelp(const String& text, const String& lang) {
    AttrInfo* info = mutableInfo();
    return info && info->setHelp(text, lang);
}

}  // namespace qm::vessa_sdk::impl

QM_C_API qm::int64 impl_outputInstanceCount() {
    return qm::vessa_sdk::impl::g_liveOutputs.load();
}
