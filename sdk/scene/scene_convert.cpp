#include "corelib/log.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/output_handle.h"
#include "sdk/api/scene_observer.h"
#include "sdk/scene/scene.h"

// Replacing a node by a node of another type that takes over its values, connections and
// references.
namespace qm::vessa_sdk::impl {

namespace {

using vessa_sdk::Input;
using vessa_sdk::Output;
using NodeHandle = vessa_sdk::Node;

bool isScalar(AttrType type) {
    return type == AttrType_Bool || type == AttrType_Int || type == AttrType_UInt;
}

bool isVector(AttrType type) {
    return type >= AttrType_Vec2 && type <= AttrType_Rgba;
}

bool isMatrix(AttrType type) {
    return type == AttrType_Mat3 || type == AttrType_Mat4;
}

// Whether a value and connection of the source's kind can go to an input of the destination's
// kind.
bool canReceive(AttrType source, AttrType destination) {
    if (source == destination) return true;
    if (isScalar(source)) return isScalar(destination) || destination == AttrType_Real;
    if (source == AttrType_Real)
        return destination == AttrType_Int || destination == AttrType_UInt || isVector(destination);
    if (isVector(source)) return isVector(destination);
    if (isMatrix(source)) return isMatrix(destination);
    return false;
}

// Lookups that neither log nor create an input or output that is not there.
Input existingInput(NodeHandle node, const String& name, AttrType type = AttrType_Null) {
    return node.hasInput(name, type) ? node.input(name) : Input();
}

Output existingOutput(NodeHandle node, const String& name) {
    return node.hasOutput(name) ? node.output(name) : Output();
}

// Makes the input `name` on `destination` in the kind of `like`: an element of an array is
// appended until it exists.
void createLike(Input destination, const String& name, Input like) {
    if (destination.isArray()) {
        while (!destination.hasInput(name) && destination.appendElement()) {
        }
    } else if (like.isArray()) {
        destination.createArray(name, like.arrayType());
    } else {
        destination.createInput(name, like.type());
    }
}

// Copies a value and its connection, then the elements or members of the same names (making
// the missing ones when asked). "preview" holds a rendering of the old node: it stays behind.
void copyInput(Input source, Input destination, bool createMissing) {
    if (source.name() == "preview") return;
    if (canReceive(source.type(), destination.type())) {
        destination.connect(source.output());
        destination.set(source);
    }
    for (uint64 i = 0; i < source.inputCount(); ++i) {
        Input element = source.input(i);
        const String name = element.name();
        if (createMissing && !destination.hasInput(name)) createLike(destination, name, element);
        if (destination.hasInput(name)) copyInput(element, destination.input(name), createMissing);
    }
}

NodeHandle definitionOf(NodeHandle node) {
    interfaces::IScene* scene = node.impl()->scene(false);
    return NodeHandle(scene ? scene->findDef(node.type()) : nullptr);
}

// The inputs both types define and the inputs added to the old node alone; inputs only the old
// type defines are dropped.
void copyInputs(NodeHandle from, NodeHandle to) {
    NodeHandle fromDefinition = definitionOf(from);
    NodeHandle toDefinition = definitionOf(to);
    for (uint64 i = 0; i < from.inputCount(); ++i) {
        Input source = from.input(i);
        const String name = source.name();
        const bool ownInput = !fromDefinition || !fromDefinition.hasInput(name);
        const bool known = toDefinition && toDefinition.hasInput(name);
        if (!ownInput && !known) continue;
        if (!to.hasInput(name)) {
            if (source.isArray())
                to.createArray(name, source.arrayType());
            else
                to.createInput(name, source.type());
        }
        if (to.hasInput(name)) copyInput(source, to.input(name), true);
    }
}

// Whatever the old node's outputs fed is fed by the new node's outputs of the same names.
void moveOutputConnections(NodeHandle from, NodeHandle to) {
    for (uint64 i = 0; i < from.outputCount(); ++i) {
        Output old = from.output(i);
        Output replacement = existingOutput(to, old.name());
        if (!replacement) continue;
        // Connecting takes the input off the old output's list, so the list is copied first.
        const InputVector fed = old.inputs();
        for (uint64 k = 0; k < fed.size(); ++k) replacement.connect(fed[k]);
    }
}

// Node values holding the old node take the new one; connections to an old output go to the
// new node's output of that name, or are cut.
void replaceReferencesIn(Input input, NodeHandle from, NodeHandle to) {
    if (input.type() == AttrType_Node && input.asNode(false).impl() == from.impl()) input.set(to);
    if (input.isArray() || input.isObject())
        for (uint64 i = 0; i < input.inputCount(); ++i)
            replaceReferencesIn(input.input(i), from, to);
    Output connected = input.output();
    if (connected && connected.node().impl() == from.impl())
        input.connect(existingOutput(to, connected.name()));
}

// The Rgba input that carries a node's main colour, if any.
Input mainColorOf(NodeHandle node) {
    for (const char* name : {"color", "reflectance", "transmittance"})
        if (node.hasInput(name, AttrType_Rgba)) return node.input(name);
    Input base = existingInput(node, "base", AttrType_Object);
    if (base && base.hasInput("color", AttrType_Rgba)) return base.input("color");
    return Input();
}

// A general material turned into "pbr": the normal map's settings, the colour texture's file
// and texture coordinates, and the specular ior as specularity.
void convertToPbr(NodeHandle from, NodeHandle to) {
    NodeHandle normal = existingInput(from, "normal").output().node();
    if (normal) {
        if (normal.hasInput("flipGreen", AttrType_Bool))
            to.input("normalFlipGreen").set(normal.input("flipGreen"));
        if (normal.hasInput("strength", AttrType_Real))
            to.input("normalStrength").set(normal.input("strength"));
    }
    Input base = existingInput(from, "base", AttrType_Object);
    NodeHandle colorNode =
        base && base.hasInput("color") ? base.input("color").output().node() : NodeHandle();
    if (colorNode && colorNode.isPath()) {
        to.setPath(colorNode.asPath());
        to.input("uvCoord") |= existingInput(colorNode, "uvCoord").output();
    }
    Input specular = existingInput(from, "specular", AttrType_Object);
    const double ior =
        specular && specular.hasInput("ior") ? specular.input("ior").asReal(false) : 0.0;
    to.input("specularity") = ior - 1.0;
}

// The extra rules between material types; other conversions carry the main colour over.
void applyMaterialRules(Scene& scene, NodeHandle from, NodeHandle to) {
    const StringVector general{"principled", "uber"};
    if (from.isTypeOf("pbr") && to.isTypeOf(general)) {
        scene.convertPbrMaterial(from, to);
    } else if (from.isTypeOf(general) && to.isTypeOf("pbr")) {
        convertToPbr(from, to);
    } else {
        Input oldColor = mainColorOf(from);
        Input newColor = mainColorOf(to);
        if (!oldColor || !newColor) return;
        newColor.set(oldColor);
        newColor.connect(oldColor.output());
    }
}

}  // namespace

interfaces::INode* Scene::convertNode(interfaces::INode* node, const String& type) {
    if (!node) {
        logError("Cannot convert null node to type '%s'.", type.buf());
        return nullptr;
    }
    if (node->type() == type) return node;
    interfaces::IScene* owner = node->scene(false);
    if (!owner) {
        logError("Cannot convert %s, as it has no parent scene.", node->name().buf());
        return nullptr;
    }
    if (owner != static_cast<interfaces::IScene*>(this)) {
        logError("Cannot convert %s from scene %llu in scene %llu.", node->name().buf(),
                 static_cast<unsigned long long>(owner->id()),
                 static_cast<unsigned long long>(m_id));
        return nullptr;
    }
    interfaces::INode* newDefinition = findDef(type);
    if (!newDefinition) {
        logError("Cannot convert %s to unknown node type '%s'.", node->name().buf(), type.buf());
        return nullptr;
    }

    beginGroups();
    interfaces::INode* created = createNode(type, String(), String());
    if (!created) {
        endGroups(String(), String());
        return nullptr;
    }
    // The handles keep both nodes alive through the removal below.
    NodeHandle from(node);
    NodeHandle to(created);
    copyInputs(from, to);
    moveOutputConnections(from, to);
    for (interfaces::INode* other : m_nodes.list()) {
        if (other == node) continue;
        NodeHandle holder(other);
        for (uint64 i = 0; i < holder.inputCount(); ++i)
            replaceReferencesIn(holder.input(i), from, to);
    }
    applyMaterialRules(*this, from, to);
    if (to.isTypeOf("pbr") && to.hasInput("normal")) to.input("normal").disconnect();

    invalidate();
    if (!suppressed()) {
        static_cast<Node*>(node)->notifyConverted(created);
        std::lock_guard lock(m_observersLock);
        const ds::Vector<SceneObserver*> observers = m_observers;
        for (SceneObserver* observer : observers)
            if (m_observers.contains(observer)) observer->onNodeConverted(from, to);
    }

    interfaces::INode* oldDefinition = findDef(node->type());
    const String redoText = String::format("Convert %s to %s", from.displayName().buf(),
                                           newDefinition->label("auto").buf());
    const String undoText =
        String::format("Convert %s to %s", to.displayName().buf(),
                       oldDefinition ? oldDefinition->label("auto").buf() : node->type().buf());
    removeNode(node);
    endGroups(redoText, undoText);
    // A handler may have taken the new node out again.
    return holdsNode(created) ? created : nullptr;
}

}  // namespace qm::vessa_sdk::impl
