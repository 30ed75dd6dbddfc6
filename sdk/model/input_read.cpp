#include <cmath>
#include <type_traits>

#include "corelib/log.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/model/vector_kinds.h"
#include "sdk/values/eval_ctx.h"

// Reading an input: the typed readers, which evaluate a connected output or convert the stored
// value, and the default as literal text. Evaluated reads run per shading sample: they neither
// allocate nor log.
namespace qm::vessa_sdk::impl {

namespace {

using interfaces::IOutput;

// The output kinds whose evaluation a reader of kind `target` takes and converts.
bool admitsOutput(AttrType target, AttrType output) {
    switch (target) {
        case AttrType_Bool:
            return output == AttrType_Bool || output == AttrType_Int || output == AttrType_UInt;
        case AttrType_Int:
        case AttrType_UInt:
        case AttrType_Real:
            return output >= AttrType_Bool && output <= AttrType_Real;
        case AttrType_Mat3:
        case AttrType_Mat4:
            return output == AttrType_Mat3 || output == AttrType_Mat4;
        default:
            return isVectorKind(target) && (output == AttrType_Real || isVectorKind(output));
    }
}

// One reader of the value kinds Bool to String. `fromStored` tells whether the stored value
// answered rather than an evaluation. Only a plain read (no evaluation, no context) logs.
template <class T>
bool readTyped(const Input& input, T& out, bool evaluate, EvalCtx* ctx, AttrType kind,
               bool (Value::*convert)(T&) const, bool (IOutput::*read)(T&, EvalCtx*) const,
               bool& fromStored) {
    const Value& stored = *input.value();
    const Output* output = input.connectedOutput();
    fromStored = false;
    if (output && evaluate && stored.tag != AttrType_Node) {
        if (output->type() == kind && (output->*read)(out, ctx)) return true;
        if (admitsOutput(kind, output->type())) {
            Value evaluated;
            const bool evaluatedOk = output->evaluateAsOwnKind(evaluated, ctx);
            const bool read = evaluatedOk && (evaluated.*convert)(out);
            evaluated.clear();
            if (!evaluatedOk) out = typedDefault<T>();
            return read;
        }
    }
    fromStored = true;
    const bool plain = !evaluate && !ctx;
    if (!(stored.*convert)(out)) {
        if (plain)
            logError("Cannot read %s '%s' as %s.", attrTypeName(stored.tag), input.name().buf(),
                     attrTypeName(kind));
        return false;
    }
    if (plain && stored.tag != kind)
        logWarning("Reading %s '%s' as %s.", attrTypeName(stored.tag), input.name().buf(),
                   attrTypeName(kind));
    return true;
}

// A texture coordinate's component wrapped into [0, 1); 0 when its integer part exceeds 32 bits.
double fractionOf(double component) {
    const double whole = std::floor(component);
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) return 0.0;
    return component - whole;
}

}  // namespace

#define VESSA_SDK_INPUT_READ_PROBE_Vec2 ~, 1
#define VESSA_SDK_INPUT_READ_PROBE_Node ~, 1
#define VESSA_SDK_INPUT_READ_PROBE_Buffer ~, 1
#define VESSA_SDK_INPUT_IMPL_READ(Word, Type)                                               \
    VESSA_SDK_WORD_CHOICE(                                                                  \
        VESSA_SDK_INPUT_READ_PROBE_##Word,                                                  \
        bool Input::as##Word(Type& out, bool evaluate, EvalCtx* ctx) const {                \
            bool fromStored = false;                                                        \
            return readTyped(*this, out, evaluate, ctx, AttrType_##Word, &Value::get##Word, \
                             &IOutput::as##Word, fromStored);                               \
        }, )
VESSA_SDK_TYPED_VALUES(VESSA_SDK_INPUT_IMPL_READ)
#undef VESSA_SDK_INPUT_IMPL_READ
#undef VESSA_SDK_INPUT_READ_PROBE_Vec2
#undef VESSA_SDK_INPUT_READ_PROBE_Node
#undef VESSA_SDK_INPUT_READ_PROBE_Buffer

// An unconnected "uvCoord" input of a texture reads the coordinate of the point being shaded,
// wrapped into [0, 1) except on a texture-space transform (a "texform" or a type derived from it),
// which works on the raw coordinate.
bool Input::asVec2(math::Vec2& out, bool evaluate, EvalCtx* ctx) const {
    // The name's bytes: comparing the name itself with the literal would make a String of it.
    const bool atShadingPoint = evaluate && ctx && ctx->uvs() && m_name.bytes() == "uvCoord";
    bool fromStored = true;
    bool result = true;
    // Per shading sample an unconnected stored coordinate would only be replaced: it is not read.
    if (!atShadingPoint || m_output || m_value.tag != AttrType_Vec2)
        result = readTyped(*this, out, evaluate, ctx, AttrType_Vec2, &Value::getVec2,
                           &IOutput::asVec2, fromStored);
    if (!fromStored || !atShadingPoint) return result;
    const math::Vec2f uv = ctx->uvs()[0];
    out = math::Vec2(uv.x, uv.y);
    if (!(m_node && m_node->isTexformType()))
        out = math::Vec2(fractionOf(out.x), fractionOf(out.y));
    return result;
}

// A connection is never followed: the stored node is the answer.
bool Input::asNode(interfaces::INode*& out, bool /*evaluate*/, EvalCtx* /*ctx*/) const {
    if (m_value.tag != AttrType_Node) {
        logError("Cannot read %s '%s' as Node.", attrTypeName(m_value.tag), m_name.buf());
        return false;
    }
    return m_value.getNode(out);
}

// Only a read with a context evaluates; otherwise a view of the stored elements, valid until
// the value is next set.
bool Input::asBuffer(BufRef& out, bool evaluate, EvalCtx* ctx) const {
    out = BufRef();
    if (m_value.tag != AttrType_Buffer) {
        logError("Cannot read %s '%s' as BufRef.", attrTypeName(m_value.tag), m_name.buf());
        return false;
    }
    if (m_output && evaluate && ctx) return m_output->asBuffer(out, ctx);
    return m_value.getBuffer(out);
}

// ---- The default as text ----

namespace {

// The input's default as a value of its stored kind; a default that cannot be read is zero.
Value defaultOf(const Input& input) {
    Value value(input.type());
    switch (input.type()) {
#define VESSA_SDK_INPUT_NO_TEXT_Node ~, 1
#define VESSA_SDK_INPUT_NO_TEXT_Buffer ~, 1
#define VESSA_SDK_INPUT_DEFAULT_CASE(Word, Type)                                           \
    VESSA_SDK_WORD_CHOICE(                                                                 \
        VESSA_SDK_INPUT_NO_TEXT_##Word, case AttrType_##Word                               \
        : {                                                                                \
            Type fallback{};                                                               \
            if (!input.defaultAs##Word(fallback)) fallback = std::type_identity_t<Type>{}; \
            value.set##Word(fallback);                                                     \
            break;                                                                         \
        }, )
        VESSA_SDK_TYPED_VALUES(VESSA_SDK_INPUT_DEFAULT_CASE)
#undef VESSA_SDK_INPUT_DEFAULT_CASE
#undef VESSA_SDK_INPUT_NO_TEXT_Node
#undef VESSA_SDK_INPUT_NO_TEXT_Buffer
        default:
            break;
    }
    return value;
}

}  // namespace

String Input::defaultToString() const {
    Value value = defaultOf(*this);
    const String text = value.tag >= AttrType_Bool && value.tag <= AttrType_String
                            ? value.toLiteral()
                            : String("null");
    value.clear();
    return text;
}

}  // namespace qm::vessa_sdk::impl
