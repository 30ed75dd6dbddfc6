/*
 * Gives node handles and input handles one shared set of methods for the inputs they contain. Each
 * method asks containerOf for the container side of the object behind the handle and passes the
 * call on. An orphan has no such side, so the call then answers with an orphan input, false, 0 or
 * an empty vector and touches nothing. The class is a template over its base, and the two
 * instantiations at the end produce its code.
 */
#include "sdk/api/input_container_handle.h"

#include "sdk/api/input_handle.h"
#include "sdk/api/interfaces/i_input_container.h"
#include "sdk/handles/interface_of.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"

namespace qm::vessa_sdk {

namespace {

// The container side of a node or input; null for an orphan.
interfaces::IInputContainer* containerOf(interfaces::INode* node) {
    // The type of the handle's pointer selects the overload, and the overload names the concrete
    // class to look in. The templates below therefore read the same for both bases.
    return interfaceOf<impl::Node, interfaces::IInputContainer>(node);
}
interfaces::IInputContainer* containerOf(interfaces::IInput* input) {
    return interfaceOf<impl::Input, interfaces::IInputContainer>(input);
}

}  // namespace

template <class Base>
Input InputContainerHandle<Base>::createInput(String name, AttrType type) {
    // The this-> is required: m_impl belongs to a base that depends on the template parameter, and
    // an unqualified name would not be looked up there.
    auto* container = containerOf(this->m_impl);
    return container ? Input(container->createInput(name, type)) : Input();
}

template <class Base>
Input InputContainerHandle<Base>::createArray(String name, AttrType elementType) {
    auto* container = containerOf(this->m_impl);
    return container ? Input(container->createArray(name, elementType)) : Input();
}

template <class Base>
bool InputContainerHandle<Base>::hasInput(String name, AttrType type) const {
    const auto* container = containerOf(this->m_impl);
    return container && container->hasInput(name, type);
}

template <class Base>
bool InputContainerHandle<Base>::hasInput(uint64 index, AttrType type) const {
    const auto* container = containerOf(this->m_impl);
    // The index goes on as given; any range check is the container's.
    return container && container->hasInput(index, type);
}

template <class Base>
uint64 InputContainerHandle<Base>::inputCount() const {
    const auto* container = containerOf(this->m_impl);
    return container ? container->inputCount() : 0;
}

template <class Base>
Input InputContainerHandle<Base>::input(String name) const {
    auto* container = containerOf(this->m_impl);
    return container ? Input(container->input(name)) : Input();
}

template <class Base>
Input InputContainerHandle<Base>::operator[](String name) const {
    // Shares the lookup of input(), so both spellings answer alike for a name the container lacks.
    return input(name);
}

template <class Base>
Input InputContainerHandle<Base>::input(uint64 index) const {
    auto* container = containerOf(this->m_impl);
    return container ? Input(container->input(index)) : Input();
}

template <class Base>
Input InputContainerHandle<Base>::operator[](uint64 index) const {
    return input(index);
}

template <class Base>
InputVector InputContainerHandle<Base>::inputs() const {
    InputVector result;
    auto* container = containerOf(this->m_impl);
    // The null test sits in the loop condition, so an orphan yields an empty vector. The count is
    // read again on each pass. The result is a list of its own: inputs added to the container
    // later do not appear in it.
    for (uint64 i = 0; container && i < container->inputCount(); ++i)
        result.push_back(Input(container->input(i)));
    return result;
}

template <class Base>
bool InputContainerHandle<Base>::removeInput(String name) {
    auto* container = containerOf(this->m_impl);
    // False can mean an orphan handle as well as a removal the container refused.
    return container && container->removeInput(name);
}

template <class Base>
bool InputContainerHandle<Base>::removeInput(uint64 index) {
    auto* container = containerOf(this->m_impl);
    return container && container->removeInput(index);
}

template <class Base>
bool InputContainerHandle<Base>::removeLastInput() {
    auto* container = containerOf(this->m_impl);
    return container && container->removeLastInput();
}

template <class Base>
bool InputContainerHandle<Base>::clearInputs() {
    auto* container = containerOf(this->m_impl);
    return container && container->clearInputs();
}

// Another base would need its own line here and a containerOf overload that accepts its pointer.
template class InputContainerHandle<RefersTo<interfaces::INode>>;
template class InputContainerHandle<AttrHandle<interfaces::IInput>>;

}  // namespace qm::vessa_sdk
