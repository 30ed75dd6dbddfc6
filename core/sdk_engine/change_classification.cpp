#include "core/sdk_engine/change_classification.h"

#include "core/sdk_engine/node_lookup.h"

namespace qm::vessa_sdk::impl {

namespace {

using vessa::UpdateFlag;

// The facts every rule reads, worked out once.
struct Change {
    mutable Scene copy;
    Node node;
    Input input;
    String name;
    Node inputNode;
    Node camera;
    Node settings;
};

bool referredBy(const Node& owner, const char* inputName, const Node& node) {
    return node && nodeIn(owner, inputName) == node;
}

// Moving an xform that holds the camera: whatever else it holds and shows is geometry. False
// when the classification ends here.
bool cameraParentGoesOn(const Change& change, vessa::UpdateFlags& flags) {
    if (change.node.children(-1).size() == 1) return false;
    for (const Path& path : change.node.paths(String(), true)) {
        const Node leaf = path.leaf();
        if (leaf == change.camera) continue;
        if (!leaf.isTypeOf("xform") || path.visible()) flags.set(UpdateFlag::Geometry);
    }
    return flags.has(UpdateFlag::Geometry);
}

bool cameraTest(const Change& change, const CameraContext& camera) {
    const Node& c = change.camera;
    if (change.inputNode && camera.dependencies.contains(change.inputNode)) return true;
    if (c && (change.node == c || change.inputNode == c)) return true;
    for (const char* part : {"sensor", "lens", "region"})
        if (referredBy(c, part, change.node) || referredBy(c, part, change.inputNode)) return true;
    if (camera.path && camera.path.contains(change.node)) return true;
    if (change.settings && change.input && change.input == inputOf(change.settings, "camera"))
        return true;
    if (change.settings && change.node == change.settings && change.name == "iprScale") return true;
    return change.node.isTypeOf("lensFilter");
}

bool generatorTest(const Change& change, const TrackedState& tracked, const Node& host) {
    if (change.node.isTypeOf("generator")) return change.name != "xform";
    if (tracked.scatterDependencies.contains(host)) return change.name != "xform";
    return tracked.surfacePathNodes.contains(host);
}

bool feedsMaterials(const Change& change) {
    if (change.node == change.copy.world(false)) return true;
    if (isOneOf(change.name, {"defaultMaterial", "overrideMaterial"})) return true;
    static const StringVector kTypes{"material",         "layer", "texture",  "texform",
                                     "rgbXform",         "path",  "thinFilm", "scattering",
                                     "emitterProjector", "light", "bevel"};
    return change.node.isTypeOf(kTypes) && !change.node.isTypeOf("reference");
}

bool feedsEnvironment(const Change& change) {
    const Node environment = change.copy.environment();
    if (environment && (change.node == environment || change.inputNode == environment)) return true;
    if (change.node == change.copy.world(false)) return true;
    return change.settings && change.input &&
           change.input == inputOf(change.settings, "environment");
}

bool feedsMaterialReferences(const Change& change) {
    const String& x = change.name;
    if (change.node.isTypeOf("refMaterial") && isOneOf(x, {"node", "dir", "file", "ext"}))
        return true;
    if (isOneOf(x, {"material", "defaultMaterial", "overrideMaterial"})) return true;
    return change.node.isTypeOf("quickMaterial") && isOneOf(x, {"type", "archGlassFilmWeight"});
}

void geometryTest(const Change& change, vessa::UpdateFlags& flags) {
    const Node& m = change.node;
    if (m.isTypeOf("xform")) {
        const PathVector paths = m.paths(String(), true);
        if (paths.empty()) return;
        if (paths.size() == 1 && paths[0].leaf().isTypeOf("camera")) return;
        flags.set(UpdateFlag::Geometry);
        const bool childAdded = change.input && change.input.isArrayElement() &&
                                change.input.parent().name() == "children";
        if (!childAdded || flags.has(UpdateFlag::Sun)) return;
        const Node sun = change.copy.sun();
        for (const Path& path : paths)
            if (sun && path.leaf() == sun) flags.set(UpdateFlag::Sun);
        return;
    }
    if (m.isTypeOf("solarContext")) {
        flags.set(UpdateFlag::Sun);
        return;
    }
    static const StringVector kGeometry{"geometry", "modifier", "renderFlags", "displacementMap"};
    if (m.isTypeOf(kGeometry)) {
        flags.set(UpdateFlag::Geometry);
        return;
    }
    if (m.isTypeOf("settings") && isOneOf(change.name, {"maxSubdivLevel", "displacement"}))
        flags.set(UpdateFlag::Geometry);
}

bool feedsSun(const Change& change) {
    if (change.node.isTypeOf("settings") && change.name == "sun") return true;
    const Node solar = change.copy.solarContext();
    if (!solar || !change.inputNode) return false;
    if (change.inputNode == solar) return true;
    for (const char* part : {"direction", "dateTime", "location"})
        if (referredBy(solar, part, change.inputNode)) return true;
    return false;
}

}  // namespace

void classifyChange(const TrackedState& tracked, Scene copy, const CameraContext& camera, Node node,
                    Input changed, Node host, vessa::UpdateFlags& flags) {
    if (!node) return;
    Change change{copy,
                  node,
                  changed,
                  changed ? changed.name() : String(),
                  changed ? changed.node() : Node(),
                  copy.camera(),
                  Node()};
    const auto clear = [&](UpdateFlag flag) { return !flags.has(flag); };
    const String parentName = changed ? changed.parent().name() : String();

    if (clear(UpdateFlag::Modifiers) && node.isTypeOf("modifier")) {
        flags.set(UpdateFlag::Modifiers);
        return;
    }
    if (clear(UpdateFlag::Visibility) && change.name == "visibility" && node.isTypeOf("xform"))
        flags.set(UpdateFlag::Visibility);
    if (clear(UpdateFlag::ExtraPasses) && parentName == "extraPasses") {
        flags.set(UpdateFlag::ExtraPasses);
        return;
    }
    const Node liveSettings = copy.settings(true);
    if (clear(UpdateFlag::LiveLights) && changed &&
        changed == inputOf(liveSettings, "liveLights")) {
        flags.set(UpdateFlag::LiveLights);
        return;
    }
    change.settings = copy.settings(false);
    if (change.camera && change.name == "xform" && node.isTypeOf("xform") &&
        change.camera.indexIn(node) >= 0) {
        flags.set(UpdateFlag::CameraTransform);
        if (!cameraParentGoesOn(change, flags)) return;
    }
    if (clear(UpdateFlag::Camera) && cameraTest(change, camera)) flags.set(UpdateFlag::Camera);
    if (clear(UpdateFlag::References) && node.isTypeOf("reference")) {
        if (isOneOf(change.name, {"dir", "file", "ext"})) {
            flags.set(UpdateFlag::References);
            flags.set(UpdateFlag::Geometry);
            return;
        }
        if (change.name == "xform") {
            flags.set(UpdateFlag::Transforms);
            return;
        }
        flags.set(UpdateFlag::Geometry);
    }
    if (clear(UpdateFlag::Generators) && generatorTest(change, tracked, host)) {
        flags.set(UpdateFlag::Generators);
        flags.set(UpdateFlag::Geometry);
    }
    if (clear(UpdateFlag::Materials) && feedsMaterials(change)) flags.set(UpdateFlag::Materials);
    if (clear(UpdateFlag::Environment) && feedsEnvironment(change))
        flags.set(UpdateFlag::Environment);
    if (clear(UpdateFlag::GroundPlane)) {
        const Node ground = copy.groundPlane();
        if ((ground && node == ground) || change.name == "groundPlane")
            flags.set(UpdateFlag::GroundPlane);
    }
    if (clear(UpdateFlag::MaterialReferences) && feedsMaterialReferences(change))
        flags.set(UpdateFlag::MaterialReferences);
    if (clear(UpdateFlag::Transforms) && node.isTypeOf("xform") && change.name == "xform")
        flags.set(UpdateFlag::Transforms);
    if (clear(UpdateFlag::Geometry)) geometryTest(change, flags);
    // Only ever set: a later record of another type must not drop a light's change.
    if (node.isTypeOf("light")) flags.set(UpdateFlag::Lights);
    if (clear(UpdateFlag::Sun) && feedsSun(change)) flags.set(UpdateFlag::Sun);
}

}  // namespace qm::vessa_sdk::impl
