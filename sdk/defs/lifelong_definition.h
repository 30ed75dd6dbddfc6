#pragma once

#include "sdk/model/node.h"

namespace qm::vessa_sdk::impl {

// Makes what `definition` shares with its copies lifelong: the descriptions of its inputs and
// outputs (AttrInfo::makeLifelong), its texts and entry points, the texts every node made from it
// copies (its type and bases and their list, the names of its inputs and outputs;
// qm::impl::makeLifelong) and the shared copies of its inputs that its copies hold
// (Node::shareInputsForGood). For a set that lives as long as the process and is no longer
// changed: every scene copies it, and every node of every scene copies those copies, so each count
// would cost a locked instruction per copy and release.
void makeLifelong(const Node& definition);

}  // namespace qm::vessa_sdk::impl
