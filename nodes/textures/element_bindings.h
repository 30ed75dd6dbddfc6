#pragma once

#include "corelib/string.h"
#include "corelib/types.h"
#include "nodes/framework/node_info.h"
#include "sdk/api/interfaces/i_attr.h"
#include "sdk/api/interfaces/i_input.h"
#include "sdk/api/interfaces/i_input_container.h"

// The element lists of the colour nodes (a ramp's stops, a blend's layers), bound at Prep. The
// lists come from scene files, so a Prep binds a bounded number of elements and leaves out, with
// one warning, an element whose members are missing or of another kind.
namespace qm::vessa_sdk::nodes {

// The most elements of one list a Prep binds: enough for any hand-made gradient or layer stack,
// and a bound on the Prep's sorting and the Eval's scan.
constexpr uint64 kMaxBoundElements = 256;

// The elements of the object-array input `arrayName` of `node`, the first kMaxBoundElements of
// them; a longer list is logged once, when the list is made. No such array holds no elements.
class BoundElements {
public:
    BoundElements(const interfaces::INode& node, const char* arrayName);

    uint64 count() const { return m_count; }
    // Element `index` (below count()), or null when the array does not answer it.
    interfaces::IInputContainer* element(uint64 index) const;
    // Logs that element `index` is left out because it has no `member` of kind `type`.
    void leaveOut(uint64 index, const char* member, AttrType type) const;
    // Logs that element `index` is left out for `reason`.
    void leaveOut(uint64 index, const char* reason) const;

private:
    const interfaces::INode& m_node;
    const char* m_arrayName;
    interfaces::IInputContainer* m_array = nullptr;
    uint64 m_count = 0;
};

// Member `member` of `element` when it exists with kind `type`; null otherwise.
const interfaces::IInput* memberOfKind(interfaces::IInputContainer& element, const char* member,
                                       AttrType type);

// Binds `binding` to member `member` of `element` and prepares it as Prep prepares every binding:
// named by the member's path, constant unless connected, its stored value cached. False, with
// the binding cleared, when the element has no such member of T's kind or its value cannot be
// read.
template <class T>
bool bindMember(interfaces::IInputContainer& element, const char* member, InputInfo<T>& binding) {
    binding.clear();
    const interfaces::IInput* found = memberOfKind(element, member, BindingType<T>::code);
    if (!found) return false;
    const auto* attr = dynamic_cast<const interfaces::IAttr*>(found);
    if (!attr) return false;
    binding.name = attr->path();
    binding.input = found;
    binding.constant = !found->connected();
    if (BindingType<T>::read(*found, binding.value, false, nullptr)) return true;
    binding.clear();
    return false;
}

// The value of member `member` of `element`, evaluated without a context; false when the
// element has no such member of T's kind or the read fails.
template <class T>
bool evaluateMember(interfaces::IInputContainer& element, const char* member, T& value) {
    const interfaces::IInput* found = memberOfKind(element, member, BindingType<T>::code);
    return found && BindingType<T>::read(*found, value, true, nullptr);
}

}  // namespace qm::vessa_sdk::nodes
