/*
 * Implements the input handle as a thin layer over the object it points to. Methods test the
 * pointer first, and an orphan answers with an empty handle, false, or a neutral value. Typed
 * readers and writers are generated from one list of value types, so they stay in step with each
 * other. Enum items, precision, step and units live in a separate description: readers take it
 * through infoOf, writers through writableInfoOf, which first makes it the input's own.
 */
#include "sdk/api/input_handle.h"

#include "sdk/api/interfaces/i_attr.h"
#include "sdk/api/interfaces/i_attr_info.h"
#include "sdk/api/interfaces/i_enum_item.h"
#include "sdk/model/input.h"
#include "sdk/values/attr_info.h"
#include "sdk/values/value.h"

namespace qm::vessa_sdk {

// ---- Readers ----

// Reads run per shading sample: a local result and no allocation, lock or log of the handle's.
#define VESSA_SDK_INPUT_HANDLE_READ(Word, Type)                                                  \
    VESSA_SDK_HANDLE_VALUE_TYPE(Word, Type) Input::as##Word(bool evaluate, EvalCtx* ctx) const { \
        Type out = typedDefault<Type>();                                                         \
        if (m_impl && m_impl->as##Word(out, evaluate, ctx))                                      \
            return VESSA_SDK_HANDLE_VALUE_TYPE(Word, Type)(out);                                 \
        return VESSA_SDK_HANDLE_VALUE_TYPE(Word, Type)(typedDefault<Type>());                    \
    }
// A failed read returns a newly made default and not the local result, so anything the operation
// left there before failing does not reach the caller.
VESSA_SDK_TYPED_VALUES(VESSA_SDK_INPUT_HANDLE_READ)
#undef VESSA_SDK_INPUT_HANDLE_READ

// ---- Writers ----

namespace {

// What the operation takes for a value of the handle's type: the object behind a Node handle.
template <class T>
const T& operationArgument(const T& value) {
    return value;
}
// Chosen over the template because the writers pass a parameter that is not const, which binds
// better to Node& than to const T&. Making that parameter const would silently select the template
// and pass the handle itself.
interfaces::INode* operationArgument(Node& node) {
    return node.impl();
}

}  // namespace

// Each spelling of a write makes the operation's call itself: passing its value on to another
// spelling would copy it, and a copy of a Node handle counts a reference twice more.
#define VESSA_SDK_INPUT_HANDLE_WRITE_CALL(Word) \
    m_impl && m_impl->set##Word(operationArgument(value))
// The probes mark the two words for which the choice below goes the other way from the rest: one
// side of it holds set and operator=, the other is empty. Changing a probe changes which overloads
// are defined, and these must match the class declaration.
#define VESSA_SDK_INPUT_HANDLE_WRITE_PROBE_Int ~, 1
#define VESSA_SDK_INPUT_HANDLE_WRITE_PROBE_UInt ~, 1
#define VESSA_SDK_INPUT_HANDLE_WRITE(Word, Type)                                 \
    bool Input::set##Word(VESSA_SDK_HANDLE_VALUE_TYPE(Word, Type) value) {       \
        return VESSA_SDK_INPUT_HANDLE_WRITE_CALL(Word);                          \
    }                                                                            \
    VESSA_SDK_WORD_CHOICE(                                                       \
        VESSA_SDK_INPUT_HANDLE_WRITE_PROBE_##Word,                               \
        bool Input::set(VESSA_SDK_HANDLE_VALUE_TYPE(Word, Type) value) {         \
            return VESSA_SDK_INPUT_HANDLE_WRITE_CALL(Word);                      \
        } void Input::operator=(VESSA_SDK_HANDLE_VALUE_TYPE(Word, Type) value) { \
            VESSA_SDK_INPUT_HANDLE_WRITE_CALL(Word);                             \
        }, )
// Each set method reports false for an orphan or a refused value. The assignment operators make
// the same call but drop the answer, so a caller who needs to know must use a set method.
VESSA_SDK_TYPED_VALUES(VESSA_SDK_INPUT_HANDLE_WRITE)
#undef VESSA_SDK_INPUT_HANDLE_WRITE
#undef VESSA_SDK_INPUT_HANDLE_WRITE_CALL
#undef VESSA_SDK_INPUT_HANDLE_WRITE_PROBE_Int
#undef VESSA_SDK_INPUT_HANDLE_WRITE_PROBE_UInt

// The characters go to the operation as they are; the String forms reach it through the
// operation that takes a String.
bool Input::set(const char* text) {
    return m_impl && m_impl->set(text);
}

bool Input::setString(const char* text) {
    // Builds a String and goes through the typed writer, unlike set(const char*), which hands over
    // the raw characters.
    return setString(String(text));
}

bool Input::set(Input other) {
    // Only the handle is tested here; an orphan as the other input reaches the operation as a null
    // pointer.
    return m_impl && m_impl->set(other.impl());
}

// ---- Connections ----

bool Input::canConnect(Output output) const {
    return m_impl && m_impl->canConnect(output.impl());
}

bool Input::connect(Output output) {
    // An orphan output is passed on as null and not refused here, which lets the operation treat
    // it as a request to disconnect.
    return m_impl && m_impl->connect(output.impl());
}

void Input::operator|=(Output output) {
    // The result is lost; use connect() where a refusal matters.
    connect(output);
}

void Input::disconnect() {
    if (m_impl) m_impl->disconnect();
}

bool Input::connected() const {
    return m_impl && m_impl->connected();
}

Output Input::output() const {
    return m_impl ? Output(m_impl->output()) : Output();
}

bool Input::canDisableOutput() const {
    return m_impl && m_impl->canDisableOutput();
}

bool Input::outputDisabled() const {
    return m_impl && m_impl->outputDisabled();
}

bool Input::disableOutput(bool disable) {
    return m_impl && m_impl->disableOutput(disable);
}

Output Input::disabledOutput() const {
    // Holds the output that disableOutput(true) set aside, which output() does not report during
    // that time.
    return m_impl ? Output(m_impl->disabledOutput()) : Output();
}

bool Input::isDisabledOutputMeta() const {
    return m_impl && m_impl->isDisabledOutputMeta();
}

Input Input::disabledInput() const {
    return m_impl ? Input(m_impl->disabledInput()) : Input();
}

// ---- Arrays, objects and meta inputs ----

bool Input::isArray(AttrType elementType) const {
    return m_impl && m_impl->isArray(elementType);
}

bool Input::isArrayElement(AttrType elementType) const {
    return m_impl && m_impl->isArrayElement(elementType);
}

bool Input::isObject() const {
    return m_impl && m_impl->isObject();
}

bool Input::isObjectArray() const {
    return m_impl && m_impl->isObjectArray();
}

AttrType Input::arrayType() const {
    // The Null type stands for no answer here, so a caller cannot tell an orphan from an operation
    // that itself returns Null.
    return m_impl ? m_impl->arrayType() : AttrType_Null;
}

DataType Input::bufferType() const {
    return m_impl ? m_impl->bufferType() : DataType::Null;
}

Input Input::appendElement() {
    return m_impl ? Input(m_impl->appendElement()) : Input();
}

bool Input::containsElement(Input element) const {
    // An orphan element is passed on as null; only an orphan array is answered here.
    return m_impl && m_impl->containsElement(element.impl());
}

Input Input::parent() const {
    return m_impl ? Input(m_impl->parent()) : Input();
}

bool Input::isMeta() const {
    return m_impl && m_impl->isMeta();
}

Input Input::meta(String name, AttrType type) const {
    return m_impl ? Input(m_impl->meta(name, type)) : Input();
}

// ---- Description ----

namespace {

// The input's description, asked first by every method of this block; null for an orphan and
// for an input without one.
interfaces::IAttrInfo* infoOf(interfaces::IInput* input) {
    // The cast goes sideways from one interface to another, so it needs the run-time type. A null
    // input gives a null result, which is why callers pass m_impl without testing it.
    const auto* attr = dynamic_cast<const interfaces::IAttr*>(input);
    return attr ? attr->attrInfo() : nullptr;
}

// The description a writer changes: the input's own, so that an edit reaches no other scene,
// clone or node that shared it.
interfaces::IAttrInfo* writableInfoOf(interfaces::IInput* input) {
    // An orphan, or an input of another class, fails this cast and falls back to infoOf, which
    // gives null for the orphan.
    auto* own = dynamic_cast<impl::Input*>(input);
    // The cast to the interface gives both branches of the choice one type.
    return own ? static_cast<interfaces::IAttrInfo*>(own->mutableInfo()) : infoOf(input);
}

}  // namespace

bool Input::isEnum() const {
    const auto* info = infoOf(m_impl);
    return info && info->isEnum();
}

uint64 Input::enumItemCount() const {
    const auto* info = infoOf(m_impl);
    return info ? info->enumItemCount() : 0;
}

EnumItem Input::enumItem(uint64 index) const {
    const auto* info = infoOf(m_impl);
    return info ? EnumItem(info->enumItem(index)) : EnumItem();
}

EnumItemVector Input::enumItems() const {
    EnumItemVector result;
    const auto* info = infoOf(m_impl);
    // An input without a description yields an empty vector, because the null test is part of the
    // loop condition.
    for (uint64 i = 0; info && i < info->enumItemCount(); ++i)
        result.push_back(EnumItem(info->enumItem(i)));
    return result;
}

EnumItem Input::findEnumItem(int64 value) const {
    const auto* info = infoOf(m_impl);
    // The overload follows the type of the argument: the int64, double and String forms each call
    // the matching search of the description.
    return info ? EnumItem(info->findEnumItem(value)) : EnumItem();
}

EnumItem Input::findEnumItem(double value) const {
    const auto* info = infoOf(m_impl);
    return info ? EnumItem(info->findEnumItem(value)) : EnumItem();
}

EnumItem Input::findEnumItem(String value) const {
    const auto* info = infoOf(m_impl);
    return info ? EnumItem(info->findEnumItem(value)) : EnumItem();
}

EnumItem Input::addEnumItem(int64 value, String label, String help, String lang) {
    // Must not use infoOf: an item added to a shared description would appear on the other inputs
    // that share it. The same holds for the setters below.
    auto* info = writableInfoOf(m_impl);
    return info ? EnumItem(info->addEnumItem(value, label, help, lang)) : EnumItem();
}

EnumItem Input::addEnumItem(double value, String label, String help, String lang) {
    auto* info = writableInfoOf(m_impl);
    return info ? EnumItem(info->addEnumItem(value, label, help, lang)) : EnumItem();
}

EnumItem Input::addEnumItem(String value, String label, String help, String lang) {
    auto* info = writableInfoOf(m_impl);
    return info ? EnumItem(info->addEnumItem(value, label, help, lang)) : EnumItem();
}

uint64 Input::precision() const {
    const auto* info = infoOf(m_impl);
    // Without a description the precision reads as 3, the same as if 3 had been set.
    return info ? info->precision() : 3;
}

bool Input::setPrecision(uint64 precision) {
    auto* info = writableInfoOf(m_impl);
    return info && info->setPrecision(precision);
}

double Input::step() const {
    const auto* info = infoOf(m_impl);
    // The step falls back to 1.0 and not 0, so a caller adding it to a value still moves.
    return info ? info->step() : 1.0;
}

bool Input::setStep(double step) {
    auto* info = writableInfoOf(m_impl);
    // False covers an orphan, a missing description and a value the description refused.
    return info && info->setStep(step);
}

bool Input::realtime() const {
    const auto* info = infoOf(m_impl);
    return info && info->realtime();
}

bool Input::setRealtime(bool realtime) {
    auto* info = writableInfoOf(m_impl);
    return info && info->setRealtime(realtime);
}

String Input::units() const {
    const auto* info = infoOf(m_impl);
    return info ? info->units() : String();
}

bool Input::setUnits(String units) {
    auto* info = writableInfoOf(m_impl);
    return info && info->setUnits(units);
}

// ---- Text and hashing ----

String Input::valueToString() const {
    return m_impl ? m_impl->valueToString() : String();
}

String Input::defaultToString() const {
    return m_impl ? m_impl->defaultToString() : String();
}

uint64 Input::hash(StringVector ignore) const {
    // An orphan hashes to 0, so all orphans compare equal by hash whatever names are ignored.
    return m_impl ? m_impl->hash(ignore) : 0;
}

int64 Input::instanceCount() {
    // Needs no object: the number comes from a global function and not from this handle.
    return impl_inputInstanceCount();
}

}  // namespace qm::vessa_sdk
