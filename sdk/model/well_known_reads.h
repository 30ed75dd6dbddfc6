// Quiet lookups along the well-known node chain (global, state, settings and what they refer to):
// a missing input is no error there, it only ends the chain.
#pragma once

#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"

namespace qm::vessa_sdk::impl::well_known {

// The top-level input of that name, or null; never creates one.
inline Input* inputOf(interfaces::INode* node, const String& name) {
    auto* owner = static_cast<Node*>(node);
    return owner && owner->hasInput(name, AttrType_Null) ? owner->inputByName(name) : nullptr;
}

// The member of an Object input, or null.
inline Input* memberOf(Input* object, const String& name) {
    return object && object->isObject() ? static_cast<Input*>(object->lookupChild(name, false))
                                        : nullptr;
}

// The element of an Array input, or null past its end.
inline Input* elementOf(Input* array, uint64 index) {
    return array && array->isArray(AttrType_Null) && index < array->inputCount()
               ? static_cast<Input*>(array->input(index))
               : nullptr;
}

// The node a Node input holds (stored, never evaluated), or null; an input holding another kind
// of value logs the node model's read error.
inline interfaces::INode* nodeIn(const Input* input) {
    interfaces::INode* node = nullptr;
    if (input) input->asNode(node, false, nullptr);
    return node;
}

inline interfaces::INode* nodeIn(interfaces::INode* owner, const String& inputName) {
    return nodeIn(inputOf(owner, inputName));
}

// A Bool setting of the node (stored, never evaluated), false without the node or the input.
inline bool boolIn(interfaces::INode* owner, const String& inputName) {
    Input* input = inputOf(owner, inputName);
    bool value = false;
    if (input && input->type() == AttrType_Bool) input->asBool(value, false, nullptr);
    return value;
}

// The node when it is of the type (its own or a base), else null.
inline interfaces::INode* ofType(interfaces::INode* node, const String& type) {
    return node && node->isTypeOf(type) ? node : nullptr;
}

}  // namespace qm::vessa_sdk::impl::well_known
