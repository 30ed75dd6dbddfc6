#pragma once

#include <vector>

#include "corelib/string.h"
#include "corelib/types.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/scene_handle.h"

// Which mesh UV channel a texture reads. A texture's "uvCoord" connected to output "uvN" of the
// scene's "defaultUVs" node reads channel N everywhere; one connected to a "namedUV" node reads,
// under each transform, the channel whose name that transform's meshes list for it.
namespace qm::vessa_sdk {

constexpr int64 kNoUvChannel = -1;
// The channel is chosen per transform by a "namedUV" node.
constexpr int64 kNamedUvChannel = -2;
constexpr uint64 kMaxUvChannels = 16;

// One element of a transform's "channels": the texture that wants the channel of that name.
struct UvChannelRequest {
    String channelName;
    Node texture;
    Node holder;  // the node whose "uvCoord" decides the texture's UVs
    int64 channel = kNoUvChannel;
};

struct UvChannelAssignment {
    Node xform;
    Node texture;
    Node holder;
    int64 channel = kNoUvChannel;
};

// The node that owns the "uvCoord" deciding `node`'s UVs: the node itself when it has one,
// otherwise the node behind the first connected input among "map", "xAxis", "yAxis", "zAxis",
// "vec2", "vec3", "vec4", followed on; the last node reached when none leads further.
Node uvCoordNode(Node node);

// Follows the texture's "uvCoord" connections to the node that decides its UVs (null when a node
// on the way has no "uvCoord", or the way runs in a circle) and sets `channel`: 0 to 15 for an
// output "uv0" to "uv15" of a "defaultUVs" node, kNamedUvChannel behind a "namedUV" node,
// kNoUvChannel otherwise.
Node findUvChannel(Node texture, int64& channel);

// The channel bound to `xform` by the "namedUV" node that is `holder` or feeds its "uvCoord";
// kNoUvChannel without such a node, its record, or an entry.
int64 namedUvChannel(const Node& holder, const interfaces::INode* xform);

// The transform's binding requests, from its "channels" elements whose texture leads to a holder.
uint64 textureChannelRequests(Node xform, std::vector<UvChannelRequest>& requests);

// Binds the textures requested by the changed transforms among `nodes` to the channel of the
// requested name on each transform's meshes, through "namedUV" nodes: entries of changed
// transforms are dropped first, and a "namedUV" node made here that is left without entries is
// removed. Nothing happens in a scene without a "defaultUVs" node.
void assignUvChannels(Scene scene, const NodeVector& nodes);

}  // namespace qm::vessa_sdk
