/*
 * Turns one changed node or input into the update flags that tell a merge what to redo.
 * classifyChange packs the record into a Change and runs it through the rules in a fixed order;
 * some rules end the classification, the others let it go on, so one record may set several flags.
 * The rules compare the record with the nodes looked up in MergeContext, with the host-side sets
 * in TrackedState, and with type facts that NodeTypeFacts caches as bits. Flags gather over a
 * batch of records, and one set earlier can switch a rule off for later ones.
 */
#include "core/sdk_engine/change_classification.h"

#include "core/sdk_engine/node_lookup.h"

namespace qm::vessa_sdk::impl {

namespace {

using vessa::UpdateFlag;

// Type names as strings made once: the rules test many types for every record.
#define VESSA_CLASSIFIED_TYPES(X)                                                          \
    X(modifier)                                                                            \
    X(xform)                                                                               \
    X(camera) X(reference) X(generator) X(solarContext) X(settings) X(light) X(lensFilter) \
        X(refMaterial) X(quickMaterial)
// The list macro is expanded here, in Fact and in NodeTypeFacts::of, so a name added to it gets
// its string, its bit and its test together. The identifier doubles as the type name: xform
// becomes "xform".
struct Types {
#define VESSA_CLASSIFIED_TYPE_MEMBER(name) const String name{#name};
    VESSA_CLASSIFIED_TYPES(VESSA_CLASSIFIED_TYPE_MEMBER)
#undef VESSA_CLASSIFIED_TYPE_MEMBER
    const StringVector materials{"material",         "layer", "texture",  "texform",
                                 "rgbXform",         "path",  "thinFilm", "scattering",
                                 "emitterProjector", "light", "bevel"};
    // "modifier" is here as well as in the list above, so a modifier that gets past its own rule
    // still counts as geometry.
    const StringVector geometry{"geometry", "modifier", "renderFlags", "displacementMap"};
    const StringVector contextual{"settings", "camera", "solarContext", "global", "state"};
};
const Types& types() {
    static const Types kTypes;
    return kTypes;
}

// The questions NodeTypeFacts answers: whether a node is of each classified type, or of one of
// each list of types.
enum class Fact : uint32 {
// Each enumerator is a bit position in a uint32, so there is room for 32. The eleven single types
// take bits 0 to 10 and the three lists 11 to 13.
#define VESSA_CLASSIFIED_TYPE_FACT(name) name,
    VESSA_CLASSIFIED_TYPES(VESSA_CLASSIFIED_TYPE_FACT)
#undef VESSA_CLASSIFIED_TYPE_FACT
        materials,
    geometry,
    contextual,
};

bool has(uint32 facts, Fact fact) {
    return (facts >> uint32(fact)) & 1;
}

// The facts every rule reads, worked out once.
struct Change {
    // References into the arguments of classifyChange, so a Change must not outlive that call.
    const MergeContext& context;
    const Node& node;
    const Input& input;
    String name;
    // The node that owns the changed input. Null for a node event, whose name is then empty too,
    // so rules that match on either can't fire.
    Node inputNode;
    // The node's type facts.
    uint32 facts;

    bool nodeIs(Fact fact) const { return has(facts, fact); }
};

// Moving an xform that holds the camera: whatever else it holds and shows is geometry. False
// when the classification ends here.
bool cameraParentGoesOn(const Change& change, vessa::UpdateFlags& flags) {
    // With a single entry there is nothing beside what leads to the camera, so the move is the
    // camera's alone.
    if (change.node.children(-1).size() == 1) return false;
    for (const Path& path : change.node.paths(String(), true)) {
        const Node leaf = path.leaf();
        if (leaf == change.context.camera) continue;
        if (!has(change.context.types.of(leaf), Fact::xform) || path.visible())
            flags.set(UpdateFlag::Geometry);
    }
    // This reads the gathered flags, so Geometry set by an earlier record also lets the
    // classification go on.
    return flags.has(UpdateFlag::Geometry);
}

bool cameraTest(const Change& change) {
    const MergeContext& context = change.context;
    if (change.inputNode && context.cameraDependencies.contains(change.inputNode)) return true;
    if (is(change.node, context.camera) || is(change.inputNode, context.camera)) return true;
    for (const Node* part : {&context.sensor, &context.lens, &context.region})
        if (is(change.node, *part) || is(change.inputNode, *part)) return true;
    if (context.cameraPath && context.cameraPath.contains(change.node)) return true;
    // The null test comes first so that a node event's null input is never compared with the
    // context's input. The environment rule does the same.
    if (change.input && change.input == context.cameraInput) return true;
    if (is(change.node, context.settings) && change.name == "iprScale") return true;
    return change.nodeIs(Fact::lensFilter);
}

// The two sets in TrackedState are looked up by the host's node, not by its render copy. Moving a
// generator, or something it scatters, does not count, but moving a surface it scatters over does.
// The scatter set is asked first and its answer is final, so a node in both sets does not count
// when its "xform" changes.
bool generatorTest(const Change& change, const TrackedState& tracked, const Node& host) {
    if (change.nodeIs(Fact::generator)) return change.name != "xform";
    if (tracked.scatterDependencies.contains(host)) return change.name != "xform";
    return tracked.surfacePathNodes.contains(host);
}

bool feedsMaterials(const Change& change) {
    if (is(change.node, change.context.world)) return true;
    // These two names count on a node of any type. They also match feedsMaterialReferences, so
    // such a change sets both material flags.
    if (isOneOf(change.name, {"defaultMaterial", "overrideMaterial"})) return true;
    return change.nodeIs(Fact::materials) && !change.nodeIs(Fact::reference);
}

bool feedsEnvironment(const Change& change) {
    const MergeContext& context = change.context;
    if (is(change.node, context.environment) || is(change.inputNode, context.environment))
        return true;
    if (is(change.node, context.world)) return true;
    return change.input && change.input == context.environmentInput;
}

bool feedsMaterialReferences(const Change& change) {
    const String& x = change.name;
    if (change.nodeIs(Fact::refMaterial) && isOneOf(x, {"node", "dir", "file", "ext"})) return true;
    if (isOneOf(x, {"material", "defaultMaterial", "overrideMaterial"})) return true;
    return change.nodeIs(Fact::quickMaterial) && isOneOf(x, {"type", "archGlassFilmWeight"});
}

void geometryTest(const Change& change, vessa::UpdateFlags& flags) {
    const Node& m = change.node;
    if (change.nodeIs(Fact::xform)) {
        const PathVector paths = m.paths(String(), true);
        // An xform that leads to nothing has no geometry to move, and one whose only path ends at
        // a camera is left to the camera rules.
        if (paths.empty()) return;
        if (paths.size() == 1 && has(change.context.types.of(paths[0].leaf()), Fact::camera))
            return;
        flags.set(UpdateFlag::Geometry);
        // An element of the "children" array, as when a child is attached. The new child may lead
        // to the sun, so the path leaves are searched for it.
        const bool childAdded = change.input && change.input.isArrayElement() &&
                                change.input.parent().name() == "children";
        if (!childAdded || flags.has(UpdateFlag::Sun)) return;
        for (const Path& path : paths)
            if (is(path.leaf(), change.context.sun)) flags.set(UpdateFlag::Sun);
        return;
    }
    if (change.nodeIs(Fact::solarContext)) {
        flags.set(UpdateFlag::Sun);
        return;
    }
    if (change.nodeIs(Fact::geometry)) {
        flags.set(UpdateFlag::Geometry);
        return;
    }
    if (change.nodeIs(Fact::settings) && isOneOf(change.name, {"maxSubdivLevel", "displacement"}))
        flags.set(UpdateFlag::Geometry);
}

bool feedsSun(const Change& change) {
    if (change.nodeIs(Fact::settings) && change.name == "sun") return true;
    const MergeContext& context = change.context;
    // Without a solar context there is nothing to match, and a node event has no owning input node
    // to compare.
    if (!context.solarContext || !change.inputNode) return false;
    return change.inputNode == context.solarContext ||
           context.solarParts.contains(change.inputNode);
}

}  // namespace

// Members are initialised in the order the struct declares them, whatever the order here. camera
// has to stay ahead of its dependencies, sensor, lens and region, and settings ahead of the inputs
// taken from it; the same holds for solarContext, which the body reads.
MergeContext::MergeContext(Scene copy)
    : camera(copy.camera()),
      cameraDependencies(camera.dependencies(false, false)),
      cameraPath(copy.cameraPath()),
      sensor(nodeIn(camera, "sensor")),
      lens(nodeIn(camera, "lens")),
      region(nodeIn(camera, "region")),
      settings(copy.settings(false)),
      cameraInput(inputOf(settings, "camera")),
      environmentInput(inputOf(settings, "environment")),
      liveLightsInput(inputOf(copy.settings(true), "liveLights")),
      world(copy.world(false)),
      environment(copy.environment()),
      groundPlane(copy.groundPlane()),
      sun(copy.sun()),
      solarContext(copy.solarContext()) {
    // Parts that refer to no node are left out, so solarParts holds between zero and three nodes.
    for (const char* part : {"direction", "dateTime", "location"})
        if (const Node referred = nodeIn(solarContext, part)) solarParts.push_back(referred);
}

// The first node of a type pays for all the type tests, and later ones cost a single lookup by
// type name. A null node has no facts. The cache is written even through a const MergeContext, so
// threads must not share one without a lock.
uint32 NodeTypeFacts::of(const Node& node) {
    if (!node) return 0;
    const String type = node.type();
    if (const auto* known = m_known.find(type)) return known->value;
    uint32 facts = 0;
    const auto note = [&](Fact fact, bool holds) {
        if (holds) facts |= uint32{1} << uint32(fact);
    };
#define VESSA_CLASSIFIED_TYPE_NOTE(name) note(Fact::name, node.isTypeOf(types().name));
    VESSA_CLASSIFIED_TYPES(VESSA_CLASSIFIED_TYPE_NOTE)
#undef VESSA_CLASSIFIED_TYPE_NOTE
    note(Fact::materials, node.isTypeOf(types().materials));
    note(Fact::geometry, node.isTypeOf(types().geometry));
    note(Fact::contextual, node.isTypeOf(types().contextual));
    return m_known.set(type, facts);
}

bool changesMergeContext(const MergeContext& context, const Node& node) {
    return has(context.types.of(node), Fact::contextual);
}

void classifyChange(const TrackedState& tracked, const MergeContext& context, Node node,
                    Input changed, Node host, vessa::UpdateFlags& flags) {
    if (!node) return;
    const Change change{context,
                        node,
                        changed,
                        changed ? changed.name() : String(),
                        changed ? changed.node() : Node(),
                        context.types.of(node)};
    // A flag already set needs no second test, but skipping its rule also skips the rule's early
    // return.
    const auto clear = [&](UpdateFlag flag) { return !flags.has(flag); };
    const String parentName = changed ? changed.parent().name() : String();

    // The first modifier record of a batch ends here with Modifiers alone. A second one finds the
    // flag set, goes on, and sets Geometry through geometryTest.
    if (clear(UpdateFlag::Modifiers) && change.nodeIs(Fact::modifier)) {
        flags.set(UpdateFlag::Modifiers);
        return;
    }
    if (clear(UpdateFlag::Visibility) && change.name == "visibility" && change.nodeIs(Fact::xform))
        flags.set(UpdateFlag::Visibility);
    if (clear(UpdateFlag::ExtraPasses) && parentName == "extraPasses") {
        flags.set(UpdateFlag::ExtraPasses);
        return;
    }
    if (clear(UpdateFlag::LiveLights) && changed && changed == context.liveLightsInput) {
        flags.set(UpdateFlag::LiveLights);
        return;
    }
    // Applies to an xform above the camera. It has to run before the general rules: a move of the
    // camera alone returns here, and would otherwise set Camera and Transforms as well.
    if (context.camera && change.name == "xform" && change.nodeIs(Fact::xform) &&
        context.camera.indexIn(node) >= 0) {
        flags.set(UpdateFlag::CameraTransform);
        if (!cameraParentGoesOn(change, flags)) return;
    }
    if (clear(UpdateFlag::Camera) && cameraTest(change)) flags.set(UpdateFlag::Camera);
    if (clear(UpdateFlag::References) && change.nodeIs(Fact::reference)) {
        if (isOneOf(change.name, {"dir", "file", "ext"})) {
            flags.set(UpdateFlag::References);
            flags.set(UpdateFlag::Geometry);
            return;
        }
        if (change.name == "xform") {
            flags.set(UpdateFlag::Transforms);
            return;
        }
        // Any other input of a reference goes on, so that "material", for one, can still set
        // MaterialReferences.
        flags.set(UpdateFlag::Geometry);
    }
    if (clear(UpdateFlag::Generators) && generatorTest(change, tracked, host)) {
        flags.set(UpdateFlag::Generators);
        // Scattered copies are geometry too. With the flag set here, geometryTest is not run for
        // this record.
        flags.set(UpdateFlag::Geometry);
    }
    if (clear(UpdateFlag::Materials) && feedsMaterials(change)) flags.set(UpdateFlag::Materials);
    if (clear(UpdateFlag::Environment) && feedsEnvironment(change))
        flags.set(UpdateFlag::Environment);
    if (clear(UpdateFlag::GroundPlane) &&
        (is(node, context.groundPlane) || change.name == "groundPlane"))
        flags.set(UpdateFlag::GroundPlane);
    if (clear(UpdateFlag::MaterialReferences) && feedsMaterialReferences(change))
        flags.set(UpdateFlag::MaterialReferences);
    if (clear(UpdateFlag::Transforms) && change.nodeIs(Fact::xform) && change.name == "xform")
        flags.set(UpdateFlag::Transforms);
    if (clear(UpdateFlag::Geometry)) geometryTest(change, flags);
    // Only ever set: a later record of another type must not drop a light's change.
    if (change.nodeIs(Fact::light)) flags.set(UpdateFlag::Lights);
    if (clear(UpdateFlag::Sun) && feedsSun(change)) flags.set(UpdateFlag::Sun);
}

}  // namespace qm::vessa_sdk::impl
