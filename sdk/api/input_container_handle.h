#pragma once

#include "corelib/export.h"
#include "corelib/ref_counted.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/attr_handle.h"
#include "sdk/api/attr_type.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/interfaces/i_input.h"
#include "sdk/api/interfaces/i_node.h"

namespace qm::vessa_sdk {

class Input;

// The inputs held by a node or by an array or object input, in order, answered by the object's
// IInputContainer interface. `Base` is the handle of the holder's primary interface.
template <class Base>
class QM_API InputContainerHandle : public Base {
public:
    using Base::Base;

    // The input of that name and kind; an existing one is reused. A member of an object input.
    Input createInput(String name, AttrType type);
    Input createArray(String name, AttrType elementType);
    // Whether the input exists and, unless the kind is Null, has that kind.
    bool hasInput(String name, AttrType type = AttrType_Null) const;
    bool hasInput(uint64 index, AttrType type = AttrType_Null) const;
    uint64 inputCount() const;
    // By name, ignoring case: a node logs a missing name and adds it as an ad hoc input.
    Input input(String name) const;
    Input operator[](String name) const;
    // By position; null past the end.
    Input input(uint64 index) const;
    Input operator[](uint64 index) const;
    // Every input in order; the count is asked again after each one, so an input that a read
    // adds or removes on the way is seen.
    InputVector inputs() const;
    bool removeInput(String name);
    bool removeInput(uint64 index);
    bool removeLastInput();
    bool clearInputs();
};

extern template class InputContainerHandle<RefersTo<interfaces::INode>>;
extern template class InputContainerHandle<AttrHandle<interfaces::IInput>>;

}  // namespace qm::vessa_sdk
