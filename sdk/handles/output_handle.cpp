#include "sdk/api/output_handle.h"

#include "sdk/values/eval_ctx.h"
#include "sdk/api/interfaces/i_attr.h"
#include "sdk/model/output.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk {

// ---- Readers ----

// Reads run per shading sample: a local result and no allocation, lock or log of the handle's.
#define VESSA_SDK_OUTPUT_HANDLE_READ(Word, Type)                                   \
    VESSA_SDK_HANDLE_VALUE_TYPE(Word, Type) Output::as##Word(EvalCtx* ctx) const { \
        Type out = typedDefault<Type>();                                           \
        if (m_impl && m_impl->as##Word(out, ctx))                                  \
            return VESSA_SDK_HANDLE_VALUE_TYPE(Word, Type)(out);                   \
        return VESSA_SDK_HANDLE_VALUE_TYPE(Word, Type)(typedDefault<Type>());      \
    }
VESSA_SDK_TYPED_VALUES(VESSA_SDK_OUTPUT_HANDLE_READ)
#undef VESSA_SDK_OUTPUT_HANDLE_READ

namespace {

// The value an output of `type` is evaluated as for a sample, in the reader of that kind; Null
// for the kinds that give no colour.
AttrType sampledKind(AttrType type) {
    switch (type) {
        case AttrType_Vec3:
        case AttrType_Pos3:
            return AttrType_Vec3;
        case AttrType_Vec4:
        case AttrType_Quat:
            return AttrType_Vec4;
        case AttrType_Rgba:
            return AttrType_Rgba;
        case AttrType_Vec2:
        case AttrType_Pos2:
            return AttrType_Vec2;
        default:
            return AttrType_Null;
    }
}

// Evaluates `output` in `ctx` with the reader of `kind` into a value of that kind.
template <class T>
bool evaluateAs(const interfaces::IOutput& output, EvalCtx& ctx,
                bool (interfaces::IOutput::*read)(T&, EvalCtx*) const,
                bool (impl::Value::*store)(T), impl::Value& value) {
    T evaluated = typedDefault<T>();
    return (output.*read)(evaluated, &ctx) && (value.*store)(evaluated);
}

}  // namespace

// The colour conversion is the node model's, so a vector of 0..255 reads here as it does
// through a colour input.
math::Rgba Output::sample(math::Vec2 uv) const {
    math::Rgba colour = typedDefault<math::Rgba>();
    const AttrType kind = sampledKind(type());
    if (kind == AttrType_Null) return colour;
    EvalCtx ctx = EvalCtx::make(m_impl);
    ctx.setLocalPosition(math::Pos3(uv.x, uv.y, 0.0));
    ctx.setUV0(float(uv.x), float(uv.y));
    ctx.useScratchUVs();
    impl::Value value(kind);
    bool evaluated = false;
    switch (kind) {
        case AttrType_Vec3:
            evaluated = evaluateAs(*m_impl, ctx, &interfaces::IOutput::asVec3,
                                   &impl::Value::setVec3, value);
            break;
        case AttrType_Vec4:
            evaluated = evaluateAs(*m_impl, ctx, &interfaces::IOutput::asVec4,
                                   &impl::Value::setVec4, value);
            break;
        case AttrType_Rgba:
            evaluated = evaluateAs(*m_impl, ctx, &interfaces::IOutput::asRgba,
                                   &impl::Value::setRgba, value);
            break;
        default:
            evaluated = evaluateAs(*m_impl, ctx, &interfaces::IOutput::asVec2,
                                   &impl::Value::setVec2, value);
            break;
    }
    if (!evaluated || !value.getRgba(colour)) return typedDefault<math::Rgba>();
    return colour;
}

// ---- Connections and hashing ----

bool Output::canConnect(Input input) const {
    return m_impl && m_impl->canConnect(input.impl());
}

bool Output::connect(Input input) {
    return m_impl && m_impl->connect(input.impl());
}

bool Output::operator+=(Input input) {
    return connect(input);
}

void Output::disconnect(Input input) {
    if (m_impl) m_impl->disconnect(input.impl());
}

void Output::operator-=(Input input) {
    disconnect(input);
}

bool Output::connected() const {
    return m_impl && m_impl->connected();
}

bool Output::connectedTo(Input input) const {
    return m_impl && m_impl->connectedTo(input.impl());
}

uint64 Output::inputCount() const {
    return m_impl ? m_impl->inputCount() : 0;
}

Input Output::input(uint64 index) const {
    return m_impl ? Input(m_impl->input(index)) : Input();
}

Input Output::operator[](uint64 index) const {
    return input(index);
}

InputVector Output::inputs() const {
    InputVector result;
    for (uint64 i = 0; i < inputCount(); ++i) result.push_back(input(i));
    return result;
}

DataType Output::bufferType() const {
    return m_impl ? m_impl->bufferType() : DataType::Null;
}

uint64 Output::hash(StringVector ignore) const {
    return m_impl ? m_impl->hash(ignore) : 0;
}

int64 Output::instanceCount() {
    return impl_outputInstanceCount();
}

}  // namespace qm::vessa_sdk
