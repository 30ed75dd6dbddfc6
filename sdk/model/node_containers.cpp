#include <algorithm>
#include <mutex>

#include "corelib/log.h"
#include "corelib/string_impl.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"
#include "sdk/model/node_lists.h"
#include "sdk/model/output.h"

// The node's top-level inputs: creation with the name and reuse rules, lookups by name, index
// and path, and removal.
namespace qm::vessa_sdk::impl {

namespace {

// The name the node gives the meta area of its inputs.
const char* const kMetaName = "_meta";

// Depth first through the elements of arrays and objects; paths compare ignoring case.
Input* findByPath(Input* input, const String& path) {
    if (input->path().compareNoCase(path) == 0) return input;
    if (!input->isArray(AttrType_Null) && !input->isObject()) return nullptr;
    for (uint64 i = 0; i < input->inputCount(); ++i)
        if (Input* found = findByPath(static_cast<Input*>(input->input(i)), path)) return found;
    return nullptr;
}

// Whether `path`, the node's name in its first `start` bytes, names the top-level input `name`
// or something inside it (ignoring case, as findByPath compares).
bool pathRunsThrough(const String& path, uint64 start, std::string_view name) {
    const uint64 end = start + name.size();
    if (path.len() < end) return false;
    if (qm::impl::compareBytes(path.buf() + start, name.size(), name.data(), name.size(), true) !=
        0)
        return false;
    const char next = path.buf()[end];
    return next == '\0' || next == '.' || next == '[';
}

}  // namespace

bool Node::checkName(const String& name, const char* kind) const {
    if (name.isSimpleCID()) return true;
    logError("Cannot create illegally-named %s '%s' on node %s.", kind, name.buf(), m_name.buf());
    return false;
}

// ---- Creation ----

interfaces::IInput* Node::createInput(const String& name, AttrType type) {
    return addInput(name, type, AttrType_Null);
}

interfaces::IInput* Node::createArray(const String& name, AttrType elementType) {
    return addInput(name, AttrType_Array, elementType);
}

interfaces::IInput* Node::addInput(const String& name, AttrType type, AttrType elementType) {
    if (!checkName(name, "Input")) return nullptr;
    if (hasInput(name, type)) return reuseInput(name, type, elementType);
    auto* input = new Input(this, nullptr, name, type, elementType);
    appendInput(input);
    return input;
}

// An input of that name whose kind fits the request: warned about when its element kind or its
// own kind differs from what was asked for, and returned unchanged.
interfaces::IInput* Node::reuseInput(const String& name, AttrType type,
                                     AttrType elementType) const {
    Input* existing = inputByName(name);
    if (type == AttrType_Array && !existing->isArray(elementType))
        logWarning("Cannot re-create %s input %s as %s[].", existing->typeString().buf(),
                   existing->path().buf(), attrTypeName(elementType));
    if (type != existing->type())
        logWarning("Cannot re-create %s input %s as %s.", existing->typeString().buf(),
                   existing->path().buf(), attrTypeName(type));
    return existing;
}

interfaces::IInput* Node::meta() {
    return createInput(kMetaName, AttrType_Object);
}

Input* Node::findMeta() const {
    // One walk of the inputs: every change the engine merges asks this twice.
    static const String name(kMetaName);
    Input* area = node_lists::firstNamed(m_inputs, name);
    return area && area->type() == AttrType_Object ? ownInput(area) : nullptr;
}

void Node::appendInput(Input* input) {
    if (!input) return;
    m_dirty = true;
    {
        std::lock_guard lock(m_inputsLock);
        m_inputs.push_back(input);
    }
    notifyInputAdded(input);
}

void Node::sortByName() {
    const auto byName = [](const auto* a, const auto* b) {
        return a->name().compareNoCase(b->name()) < 0;
    };
    {
        std::lock_guard lock(m_inputsLock);
        std::sort(m_inputs.begin(), m_inputs.end(), byName);
    }
    std::sort(m_outputs.begin(), m_outputs.end(), byName);
}

// ---- Lookups ----

bool Node::hasInput(const String& name, AttrType type) const {
    return node_lists::hasNamed(m_inputs, name, type);
}

bool Node::hasInput(uint64 index, AttrType type) const {
    return node_lists::hasAt(m_inputs, index, type);
}

Input* Node::storedInput(uint64 index) const {
    return index < m_inputs.size() ? m_inputs.at(index) : nullptr;
}

Input* Node::inputByName(const String& name) const {
    return ownInput(node_lists::namedOrLogged(m_inputs, name, "Input", m_type, m_name));
}

Input* Node::findInputNamed(const String& name) const {
    return ownInput(node_lists::firstNamed(m_inputs, name));
}

Input* Node::inputByIndex(uint64 index) const {
    return ownInput(node_lists::atOrLogged(m_inputs, index, "Input", m_type, m_name));
}

interfaces::IInput* Node::input(const String& name) {
    if (Input* found = inputByName(name)) return found;
    // Ad hoc: typed later by the first value set or the first connection.
    return createInput(name, AttrType_Null);
}

interfaces::IInput* Node::input(uint64 index) {
    return inputByIndex(index);
}

interfaces::IInput* Node::findInput(const String& path) const {
    const String prefix = m_name + ".";
    const String full = path.startsWith(prefix, true) ? path : prefix + path;
    // Only the input the path runs through is handed out: the others may stay shared.
    for (uint64 i = 0; i < m_inputs.size(); ++i) {
        Input* stored = m_inputs.at(i);
        if (!pathRunsThrough(full, prefix.len(), stored->nameBytes())) continue;
        if (Input* found = findByPath(ownInput(stored), full)) return found;
    }
    return nullptr;
}

// The leading element may name the node by its type or one of its bases instead of its name;
// only that element is replaced, so an input whose name contains the type stays as it is.
interfaces::IInput* Node::parseInputPath(const String& text) {
    if (text.isEmpty()) return nullptr;
    String path = text;
    const String head = text.toFirst('.');
    if (!head.isEmpty() && (head == m_type || m_bases.contains(head, true)))
        path = m_name + text.substring(head.len());
    const String prefix = m_name + ".";
    if (!path.startsWith(prefix, true)) path = prefix + path;
    return findInputByPath(InputPath::parse(path));
}

interfaces::IInput* Node::findInputByPath(InputPath path) {
    if (path.count() == 0) return nullptr;
    if (path[0].name.compareNoCase(m_name) == 0) path.extract(0);
    interfaces::IInput* current = nullptr;
    for (uint64 i = 0; i < path.count(); ++i) {
        const InputPath::Element& element = path[i];
        if (!current) {
            if (!hasInput(element.name, AttrType_Null)) return nullptr;
            current = input(element.name);
        } else if (element.index == InputPath::kName) {
            auto* container = static_cast<Input*>(current);
            if (!container->hasInput(element.name, AttrType_Null)) return nullptr;
            current = container->input(element.name);
        } else {
            auto* array = static_cast<Input*>(current);
            if (!array->isArray(AttrType_Null)) return nullptr;
            // "[*]" and unreadable indices (logged by the parse) stand for the position one past
            // the last element.
            const uint64 position =
                element.index < 0 ? array->inputCount() : static_cast<uint64>(element.index);
            if (position >= array->inputCount() + kMaxElementsAppendedByPath) {
                logError("Cannot append %llu elements to '%s' for a path (at most %llu).",
                         static_cast<unsigned long long>(position + 1 - array->inputCount()),
                         array->path().buf(),
                         static_cast<unsigned long long>(kMaxElementsAppendedByPath));
                return nullptr;
            }
            while (array->inputCount() <= position)
                if (!array->appendElement()) return nullptr;
            current = array->input(position);
        }
    }
    return current;
}

// ---- Removal ----

bool Node::removeInputAt(Input* input) {
    if (!input) return false;
    m_dirty = true;
    Input* sharedCopy = nullptr;
    {
        std::lock_guard lock(m_inputsLock);
        const auto place = static_cast<uint64>(m_inputs.find(input));
        m_inputs.erase_at(place);
        sharedCopy = takeSharedCopyAt(place);
    }
    // Nodes made from this one keep their copy; a later input of the name gets a slot anew.
    if (sharedCopy) sharedCopy->decRef();
    notifyInputRemoved(input);
    // Kept alive elsewhere, it belongs to no node any more.
    input->freezeHeldPaths();
    input->attachTo(nullptr);
    input->decRef();
    return true;
}

bool Node::removeInput(uint64 index) {
    return removeInputAt(inputByIndex(index));
}

bool Node::removeInput(const String& name) {
    return removeInputAt(inputByName(name));
}

bool Node::removeLastInput() {
    if (m_inputs.empty()) return false;
    return static_cast<interfaces::IInputContainer*>(this)->removeInput(m_inputs.size() - 1);
}

bool Node::clearInputs() {
    while (!m_inputs.empty())
        if (!static_cast<interfaces::IInputContainer*>(this)->removeInput(uint64{0})) return false;
    return true;
}

}  // namespace qm::vessa_sdk::impl
