/*
 * Turns a node's array input into a bounded list of element containers and looks up their members
 * by kind. The constructor fixes the array pointer and the count once, and the other methods work
 * from them. The node and the array name are held by reference and pointer, so both must outlive
 * the object.
 */
#include "nodes/textures/element_bindings.h"

#include "corelib/log.h"
#include "sdk/api/interfaces/i_attr.h"
#include "sdk/api/interfaces/i_input.h"
#include "sdk/api/interfaces/i_node.h"

namespace qm::vessa_sdk::nodes {

BoundElements::BoundElements(const interfaces::INode& node, const char* arrayName)
    : m_node(node), m_arrayName(arrayName) {
    interfaces::IInput* array = node.findInput(String(arrayName));
    // Each early return leaves the count at 0, so loops over count() do nothing.
    if (!array || !array->isObjectArray()) return;
    m_array = dynamic_cast<interfaces::IInputContainer*>(array);
    if (!m_array) return;
    const uint64 count = m_array->inputCount();
    // A list of 300 binds 256; exactly 256 binds whole, without a warning.
    m_count = count < kMaxBoundElements ? count : kMaxBoundElements;
    if (count > kMaxBoundElements) {
        logWarning("%s '%s': only the first %llu of the %llu elements of '%s' are used.",
                   node.type().buf(), node.name().buf(),
                   static_cast<unsigned long long>(kMaxBoundElements),
                   static_cast<unsigned long long>(count), arrayName);
    }
}

interfaces::IInputContainer* BoundElements::element(uint64 index) const {
    if (!m_array || index >= m_count) return nullptr;
    // An element that is no container gives null too, so callers must check even below count().
    return dynamic_cast<interfaces::IInputContainer*>(m_array->input(index));
}

void BoundElements::leaveOut(uint64 index, const char* member, AttrType type) const {
    // The formatted temporary lives until the call returns, which keeps its buf() valid.
    leaveOut(index,
             String::format("it has no '%s' input of kind %s", member, attrTypeName(type)).buf());
}

void BoundElements::leaveOut(uint64 index, const char* reason) const {
    logWarning("%s '%s': element %llu of '%s' is left out: %s.", m_node.type().buf(),
               m_node.name().buf(), static_cast<unsigned long long>(index), m_arrayName, reason);
}

const interfaces::IInput* memberOfKind(interfaces::IInputContainer& element, const char* member,
                                       AttrType type) {
    const String name(member);
    return element.hasInput(name, type) ? element.input(name) : nullptr;
}

}  // namespace qm::vessa_sdk::nodes
