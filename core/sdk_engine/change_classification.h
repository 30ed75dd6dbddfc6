#pragma once

#include "core/sdk_engine/tracked_state.h"
#include "core/world/update_flags.h"
#include "corelib/hash_map.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/path_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa_sdk::impl {

// What the classification rules ask of a node's type, one bit a question, worked out once per
// type: the answers depend on the type and its bases alone, and asking them node by node
// (bases compared ignoring case) cost more than the rest of a record's merge.
class NodeTypeFacts {
public:
    uint32 of(const Node& node);

private:
    ds::HashMap<String, uint32> m_known;
};

// The render copy's well-known nodes and inputs, looked up once for a batch of records rather
// than once per record. Made again after a record that may have changed them.
struct MergeContext {
    explicit MergeContext(Scene copy);

    Node camera;
    // The camera node's dependencies.
    NodeVector cameraDependencies;
    Path cameraPath;
    Node sensor, lens, region;
    Node settings;
    Input cameraInput, environmentInput, liveLightsInput;
    Node world, environment, groundPlane, sun;
    Node solarContext;
    // What the solar context's "direction", "dateTime" and "location" refer to.
    NodeVector solarParts;
    // Filled as records come; read-only use would have to answer every type up front.
    mutable NodeTypeFacts types;
};

// Whether a change of this node may change what a MergeContext holds.
bool changesMergeContext(const MergeContext& context, const Node& node);

// Sets the update flags that a change of `changed` (an input of render-copy node `node`; null for
// a node event) implies. `host` is the host's node of the change, which the scatter test looks
// up. Only ever sets flags.
void classifyChange(const TrackedState& tracked, const MergeContext& context, Node node,
                    Input changed, Node host, vessa::UpdateFlags& flags);

}  // namespace qm::vessa_sdk::impl
