#include "sdk/model/input.h"

#include <cstring>
#include <string>
#include <string_view>

#include "corelib/log.h"
#include "corelib/string_impl.h"
#include "sdk/model/frozen_paths.h"
#include "sdk/model/live_counts.h"
#include "sdk/model/node.h"
#include "sdk/model/output.h"
#include "sdk/values/attr_info.h"
#include "sdk/values/block_pool.h"
#include "sdk/values/value_elements.h"

namespace qm::vessa_sdk::impl {

namespace {

// The three parts as one text, built in one allocation: saving and lookups by path make the paths
// of many inputs.
String joinedPath(const String& prefix, std::string_view separator, const String& name) {
    const uint64 length = prefix.len() + separator.size() + name.len();
    if (length == 0) return String();
    char local[256];
    std::string spilled;
    char* text = local;
    if (length > sizeof local) {
        spilled.resize(length);
        text = spilled.data();
    }
    std::memcpy(text, prefix.buf(), prefix.len());
    std::memcpy(text + prefix.len(), separator.data(), separator.size());
    std::memcpy(text + prefix.len() + separator.size(), name.buf(), name.len());
    return String(text, length);
}

}  // namespace

namespace {

// Whether `text` brings the "._meta" (any case) that marks meta inputs, where `dotted` joins it to
// what precedes it with a dot. Most names hold no underscore and are passed over at once.
bool bringsMetaMark(const String& text, bool dotted) {
    static const String kMark("._meta");
    static const String kMarkAfterDot("_meta");
    if (qm::impl::bytesOf(text).find('_') == std::string_view::npos) return false;
    return text.contains(kMark, true) || (dotted && text.startsWith(kMarkAfterDot, true));
}

bool bringsMetaMark(const InputName& name, bool dotted) {
    return name.bytes().find('_') != std::string_view::npos && bringsMetaMark(name.text(), dotted);
}

}  // namespace

void* Input::operator new(std::size_t size) {
    return poolOf<Input>().allocate(size);
}

void Input::operator delete(void* block, std::size_t size) {
    poolOf<Input>().release(block, size);
}

Input::Input(Node* node, Input* parent, const String& name, AttrType type, AttrType elementType)
    : m_name(name), m_node(node), m_parent(parent), m_value(type) {
    if (type == AttrType_Array) m_value.payload[Value::kElementTypeWord] = elementType;
    refreshPath();
    // The new value is the blank one of its kind, which the shared blank description keeps as
    // its default: the input takes a description of its own only when it is described further.
    m_info = AttrInfo::blank(type);
    if (m_info) m_info->incRef();
    countLive(Live::Inputs, 1);
}

Input::Input(const Input& source, Node* node, Input* parent, const String* rename)
    : m_info(source.m_info),
      m_name(rename ? InputName(*rename) : source.m_name),
      m_node(node),
      m_parent(parent),
      m_value(source.m_value) {
    if (m_info) m_info->incRef();
    // The elements the value names are still the source's: only this input's own flag is set.
    // A source of the same name that is no meta input has no mark in its name.
    const bool markInName = (source.m_meta || rename) && bringsMetaMark(m_name, dotted());
    m_meta = markInName || metaAbove();
    countLive(Live::Inputs, 1);
}

// Elements that a handle keeps alive outlive their parent: they are left detached, never
// pointing at the parent or node that is going away.
Input::~Input() {
    freezeHeldPaths();
    attachTo(nullptr);
    m_parent = nullptr;
    if (hasElements())
        for (uint64 i = 0; i < elementCount(); ++i) element(i)->m_parent = nullptr;
    releaseHeldNode();
    m_value.clear();
    if (m_info) m_info->decRef();
    if (m_pathFrozen) frozen_paths::forget(this);
    countLive(Live::Inputs, -1);
}

// ---- Identity ----

interfaces::IInput* Input::parent() const {
    return m_parent;
}

interfaces::INode* Input::node() const {
    return m_node;
}

uint64 Input::index() const {
    interfaces::IInputContainer* container = m_parent;
    if (!container) container = m_node;
    if (container)
        for (uint64 i = 0; i < container->inputCount(); ++i)
            if (container->input(i) == this) return i;
    logError("Input::index() called on orphan input '%s', returning 0.", path().buf());
    return 0;
}

String Input::typeString() const {
    if (m_value.tag == AttrType_Buffer) {
        BufRef defaultBuffer;
        defaultAsBuffer(defaultBuffer);
        return String(dataTypeName(defaultBuffer.type)) + "[]";
    }
    if (m_value.tag == AttrType_Array) return String(attrTypeName(arrayType())) + "[]";
    return attrTypeName(m_value.tag);
}

AttrType Input::arrayType() const {
    if (m_value.tag != AttrType_Array) return AttrType_Null;
    return static_cast<AttrType>(m_value.payload[Value::kElementTypeWord]);
}

DataType Input::bufferType() const {
    if (m_value.tag != AttrType_Buffer) return DataType::Null;
    return static_cast<DataType>(m_value.payload[Value::kElementTypeWord]);
}

bool Input::isBuffer(DataType elementType) const {
    return m_value.tag == AttrType_Buffer &&
           (elementType == DataType::Null || elementType == bufferType());
}

bool Input::isArray(AttrType elementType) const {
    return m_value.tag == AttrType_Array &&
           (elementType == AttrType_Null || elementType == arrayType());
}

bool Input::isArrayElement(AttrType elementType) const {
    return m_parent && m_parent->isArray(elementType);
}

bool Input::isObjectArray() const {
    return isArray(AttrType_Object);
}

bool Input::containsElement(interfaces::IInput* candidate) const {
    if (m_value.tag != AttrType_Array) return false;
    for (uint64 i = 0; i < elementCount(); ++i)
        if (element(i) == candidate) return true;
    return false;
}

void Input::attachTo(Node* node) {
    m_node = node;
    if (!hasElements()) return;
    for (uint64 i = 0; i < elementCount(); ++i) element(i)->attachTo(node);
}

String Input::path() const {
    if (m_pathFrozen) return frozen_paths::of(this);
    if (m_parent && m_parent->isArray(AttrType_Null))
        return joinedPath(m_parent->path(), "", m_name.text());
    return joinedPath(m_parent ? m_parent->path()
                      : m_node ? m_node->name()
                               : String(),
                      ".", m_name.text());
}

// Only what a handle or record keeps alive needs its path after the links are gone.
void Input::freezeHeldPaths() {
    if (refCount() > 1 && !m_pathFrozen) {
        const String frozen = path();
        if (!frozen.isEmpty()) {
            frozen_paths::keep(this, frozen);
            m_pathFrozen = true;
        }
    }
    if (!hasElements()) return;
    for (uint64 i = 0; i < elementCount(); ++i) element(i)->freezeHeldPaths();
}

bool Input::dotted() const {
    return !(m_parent && m_parent->isArray(AttrType_Null));
}

bool Input::metaAbove() const {
    return m_parent ? m_parent->m_meta : m_node && bringsMetaMark(m_node->nameText(), false);
}

// A meta input is one whose path holds the mark. Element names are "[n]", so the mark never
// spans two names: it lies in the parent's path or in this input's own part.
void Input::refreshPath() {
    if (m_pathFrozen) {
        frozen_paths::forget(this);
        m_pathFrozen = false;
    }
    m_meta = metaAbove() || bringsMetaMark(m_name, dotted());
    if (!hasElements()) return;
    for (uint64 i = 0; i < elementCount(); ++i) element(i)->refreshPath();
}

// ---- Labels, help and accepted types ----

String Input::label(const String& lang) const {
    if (isArrayElement(AttrType_Null)) return m_name.text();
    if (!m_info) return m_name.text();
    const String text = m_info->label(lang);
    return text.isEmpty() ? m_name.text().titleCased(true) : text;
}

String Input::help(const String& lang) const {
    return m_info ? m_info->help(lang) : String();
}

// An array element whose own description lists no accepted types answers through its array.
bool Input::acceptsThroughParent() const {
    return isArrayElement(AttrType_Null) && (!m_info || m_info->accepted().empty());
}

bool Input::accepts(const String& nodeType) const {
    if (acceptsThroughParent()) return m_parent->accepts(nodeType);
    return m_info && m_info->accepts(nodeType);
}

bool Input::accepts(interfaces::INode* node) const {
    if (acceptsThroughParent()) return m_parent->accepts(node);
    return m_info && m_info->accepts(node);
}

StringVector Input::accepted() const {
    if (acceptsThroughParent()) return m_parent->accepted();
    return m_info ? m_info->accepted() : StringVector();
}

// ---- The stored value ----

bool Input::assignValue(const Value& value) {
    if (value.tag != m_value.tag && m_value.tag != AttrType_Null) {
        logWarning("Cannot assign %s %s to %s %s.", attrTypeName(value.tag),
                   value.toLiteral().buf(), attrTypeName(m_value.tag), path().buf());
        return false;
    }
    releaseHeldNode();
    m_value.clear();
    m_value = value;
    trackHeldNode();
    if (hasElements()) {
        // The elements taken over become this input's own.
        for (uint64 i = 0; i < elementCount(); ++i) {
            element(i)->m_parent = this;
            element(i)->attachTo(m_node);
        }
        refreshPath();
    }
    if (m_node) m_node->setDirty(true);
    return true;
}

void Input::releaseValue() {
    switch (m_value.tag) {
        case AttrType_Buffer:
        case AttrType_Array: {
            // The buffer's data type and the array's element kind stay.
            const uint64 elementType = m_value.payload[Value::kElementTypeWord];
            m_value.clear();
            m_value.payload[Value::kElementTypeWord] = elementType;
            break;
        }
        case AttrType_Object:
            for (uint64 i = 0; i < elementCount(); ++i) element(i)->releaseValue();
            break;
        default:
            break;
    }
}

void Input::storeValueAsDefault() {
    AttrInfo::storeDefault(m_info, m_value);
}

void releaseElement(Input* element) {
    element->decRef();
}

uint64 elementHash(const Input* element, const StringVector& excludedTypes) {
    return element->hash(excludedTypes);
}

}  // namespace qm::vessa_sdk::impl

QM_C_API qm::int64 impl_inputInstanceCount() {
    using namespace qm::vessa_sdk::impl;
    return liveCount(Live::Inputs);
}
