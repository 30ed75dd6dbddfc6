/*
 * Finds the node that decides a texture's UVs by walking its connections, and binds textures to
 * mesh channels by name for transforms that changed. assignUvChannels drops the old entries of
 * those transforms, reads their requests, connects "namedUV" nodes where a fixed channel does not
 * fit, and writes the new entries last. The result lives in the records of the "namedUV" nodes,
 * keyed by transform pointer, where namedUvChannel looks it up.
 */
#include "sdk/prepare/uv_channels.h"

#include <algorithm>

#include "corelib/log.h"
#include "nodes/framework/named_uv_info.h"

namespace qm::vessa_sdk {

namespace {

// Marks the "namedUV" nodes this code made, so that only they are removed when unused: a node
// the user made stays even when it binds nothing.
constexpr const char* kMadeForBindingMark = "_uvChannelBinding";

// The node owning the output connected to `node`'s input `name`; null when not connected.
Node sourceOf(const Node& node, const String& name) {
    if (!node.hasInput(name)) return Node();
    const Input input = node.input(name);
    return input.connected() ? input.output().node() : Node();
}

// The type test has to come before the static_cast, which checks nothing itself. The name is
// allocated on the first call and never freed, so later calls construct no String.
nodes::NamedUVInfo* namedUvRecord(const Node& node) {
    static const String& kNamedUv = *new String("namedUV");
    if (!node || !node.isTypeOf(kNamedUv)) return nullptr;
    return static_cast<nodes::NamedUVInfo*>(node.data());
}

// The index of "uv0" .. "uv15"; kNoUvChannel for any other output name.
int64 defaultUvIndex(const String& output) {
    // Whole names are compared: "uv3" gives 3, while "uv03" and "uv16" give kNoUvChannel.
    for (uint64 c = 0; c < kMaxUvChannels; ++c)
        if (output == String::format("uv%llu", static_cast<unsigned long long>(c))) return int64(c);
    return kNoUvChannel;
}

// Records the node on its first visit, so asking twice about one node in a single step of a walk
// would report a circle that is not there.
bool visitedBefore(std::vector<Node>& visited, const Node& node) {
    if (std::find(visited.begin(), visited.end(), node) != visited.end()) return true;
    visited.push_back(node);
    return false;
}

// The channel names of a mesh, cut to the channels the renderer has.
uint64 channelNameCount(const Node& child) {
    if (!child.hasInput("channels", AttrType_Array)) return 0;
    const Input names = child.input("channels");
    // An array of another type counts as no names, such as the object array of requests that a
    // transform keeps under the same input name.
    if (names.arrayType() != AttrType_String) return 0;
    uint64 count = names.inputCount();
    if (count > kMaxUvChannels) {
        logWarning("Too many UV channels on '%s', clamping to maximum of 16.", child.name().buf());
        count = kMaxUvChannels;
    }
    return count;
}

// Drops the entries of the changed transforms; a "namedUV" node made here that binds nothing
// any more goes.
void forgetStaleBindings(Scene& scene, const NodeVector& dirtyXforms) {
    if (dirtyXforms.empty()) return;
    for (const Node& named : scene.nodes("namedUV")) {
        nodes::NamedUVInfo* record = namedUvRecord(named);
        if (!record) continue;
        // Entries go from the user's nodes too; the mark matters just for removing the node
        // itself.
        for (const Node& xform : dirtyXforms) record->xformChannels.erase(xform.impl());
        if (record->xformChannels.size() == 0 && named.hasInput(kMadeForBindingMark))
            scene.removeNode(named);
    }
}

// Binds each request to the channel of its name on the transform's children.
void bindRequests(Scene& scene, const Node& xform, std::vector<UvChannelRequest>& requests,
                  std::vector<UvChannelAssignment>& assignments) {
    for (const Node& child : xform.children()) {
        const uint64 count = channelNameCount(child);
        if (count == 0) continue;
        const Input names = child.input("channels");
        for (UvChannelRequest& request : requests) {
            // The first equal name wins, so a duplicate further down a mesh's list is not reached.
            for (uint64 j = 0; j < count; ++j) {
                if (names.input(j).asString(false) != request.channelName) continue;
                // Recorded even when no node is made below, because another transform may still
                // put a "namedUV" node on the same holder, which then needs this entry too.
                assignments.push_back({xform, request.texture, request.holder, int64(j)});
                // A "namedUV" node already there is shared, and a fixed channel that is already
                // right stays: a texture on "uv2" whose name sits at index 2 needs no node, at
                // index 1 it gets one.
                if (request.channel == kNamedUvChannel || request.channel == int64(j)) break;
                Node named = scene.createNode("namedUV");
                named.createInput(kMadeForBindingMark, AttrType_Bool).setBool(true);
                request.holder.input("uvCoord").connect(named.output("uv"));
                // A further child that lists the name at the same index then makes no second node.
                request.channel = int64(j);
                break;
            }
        }
    }
}

}  // namespace

Node uvCoordNode(Node node) {
    static const char* const kWrapped[] = {"map",  "xAxis", "yAxis", "zAxis",
                                           "vec2", "vec3",  "vec4"};
    std::vector<Node> visited;
    // In a circle the walk stops at the node met again, which has no "uvCoord"; findUvChannel
    // turns that into a null result.
    while (node && !node.hasInput("uvCoord") && !visitedBefore(visited, node)) {
        Node next;
        for (const char* name : kWrapped)
            if ((next = sourceOf(node, name))) break;
        if (!next) break;
        node = next;
    }
    return node;
}

Node findUvChannel(Node texture, int64& channel) {
    // Set before any return, so each early way out leaves a defined value.
    channel = kNoUvChannel;
    std::vector<Node> visited;
    // Wrapped inputs are followed just for the starting node. From there on the walk goes through
    // "uvCoord" alone, so a wrapper met on the way ends it with null.
    for (Node node = uvCoordNode(texture); node;) {
        if (!node.hasInput("uvCoord")) return Node();
        if (visitedBefore(visited, node)) {
            logError("The UV coordinates of '%s' are connected in a circle.", texture.name().buf());
            return Node();
        }
        const Input uvCoord = node.input("uvCoord");
        // An unconnected holder is still returned, so that bindRequests can connect a "namedUV"
        // node to it.
        if (!uvCoord.connected()) return node;
        const Output output = uvCoord.output();
        const Node source = output.node();
        if (!source) return node;
        if (source.isTypeOf("defaultUVs")) {
            channel = defaultUvIndex(output.name());
            return node;
        }
        if (source.isTypeOf("namedUV")) {
            channel = kNamedUvChannel;
            return node;
        }
        node = source;
    }
    // Reached just for a null start, since the loop goes on with non-null sources.
    return Node();
}

int64 namedUvChannel(const Node& holder, const interfaces::INode* xform) {
    // Asked per hit by a surface's tangent: the names are made once, so that it allocates nothing.
    static const String& kUvCoord = *new String("uvCoord");
    if (!holder) return kNoUvChannel;
    const nodes::NamedUVInfo* record = namedUvRecord(holder);
    if (!record) record = namedUvRecord(sourceOf(holder, kUvCoord));
    if (!record) return kNoUvChannel;
    const auto* entry = record->xformChannels.find(xform);
    return entry ? entry->value : kNoUvChannel;
}

uint64 textureChannelRequests(Node xform, std::vector<UvChannelRequest>& requests) {
    // Cleared before the first return, so a caller can reuse one vector without seeing another
    // transform's requests.
    requests.clear();
    if (!xform.hasInput("channels", AttrType_Array)) return 0;
    const Input channels = xform.input("channels");
    for (uint64 i = 0; i < channels.inputCount(); ++i) {
        const Input element = channels.input(i);
        if (!element.hasInput("texture", AttrType_Node)) continue;
        const Node texture = element.input("texture").asNode(false);
        int64 channel = kNoUvChannel;
        const Node holder = findUvChannel(texture, channel);
        if (!holder) continue;
        const String name = element.hasInput("channel", AttrType_String)
                                ? element.input("channel").asString(true)
                                : String();
        requests.push_back({name, texture, holder, channel});
    }
    return requests.size();
}

void assignUvChannels(Scene scene, const NodeVector& nodes) {
    if (!scene.findNode("defaultUVs")) return;
    NodeVector dirtyXforms;
    for (const Node& node : nodes)
        if (node.isTypeOf("xform") && node.dirty(true)) dirtyXforms.push_back(node);
    // Has to precede reading the requests: removing a node changes what findUvChannel reports for
    // its textures. Run after the entries are written, it would erase the new ones.
    forgetStaleBindings(scene, dirtyXforms);

    std::vector<UvChannelAssignment> assignments;
    std::vector<UvChannelRequest> requests;
    for (const Node& xform : dirtyXforms) {
        if (xform.children().empty() || textureChannelRequests(xform, requests) == 0) continue;
        bindRequests(scene, xform, requests, assignments);
    }
    // Written after all transforms are bound, when the connections are final. Take a texture on
    // "uv1" whose name is at index 1 under one transform and at 4 under the next: the first makes
    // no node, the second does, and both entries, 1 and 4, land in it.
    for (const UvChannelAssignment& assignment : assignments) {
        const Node named = sourceOf(assignment.holder, "uvCoord");
        // Without a "namedUV" node the holder's fixed channel already matches the request.
        if (!named || !named.isTypeOf("namedUV")) continue;
        nodes::NamedUVInfo* record = namedUvRecord(named);
        if (!record) {
            logError("Null data on named UV for assignment %s -> %s (index %llu).",
                     assignment.xform.name().buf(), assignment.holder.name().buf(),
                     static_cast<unsigned long long>(assignment.channel));
            continue;
        }
        record->xformChannels.set(assignment.xform.impl(), assignment.channel);
    }
}

}  // namespace qm::vessa_sdk
