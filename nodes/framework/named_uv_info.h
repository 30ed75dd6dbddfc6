#pragma once

#include <tuple>

#include "corelib/hash_map.h"
#include "corelib/types.h"
#include "nodes/framework/input_info.h"

namespace qm::vessa_sdk::nodes {

// The record of a "namedUV" node: one UV set name that sits at another channel on each object.
struct NamedUVInfo {
    auto bindings() { return std::tie(uv); }

    VESSA_NODE_OUTPUT(uv);
    // The UV channel under each transform node (the context's xform), filled when the scene is
    // prepared for rendering; a transform without an entry reads channel 0.
    ds::HashMap<const interfaces::INode*, int64> xformChannels;
};

}  // namespace qm::vessa_sdk::nodes
