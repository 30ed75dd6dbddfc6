#include <charconv>

#include "corelib/log.h"
#include "corelib/string_impl.h"
#include "sdk/api/interfaces/i_attr_info.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"

// The elements of an Array input and the members of an Object input: creation, lookup, removal
// and clearing. The list itself is the value's (value_elements.h).
namespace qm::vessa_sdk::impl {

namespace {

// The container the node value of a Node input offers, or null.
interfaces::IInputContainer* containerOfNodeValue(const Value& value) {
    interfaces::INode* node = nullptr;
    value.getNode(node);
    return dynamic_cast<interfaces::IInputContainer*>(node);
}

// "[index]": the names of the first elements are made once and shared, since a scene holds
// millions of short arrays and each name would otherwise be a block of its own. A shared name is
// handed out as it is, without a counted copy (every element appended takes one); the name of a
// later index is made in `spelled`.
const String& elementName(uint64 index, String& spelled) {
    constexpr uint64 kSharedNames = 1024;
    // Written without the formatter: the shared names are all made by the first array.
    const auto format = [](uint64 i) {
        char text[24] = {'['};
        char* end = std::to_chars(text + 1, text + sizeof(text) - 1, i).ptr;
        *end++ = ']';
        return String(text, uint64(end - text));
    };
    // Never destroyed: inputs released while the process exits still copy them. Lifelong, so
    // those copies take no count.
    static const String* const shared = [&] {
        auto* names = new String[kSharedNames];
        for (uint64 i = 0; i < kSharedNames; ++i) {
            names[i] = format(i);
            qm::impl::makeLifelong(names[i]);
        }
        return names;
    }();
    if (index < kSharedNames) return shared[index];
    spelled = format(index);
    return spelled;
}

}  // namespace

void Input::renameElements() {
    String spelled;
    for (uint64 i = 0; i < elementCount(); ++i) {
        element(i)->m_name = elementName(i, spelled);
        element(i)->refreshPath();
    }
}

// ---- Creation ----

interfaces::IInput* Input::createInput(const String& name, AttrType type) {
    if (isObject()) return createChild(name, type, AttrType_Null);
    logError("Cannot create %s '%s' in (non-object) %s '%s'.", attrTypeName(type), name.buf(),
             attrTypeName(m_value.tag), m_name.buf());
    return nullptr;
}

interfaces::IInput* Input::createArray(const String& name, AttrType elementType) {
    if (isObject()) return createChild(name, AttrType_Array, elementType);
    logError("Cannot create array<%s> '%s' in (non-object) %s '%s'.", attrTypeName(elementType),
             name.buf(), attrTypeName(m_value.tag), m_name.buf());
    return nullptr;
}

Input* Input::createChild(const String& name, AttrType type, AttrType elementType) {
    // Element names ("[n]") checked by their first byte: every element appended passes here.
    if (name.buf()[0] != '[' && !name.isSimpleCID()) {
        logError("Cannot create illegally-named Input '%s' at %s.", name.buf(), path().buf());
        return nullptr;
    }
    // An empty list has nothing to find (the first element of every array comes this way); a
    // Node input looks on the node it holds.
    if (!hasElements() || elementCount() != 0)
        if (Input* existing = findExisting(name, type, elementType, DataType::Null))
            return existing;
    auto* child = new Input(m_node, this, name, type, elementType);
    if (!appendChild(child)) {
        logError("failed to allocate space to store input '%s' on '%s'.", name.buf(), path().buf());
        child->decRef();
        return nullptr;
    }
    // An ad hoc member is announced once it has a kind.
    if (type != AttrType_Null && m_node) m_node->notifyInputAdded(child);
    return child;
}

Input* Input::findExisting(const String& name, AttrType type, AttrType elementType,
                           DataType bufferType) const {
    auto* existing = static_cast<Input*>(const_cast<Input*>(this)->lookupChild(name, false));
    if (!existing) return nullptr;
    // Another kind: the caller makes a second member of the same name.
    if (type != AttrType_Null && existing->type() != type) return nullptr;
    if (type == AttrType_Array && !existing->isArray(elementType)) {
        logWarning("Cannot re-create %s input %s as %s[].", existing->typeString().buf(),
                   existing->path().buf(), attrTypeName(elementType));
    } else if (type == AttrType_Buffer && !existing->isBuffer(bufferType)) {
        logWarning("Cannot re-create %s input %s as %s[].", existing->typeString().buf(),
                   existing->path().buf(), dataTypeName(bufferType));
    } else if (existing->type() != type) {
        logWarning("Cannot re-create %s input %s as %s.", existing->typeString().buf(),
                   existing->path().buf(), attrTypeName(type));
    }
    return existing;
}

bool Input::appendChild(Input* child) {
    return appendElementTo(m_value, child);
}

interfaces::IInput* Input::appendElement() {
    if (m_value.tag != AttrType_Array) {
        logError("Cannot append to (non-array) %s '%s'.", attrTypeName(m_value.tag), m_name.buf());
        return nullptr;
    }
    String spelled;
    if (elementCount() == 0)
        return createChild(elementName(0, spelled), arrayType(), AttrType_Null);
    // Later elements copy the structure of the first one, quietly, and then take the defaults:
    // the copied node values go at once, without the cycle test a relink would make.
    // An unconnected first element without elements of its own (the common case: node and number
    // arrays) is copied under its new name at once; any other is copied as it is named, as its
    // connections are made anew on the way, and renamed after.
    const Input& first = *element(0);
    const bool namedAtOnce = !first.m_output && !first.hasElements();
    const bool silenced = m_node && !m_node->quiet();
    if (silenced) m_node->setQuiet(true);
    Input* added = namedAtOnce
                       ? cloneNamed(first, m_node, this, elementName(elementCount(), spelled))
                       : clone(first, m_node, this);
    added->dropClonedNodeRefs();
    if (silenced) m_node->setQuiet(false);
    if (!appendChild(added)) {
        if (namedAtOnce) {
            added->m_name = first.m_name.text();
            added->refreshPath();
        }
        logError("failed to allocate space to store input '%s' on '%s'.", added->m_name.buf(),
                 path().buf());
        return added;
    }
    if (!namedAtOnce) {
        added->m_name = elementName(elementCount() - 1, spelled);
        added->refreshPath();
    }
    // Detached, the reset reaches no node and so sends nothing.
    added->attachTo(nullptr);
    added->resetToDefault();
    added->attachTo(m_node);
    if (m_node) m_node->notifyInputAdded(added);
    return added;
}

// ---- Lookup ----

interfaces::IInput* Input::lookupChild(const String& name, bool create) {
    if (m_value.tag == AttrType_Node) {
        interfaces::IInputContainer* target = containerOfNodeValue(m_value);
        return target ? target->input(name) : nullptr;
    }
    if (!hasElements()) {
        logError("Cannot retrieve '%s' from (non-array, non-object) %s '%s'.", name.buf(),
                 attrTypeName(m_value.tag), m_name.buf());
        return nullptr;
    }
    for (uint64 i = 0; i < elementCount(); ++i)
        if (element(i)->m_name == name) return element(i);
    for (uint64 i = 0; i < elementCount(); ++i)
        if (element(i)->m_name.compareNoCase(name) == 0) return element(i);
    if (!create) return nullptr;
    logInfo("Creating ad hoc input '%s'.", name.buf());
    if (isObject()) return createChild(name, AttrType_Null, AttrType_Null);
    logError("Cannot create %s '%s' in (non-object) %s '%s'.", attrTypeName(AttrType_Null),
             name.buf(), attrTypeName(m_value.tag), m_name.buf());
    return nullptr;
}

interfaces::IInput* Input::input(const String& name) {
    return lookupChild(name, true);
}

interfaces::IInput* Input::input(uint64 index) {
    if (index == ~uint64{0}) return nullptr;
    if (m_value.tag == AttrType_Node) {
        interfaces::IInputContainer* target = containerOfNodeValue(m_value);
        return target ? target->input(index) : nullptr;
    }
    if (!hasElements()) {
        logError("Cannot retrieve index %s from (non-array, non-object) %s '%s'.",
                 String(index).buf(), attrTypeName(m_value.tag), m_name.buf());
        return nullptr;
    }
    if (index < elementCount()) return element(index);
    logError("Index %s out of range for %s '%s' (count=%s).", String(index).buf(),
             attrTypeName(m_value.tag), m_name.buf(), String(elementCount()).buf());
    return nullptr;
}

bool Input::hasInput(const String& name, AttrType type) const {
    const interfaces::IInput* child = const_cast<Input*>(this)->lookupChild(name, false);
    return child && (type == AttrType_Null || static_cast<const Input*>(child)->type() == type);
}

bool Input::hasInput(uint64 index, AttrType type) const {
    const interfaces::IInput* child = const_cast<Input*>(this)->input(index);
    return child && (type == AttrType_Null || static_cast<const Input*>(child)->type() == type);
}

// ---- Removal ----

bool Input::removeInput(uint64 index) {
    auto* removed = static_cast<Input*>(input(index));
    if (!removed || !hasElements()) return false;
    removeElementFrom(m_value, index);
    if (m_value.tag == AttrType_Array) renameElements();
    if (m_node) m_node->notifyInputRemoved(removed);
    // Kept alive elsewhere, it belongs to no node any more.
    removed->freezeHeldPaths();
    removed->attachTo(nullptr);
    removed->decRef();
    return true;
}

bool Input::removeInput(const String& name) {
    if (!hasElements()) {
        logError("Cannot remove '%s' from (non-array, non-object) %s '%s'.", name.buf(),
                 attrTypeName(m_value.tag), m_name.buf());
        return false;
    }
    for (uint64 i = 0; i < elementCount(); ++i)
        if (element(i)->m_name == name) return removeInput(i);
    for (uint64 i = 0; i < elementCount(); ++i)
        if (element(i)->m_name.compareNoCase(name) == 0) return removeInput(i);
    return false;
}

bool Input::removeLastInput() {
    return elementCount() != 0 && removeInput(elementCount() - 1);
}

namespace {

// A member of the element an object array keeps: back to its description's default. Members
// without a description of their own keep their values.
void resetMember(Input& member) {
    interfaces::IAttrInfo* info = member.attrInfo();
    if (!info) return;
    switch (member.type()) {
        // Node and Buffer members are emptied rather than given the description's default.
#define VESSA_SDK_INPUT_EMPTIED_Node ~, 1
#define VESSA_SDK_INPUT_EMPTIED_Buffer ~, 1
#define VESSA_SDK_INPUT_RESET_MEMBER(Word, Type)             \
    VESSA_SDK_WORD_CHOICE(                                   \
        VESSA_SDK_INPUT_EMPTIED_##Word, case AttrType_##Word \
        : {                                                  \
            Type value;                                      \
            info->defaultAs##Word(value);                    \
            member.set##Word(value);                         \
            break;                                           \
        }, )
        VESSA_SDK_TYPED_VALUES(VESSA_SDK_INPUT_RESET_MEMBER)
#undef VESSA_SDK_INPUT_RESET_MEMBER
#undef VESSA_SDK_INPUT_EMPTIED_Node
#undef VESSA_SDK_INPUT_EMPTIED_Buffer
        case AttrType_Node:
            member.setNode(nullptr);
            break;
        case AttrType_Buffer:
            member.setBuffer(BufRef());
            break;
        case AttrType_Array:
        case AttrType_Object:
            member.clearInputs();
            break;
        default:
            break;
    }
}

}  // namespace

bool Input::clearInputs() {
    if (!hasElements()) {
        logError("Cannot clear (non-array, non-object) %s '%s'.", attrTypeName(m_value.tag),
                 m_name.buf());
        return false;
    }
    // An object array keeps its first element, so the array still shows its members' layout.
    const uint64 kept = isObjectArray() && elementCount() > 0 ? 1 : 0;
    while (elementCount() > kept) removeInput(elementCount() - 1);
    if (kept == 0) return true;
    Input* first = element(0);
    for (uint64 i = 0; i < first->elementCount(); ++i) resetMember(*first->element(i));
    return true;
}

}  // namespace qm::vessa_sdk::impl
