// Quiet reads of node inputs by name for the scene's path, colour and resume services: a missing
// input reads as empty, as an unset one does.
#pragma once

#include "corelib/string.h"
#include "sdk/api/interfaces/i_node.h"
#include "sdk/model/well_known_reads.h"

namespace qm::vessa_sdk::impl {

// The input's text; with `evaluate` a connected input answers its connection's value.
inline String textOf(interfaces::INode* node, const char* name, bool evaluate) {
    String text;
    if (Input* input = well_known::inputOf(node, String(name)))
        input->asString(text, evaluate, nullptr);
    return text;
}

// The node a Node input holds, read without evaluating; null when none.
inline interfaces::INode* nodeOf(interfaces::INode* node, const char* name) {
    Input* input = well_known::inputOf(node, String(name));
    interfaces::INode* held = nullptr;
    if (input && input->type() == AttrType_Node) input->asNode(held, false, nullptr);
    return held;
}

}  // namespace qm::vessa_sdk::impl
