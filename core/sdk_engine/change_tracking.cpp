/*
 * Sorts one input edit of the host's scene by what it costs a render: a plain copy, a refresh of
 * the beauty image or a merge. decideInputChange first settles the inputs it can judge by type and
 * name, then gathers the render chain from the host's settings and judges the rest by the chain
 * node they belong to. It does not repeat the untrackedInput test, which the engine makes
 * beforehand. No state is kept between calls, so each answer reflects the scenes as they are at
 * that moment.
 */
#include "core/sdk_engine/change_tracking.h"

#include "core/engine/live_light_groups.h"
#include "core/sdk_engine/node_lookup.h"
#include "corelib/hash_map.h"
#include "sdk/scene/dirty_nodes.h"

#include <algorithm>

namespace qm::vessa_sdk::impl {

namespace {

// The nodes of the scene's render chain that the decision compares with.
struct RenderChain {
    // Members are initialised in this order, and it matters: camera is read through settings, and
    // sensor, lens and region through camera. Declaring one ahead of its source would read an
    // unset handle.
    Node settings, camera, beauty, liveLights, sensor, lens, region, sun;

    explicit RenderChain(const Scene& scene)
        : settings(Scene(scene).settings(false)),
          camera(nodeIn(settings, "camera")),
          beauty(nodeIn(settings, "beautyPass")),
          liveLights(nodeIn(settings, "liveLights")),
          sensor(nodeIn(camera, "sensor")),
          lens(nodeIn(camera, "lens")),
          region(nodeIn(camera, "region")),
          sun(nodeIn(settings, "sun")) {}
};

// A node of one of the listed types, or of a type derived from it, counts only if it is the very
// node the chain uses. Other nodes count by default, so a type unknown here leads to a restart
// rather than a stale image.
bool affectsRenderIn(const Node& node, Scene scene, const RenderChain& chain) {
    const std::pair<const char*, const Node*> used[] = {{"camera", &chain.camera},
                                                        {"sensor", &chain.sensor},
                                                        {"lens", &chain.lens},
                                                        {"region", &chain.region},
                                                        {"sun", &chain.sun}};
    for (const auto& [type, active] : used)
        if (node.isTypeOf(type) && !(node == *active)) return false;
    if (!node.isTypeOf("xform")) return true;
    const Node solar = scene.solarContext();
    // Tested before the children, so the xform that directs the solar context counts whatever it
    // holds.
    if (solar && node == nodeIn(solar, "direction")) return true;
    const NodeVector children = node.children(0);
    // An unused camera must be the only child: with a mesh beside it, or with no children at all,
    // the xform still counts.
    return !(children.size() == 1 && children[0].isTypeOf("camera") &&
             !(children[0] == chain.camera));
}

// Whether the groups of the live-lights nodes of the two scenes name different lights.
bool liveLightGroupsDiffer(Scene copy, Scene host) {
    const InputVector ours = liveLightGroupsOf(nodeIn(copy.settings(true), "liveLights"));
    const InputVector theirs = liveLightGroupsOf(nodeIn(host.settings(false), "liveLights"));
    // Compares by position up to the longer list, a missing element standing in as a null node
    // with an empty id. Light1 against Light1, Light2 therefore differs at k = 1, and the same
    // lights in another order differ too. Ids are compared because a cloned scene has nodes of its
    // own.
    for (uint64 g = 0; g < std::max(ours.size(), theirs.size()); ++g) {
        const Input a = g < ours.size() ? ours[g].input("elements") : Input();
        const Input b = g < theirs.size() ? theirs[g].input("elements") : Input();
        for (uint64 k = 0; k < std::max(a.inputCount(), b.inputCount()); ++k) {
            const Node left = k < a.inputCount() ? a.input(k).asNode(false) : Node();
            const Node right = k < b.inputCount() ? b.input(k).asNode(false) : Node();
            if (left.id() != right.id()) return true;
        }
    }
    return false;
}

}  // namespace

bool untrackedInput(const Input& input) {
    if (input.isMeta()) return true;
    const String name = input.name();
    if (name.startsWith("_")) return true;
    // The identity test keeps a nested member that happens to be called name tracked; only the
    // node's own name is skipped.
    if (name == "name" && input == inputOf(input.node(), "name")) return true;
    return isOneOf(input.parent().name(), {"preview", "nodeLibs"});
}

// The order of the tests is part of the result. The two Mirror lists come before the chain is
// built, so they hold for any settings or beauty pass node, used or not; what no later rule claims
// ends as Record.
ChangeOutcome decideInputChange(const Input& input, Scene copy,
                                const std::function<bool()>& mainSolverPresent) {
    using enum ChangeOutcome;
    const Node n = input.node();
    const String x = input.name();
    if (n.isTypeOf("settings") &&
        isOneOf(x, {"outputName", "outputDir", "threads", "priority", "iprNavigation"}))
        return Mirror;
    if (n.isTypeOf("beautyPass") &&
        isOneOf(x, {"solver", "targetLevel", "resume", "outputName", "outputExt", "outputDepth",
                    "colorSpace", "overridePath", "saveImage", "saveVsi"}))
        return Mirror;
    const Scene host = n.scene(false);
    const RenderChain chain(host);
    if (!affectsRenderIn(n, host, chain)) return Mirror;
    const String parent = input.parent().name();
    if (is(n, chain.settings)) {
        if (isOneOf(x, {"colorSpace", "displayImage", "falseColor", "noiseAndGrain", "iprDenoise",
                        "useGpu"}))
            return Refresh;
        // A separate render copy has not received the edit yet, so it still names the earlier
        // groups to compare with.
        if (x == "liveLights") return liveLightGroupsDiffer(copy, host) ? Record : Refresh;
        return Record;
    }
    if (is(n, chain.beauty))
        return isOneOf(x, {"denoiseImage", "denoiserTextureStrength", "targetNoise",
                           "filterOutliers", "real1", "real2", "real3", "real4", "string1",
                           "string2", "string3", "string4"})
                   ? Refresh
                   : Record;
    if (is(n, chain.camera)) {
        if (x == "exposureMode") return Refresh;
        if (x == "ev" && inputOf(n, "exposureMode").asString(false) == "both") return Refresh;
        return Record;
    }
    if (is(n, chain.sensor)) {
        // With a main solver present a bloom member falls through to the list below, where
        // strength, for example, gives Record.
        if (parent == "bloom" && !mainSolverPresent()) return Refresh;
        return isOneOf(x, {"iso", "sharpness", "tonemapping"}) ? Refresh : Record;
    }
    if (n.isTypeOf("postEffect") || n.isTypeOf("tonemapping")) return Refresh;
    if (is(n, chain.liveLights) && x == "multiplier") return Refresh;
    if (is(n, chain.lens)) return x == "diffraction" || parent == "filters" ? Refresh : Record;
    return n.isTypeOf("lensFilter") ? Refresh : Record;
}

bool affectsRender(Node node) {
    const Scene scene = node.scene(false);
    return affectsRenderIn(node, scene, RenderChain(scene));
}

InputVector liveLightGroupsOf(Node node) {
    return node.isTypeOf("liveLights") ? vessa::activeLiveLightGroups(node) : InputVector();
}

void markRenderCopyClean(Scene copy) {
    // The type test walks the bases: asked once per type, not once per node. An edit leaves few
    // nodes dirty in a scene of many, and only those are visited.
    ds::HashMap<String, bool> geometry;
    for (Node node : dirtyNodesOf(copy)) {
        if (!node.dirty(false)) continue;
        const String type = node.type();
        const auto* known = geometry.find(type);
        if (!(known ? known->value : geometry.set(type, node.isTypeOf("geometry"))))
            node.setDirty(false);
    }
}

String beautyPassId(Scene scene) {
    return scene.nodeCount() > 0 ? scene.beautyPass().id() : Node().id();
}

}  // namespace qm::vessa_sdk::impl
