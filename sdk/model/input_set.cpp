#include <cmath>
#include <type_traits>

#include "corelib/log.h"
#include "sdk/api/interfaces/i_attr_info.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/vector_kinds.h"
#include "sdk/values/real_to_integer.h"

// Setting an input's value from numbers, vectors and matrices, from another input and from a
// typed value; resetting it to its default; stashing it against the node's modifiers. An input
// keeps its kind: a few neighbouring kinds are converted with a warning, the rest refused.
namespace qm::vessa_sdk::impl {

namespace {

// Two values of one kind hold the same setting: integers bit for bit, a Real exactly, vectors
// and matrices within 1e-12 in every component.
bool sameSetting(const Value& a, const Value& b) {
    if (a.tag == AttrType_Real) return a.component(0) == b.component(0);
    const int count = componentCount(a.tag);
    if (count == 0) return a.payload[0] == b.payload[0];
    // A matrix is read from its blocks at once (every matrix set compares); a missing block reads
    // as zeros below.
    const auto* blockA = reinterpret_cast<const double*>(a.payload[Value::kPointerWord]);
    const auto* blockB = reinterpret_cast<const double*>(b.payload[Value::kPointerWord]);
    if (a.holdsMatrix() && blockA && blockB) {
        for (int i = 0; i < count; ++i)
            if (!(std::fabs(blockA[i] - blockB[i]) < 1e-12)) return false;
        return true;
    }
    for (int i = 0; i < count; ++i)
        if (!(std::fabs(a.component(i) - b.component(i)) < 1e-12)) return false;
    return true;
}

// The value as the setters' messages show it: a colour by its components, not as bytes.
String valueText(const Value& value) {
    Value shown = value;
    if (shown.tag == AttrType_Rgba) shown.tag = AttrType_Vec4;
    return shown.describe();
}

// A Real stores what it reads as in `converted`'s vector kind: (x, x, x) for a Vec3, an opaque
// grey for an Rgba, so a write never gives a value that the same number would not read as.
void storeAsRead(const Value& real, Value& converted) {
    switch (converted.tag) {
#define VESSA_SDK_INPUT_VECTOR_KINDS(X) X(Vec2) X(Vec3) X(Vec4) X(Pos2) X(Pos3) X(Quat) X(Rgba)
#define VESSA_SDK_INPUT_STORE_AS_READ(Word) \
    case AttrType_##Word: {                 \
        math::Word read;                    \
        real.get##Word(read);               \
        converted.set##Word(read);          \
        break;                              \
    }
        VESSA_SDK_INPUT_VECTOR_KINDS(VESSA_SDK_INPUT_STORE_AS_READ)
#undef VESSA_SDK_INPUT_STORE_AS_READ
#undef VESSA_SDK_INPUT_VECTOR_KINDS
        default:
            break;
    }
}

// `incoming` as an input of kind `target` stores it. A Real becomes an integer truncated toward
// zero, saturating at the ends of the range; a vector fills the first four components, with the
// w of a point 1.
Value convertedFor(const Value& incoming, AttrType target) {
    Value converted(target);
    if (incoming.tag == AttrType_Real && (target == AttrType_Int || target == AttrType_UInt)) {
        const double truncated = std::trunc(incoming.component(0));
        converted.payload[0] = target == AttrType_Int ? static_cast<uint64>(realToInt(truncated))
                                                      : realToUInt(truncated);
    } else if (isVectorKind(incoming.tag) && isVectorKind(target)) {
        for (int i = 0; i < 4; ++i) converted.payload[i] = incoming.payload[i];
        if (incoming.tag == AttrType_Pos3) converted.setComponent(3, 1.0);
    } else if (incoming.tag == AttrType_Real && isVectorKind(target)) {
        storeAsRead(incoming, converted);
    } else {
        incoming.convertTo(converted, nullptr);
    }
    return converted;
}

}  // namespace

void Input::typeAdHoc(AttrType kind, bool announce) {
    if (m_value.tag != AttrType_Null) return;
    m_value = Value(kind);
    if (!announce) return;
    logInfo("Setting ad hoc input '%s' to type %s.", path().buf(), attrTypeName(kind));
    if (m_node) m_node->notifyInputAdded(this);
}

void Input::storeChanged(const Value& value, const Value& previous) {
    releaseHeldNode();
    m_value = value;
    trackHeldNode();
    if (m_node) m_node->notifyInputChanged(this, previous);
}

bool Input::setComponents(const Value& incoming) {
    // What is not stored goes: a matrix comes in its own block, which the input keeps.
    Value given = incoming;
    const AttrType kind = given.tag;
    if (m_value.tag == kind && sameSetting(m_value, given)) {
        given.clear();
        return true;
    }
    typeAdHoc(kind, true);
    // The previous matrix block is handed to the node's observers and undo, then freed.
    Value previous = m_value;
    if (m_value.tag == kind) {
        storeChanged(given, previous);
        previous.clear();
        return true;
    }
    if (!canConvert(kind, m_value.tag, nullptr)) {
        logError("Cannot set %s '%s' to %s [%s].", attrTypeName(m_value.tag), path().buf(),
                 attrTypeName(kind), valueText(given).buf());
        given.clear();
        return false;
    }
    logWarning("Setting %s '%s' to %s [%s].", attrTypeName(m_value.tag), path().buf(),
               attrTypeName(kind), valueText(given).buf());
    const Value converted = convertedFor(given, m_value.tag);
    given.clear();
    storeChanged(converted, previous);
    previous.clear();
    return true;
}

#define VESSA_SDK_INPUT_OWNING_String ~, 1
#define VESSA_SDK_INPUT_OWNING_Node ~, 1
#define VESSA_SDK_INPUT_OWNING_Buffer ~, 1
#define VESSA_SDK_INPUT_IMPL_WRITE(Word, Type)                             \
    VESSA_SDK_WORD_CHOICE(                                                 \
        VESSA_SDK_INPUT_OWNING_##Word, bool Input::set##Word(Type value) { \
            Value incoming(AttrType_##Word);                               \
            incoming.set##Word(value);                                     \
            return setComponents(incoming);                                \
        }, )
VESSA_SDK_TYPED_VALUES(VESSA_SDK_INPUT_IMPL_WRITE)
#undef VESSA_SDK_INPUT_IMPL_WRITE
#undef VESSA_SDK_INPUT_OWNING_String
#undef VESSA_SDK_INPUT_OWNING_Node
#undef VESSA_SDK_INPUT_OWNING_Buffer

// ---- From a typed value and from another input ----

bool Input::setValue(const Value& value) {
    const AttrType kind = value.tag;
    if (kind == AttrType_Array || kind == AttrType_Object) {
        if (m_value.tag == AttrType_Null) return assignValue(value);
        logError("Input::set does not support type %s on non-null node.", attrTypeName(kind));
        return false;
    }
    if (kind == AttrType_Null && m_value.tag == AttrType_Null) return false;
    if (kind == m_value.tag || m_value.tag == AttrType_Null) {
        typeAdHoc(kind, false);
    } else if (!canConvert(kind, m_value.tag, nullptr)) {
        logError("Cannot change type of Input '%s' from %s to %s.", path().buf(),
                 attrTypeName(m_value.tag), attrTypeName(kind));
        return false;
    }
    // A matrix of the input's own kind goes in with its block copied once, as its typed setter
    // would store it: reading it out first would only build the same block again.
    if (value.holdsMatrix() && kind == m_value.tag) {
        Value given(kind);
        given.payload[Value::kPointerWord] = value.payload[Value::kPointerWord];
        given.detachMatrix();
        return setComponents(given);
    }
    switch (kind) {
#define VESSA_SDK_INPUT_SET_VALUE_CASE(Word, Type) \
    case AttrType_##Word: {                        \
        Type typed{};                              \
        value.get##Word(typed);                    \
        return set##Word(typed);                   \
    }
        VESSA_SDK_TYPED_VALUES(VESSA_SDK_INPUT_SET_VALUE_CASE)
#undef VESSA_SDK_INPUT_SET_VALUE_CASE
        default:
            return false;
    }
}

// The other input's own reader gives its stored value without a message; connections stay.
bool Input::set(interfaces::IInput* other) {
    const auto* attr = dynamic_cast<const interfaces::IAttr*>(other);
    if (!attr) return false;
    switch (attr->type()) {
#define VESSA_SDK_INPUT_SET_FROM_CASE(Word, Type) \
    case AttrType_##Word: {                       \
        Type typed{};                             \
        other->as##Word(typed, false, nullptr);   \
        return set##Word(typed);                  \
    }
        VESSA_SDK_TYPED_VALUES(VESSA_SDK_INPUT_SET_FROM_CASE)
#undef VESSA_SDK_INPUT_SET_FROM_CASE
        default:
            return false;
    }
}

// ---- Default and stash ----

void Input::resetToDefault() {
    disconnect();
    switch (m_value.tag) {
#define VESSA_SDK_INPUT_RESET_CASE(Word, Type)                                   \
    case AttrType_##Word: {                                                      \
        Type fallback{};                                                         \
        if (!defaultAs##Word(fallback)) fallback = std::type_identity_t<Type>{}; \
        set##Word(fallback);                                                     \
        break;                                                                   \
    }
        VESSA_SDK_TYPED_VALUES(VESSA_SDK_INPUT_RESET_CASE)
#undef VESSA_SDK_INPUT_RESET_CASE
        case AttrType_Array:
            while (removeLastInput()) {
            }
            break;
        case AttrType_Object:
            for (uint64 i = 0; i < elementCount(); ++i) element(i)->resetToDefault();
            break;
        default:
            break;
    }
}

// The sibling "<name>_stash" keeps the value the user set: made from the input on the first
// call, the source of the input's value on every later one.
bool Input::stash() {
    interfaces::IInputContainer* container = m_parent;
    if (!container) container = m_node;
    if (!container) return false;
    const String name = m_name.text() + "_stash";
    if (container->hasInput(name, m_value.tag)) {
        set(container->input(name));
    } else if (interfaces::IInput* kept = container->createInput(name, m_value.tag)) {
        kept->set(this);
    }
    return true;
}

void Input::dropStash() {
    if (!m_node || m_node->modifiersActive()) return;
    interfaces::IInputContainer* container = m_parent;
    if (!container) container = m_node;
    const String name = m_name.text() + "_stash";
    if (container->hasInput(name, m_value.tag)) container->removeInput(name);
}

}  // namespace qm::vessa_sdk::impl
