/*
 * Mirrors nodes, inputs and values of a host scene into a render copy, matching nodes by id and
 * inputs by place or path. Copying a value can need a node's twin, and making that twin copies its
 * inputs in turn, so one call may pull in a whole chain of referenced and connected nodes. With
 * `create` false no node or object member is made, though arrays still grow.
 */
#include "core/sdk_engine/render_copy.h"

#include "corelib/dev_switches.h"
#include "corelib/log.h"

namespace qm::vessa_sdk::impl {

Node findRenderCopyNode(Scene copy, Node node, bool create) {
    if (!node || copy.isNull()) return Node();
    const String id = node.id();
    if (Node found = copy.findNode(id)) return found;
    // Tried even without `create`; a node found or restored is returned as it is, its inputs not
    // copied again.
    if (Node restored = copy.restoreNode(id)) return restored;
    if (!create) return Node();
    Node made = copy.createNode(node.type(), id, String());
    if (!made) return made;
    // The node is already in the copy under its id here, so nodes that refer to each other in a
    // ring find it above and the recursion ends.
    if (made.id() == id)
        copyNodeInputs(copy, node, made, create);
    else if (vessa::isDevMode())
        logWarning("Failed to find required '%s' node '%s' in core scene.", node.type().buf(),
                   id.buf());
    return made;
}

namespace {

// The input of `twin` at the place `input` holds in its own node, followed position by position
// through the enclosing inputs, each step checked by name: a copy laid out like the host's needs
// neither the path's text nor name searches. Null where the layouts part.
Input samePlaceIn(const Node& twin, const Input& input) {
    const Input parent = input.parent();
    const uint64 at = input.index();
    Input found;
    if (parent) {
        const Input container = samePlaceIn(twin, parent);
        if (container && container.hasInput(at)) found = container.input(at);
    } else if (twin.hasInput(at)) {
        found = twin.input(at);
    }
    // If the copy's "gains" has lost "low", "high" moves from index 1 to 0: index 1 is missing
    // there, the result is null and the caller goes by path.
    return found && found.name() == input.name() ? found : Input();
}

}  // namespace

Input findRenderCopyInput(Scene copy, Input input, bool create) {
    if (!input) return Input();
    const Node twin = findRenderCopyNode(copy, input.node(), create);
    if (!twin) return Input();
    if (Input found = samePlaceIn(twin, input)) return found;
    return twin.parseInputPath(input.path());
}

Output findRenderCopyOutput(Scene copy, Output output, bool create) {
    if (!output) return Output();
    const Node twin = findRenderCopyNode(copy, output.node(), create);
    return twin ? twin.findOutput(output.path()) : Output();
}

void copyNodeInputs(Scene, Node from, Node to, bool create) {
    const uint64 count = from.inputCount();
    for (uint64 k = 0; k < count; ++k) {
        const Input source = from.input(k);
        if (k < to.inputCount())
            copyInputValue(source, to.input(k), create);
        else if (create)
            copyInputValue(source, to.createInput(source.name(), source.type()), create);
    }
}

void clearTangents(Node mesh) {
    for (Input step : mesh.input("steps").inputs()) step.input("tangents") = BufRef();
}

void copyInputValue(Input from, Input to, bool create) {
    if (!from || !to || from.type() != to.type()) return;
    // A shared render copy is the host's scene itself: the value is already there.
    if (from == to) return;
    const Scene copy = to.node().scene(true);
    switch (from.type()) {
        case AttrType_Node:
            // A null reference, or without `create` one whose node the copy lacks, is written as
            // no node, so the copy never points into the host's scene.
            to.set(findRenderCopyNode(copy, from.asNode(false), create));
            break;
        case AttrType_Buffer:
            if (to.node().isTypeOf("mesh") && from.name() == "polygons") clearTangents(to.node());
            to.set(from);
            break;
        case AttrType_Array:
            for (uint64 k = 0; k < from.inputCount(); ++k) {
                // With two host elements and an empty copy, one element is appended for k = 0 and
                // one for k = 1. A failed append ends the whole copy, connection included.
                while (to.inputCount() <= k)
                    if (!to.appendElement()) return;
                copyInputValue(from.input(k), to.input(k), create);
            }
            break;
        case AttrType_Object:
            for (uint64 k = 0; k < from.inputCount(); ++k) {
                const Input member = from.input(k);
                if (!to.hasInput(member.name(), member.type())) {
                    if (!create) continue;
                    to.createInput(member.name(), member.type());
                }
                copyInputValue(member, to.input(k), create);
            }
            break;
        default:
            to.set(from);
            break;
    }
    // The value is set before this, so an unconnected input is complete here.
    if (!from.connected()) return;
    // With `create` this may make the node that feeds the input.
    const Output output = findRenderCopyOutput(copy, from.output(), create);
    if (!output) return;
    if (Input connected = findRenderCopyInput(copy, from, create)) connected |= output;
}

}  // namespace qm::vessa_sdk::impl
