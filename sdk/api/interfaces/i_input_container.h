#pragma once

#include "corelib/export.h"
#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/attr_type.h"
#include "sdk/api/interfaces/forward_types.h"

namespace qm::vessa_sdk::interfaces {

// An ordered list of named inputs: a node's top-level inputs, an object's members, an array's
// elements. A second interface of its objects, without reference counting of its own; operations
// in slot order.
class QM_API IInputContainer {
public:
    // The input of that name and kind, created unless one exists; null for an illegal name.
    virtual IInput* createInput(const String& name, AttrType type) = 0;
    virtual IInput* createArray(const String& name, AttrType elementType) = 0;
    // Whether the input exists and, unless `type` is Null, has that kind.
    virtual bool hasInput(const String& name, AttrType type) const = 0;
    virtual bool hasInput(uint64 index, AttrType type) const = 0;
    virtual uint64 inputCount() const = 0;
    virtual IInput* input(const String& name) = 0;
    virtual IInput* input(uint64 index) = 0;
    virtual bool removeInput(const String& name) = 0;
    virtual bool removeInput(uint64 index) = 0;
    virtual bool removeLastInput() = 0;
    virtual bool clearInputs() = 0;

protected:
    ~IInputContainer() = default;
};

}  // namespace qm::vessa_sdk::interfaces
