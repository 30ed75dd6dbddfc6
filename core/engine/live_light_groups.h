#pragma once

#include "sdk/api/handle_vectors.h"
#include "sdk/api/node_handle.h"

namespace qm::vessa {

// The groups of a Live Lights node that hold elements, in array order: a group without elements
// lights nothing, so nobody need keep it apart.
vessa_sdk::InputVector activeLiveLightGroups(const vessa_sdk::Node& liveLights);

}  // namespace qm::vessa
