#pragma once

#include "corelib/types.h"
#include "sdk/api/attr_type.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"

// Quiet reads of the inputs the transform hierarchy, the instance paths and the mesh services
// look at. A scene may hold nodes of any shape there, so a missing input or one of another kind
// is an answer (null), not a fault to log.
namespace qm::vessa_sdk::impl::hierarchy {

inline Node* implOf(interfaces::INode* node) {
    return modelNode(node);
}

// The top-level input of that name and kind (any kind for Null), or null.
inline Input* inputOf(interfaces::INode* node, const char* name, AttrType kind) {
    Node* owner = implOf(node);
    return owner && owner->hasInput(name, kind) ? owner->inputByName(name) : nullptr;
}

// The member of an Object input of that name and kind (any kind for Null), or null.
inline Input* memberOf(Input* object, const char* name, AttrType kind) {
    return object && object->isObject() && object->hasInput(name, kind)
               ? static_cast<Input*>(object->lookupChild(name, false))
               : nullptr;
}

// Element `index` of an Array or Object input, or null past the end.
inline Input* elementOf(Input* input, uint64 index) {
    return input && index < input->inputCount() ? static_cast<Input*>(input->input(index))
                                                : nullptr;
}

// The node a Node input holds, as stored (a connection is not followed); null for other kinds.
inline interfaces::INode* nodeHeldBy(const Input* input) {
    interfaces::INode* node = nullptr;
    if (input && input->type() == AttrType_Node) input->value()->getNode(node);
    return node;
}

inline bool isXform(const interfaces::INode* node) {
    return node && node->isTypeOf("xform");
}

// The "children" list of a transform when it is an Array of Node, else null.
inline Input* childListOf(interfaces::INode* node) {
    if (!isXform(node)) return nullptr;
    Input* children = inputOf(node, "children", AttrType_Array);
    return children && children->isArray(AttrType_Node) ? children : nullptr;
}

}  // namespace qm::vessa_sdk::impl::hierarchy
