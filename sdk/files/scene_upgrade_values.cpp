/*
 * Converts the inputs of older scenes to the names, types and units that the present node
 * definitions use. Objects are unpacked into their node, arrays reduced to their first entry,
 * buffers rebuilt with another element type, and single values renamed or rescaled. The rules
 * share one pattern: nodes from before the read are left alone, an old input is looked for without
 * creating it, its value is carried over, and only then is it removed. Buffer data goes through
 * packedBytes, which brings differently declared buffers to one layout before they are changed.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "corelib/buf_ref.h"
#include "corelib/math_types.h"
#include "sdk/files/scene_upgrade_rules.h"

// The upgrade rules of the older files: renamed, merged and split inputs of materials, lenses,
// meshes, texture transforms, cameras and passes.
namespace qm::vessa_sdk::impl::upgrade {

namespace {

using vessa_sdk::Input;
using vessa_sdk::Node;

// Copies the members of an old object input into the node's inputs, (target, member) pairs,
// then drops the object.
void unpackObject(Node node, const char* objectName,
                  std::initializer_list<std::pair<const char*, const char*>> pairs) {
    // An input of the same name but another type is not the old object and stays untouched, which
    // also keeps nodes that are already converted intact.
    const Input object = existing(node, objectName, AttrType_Object);
    if (!object) return;
    // A member the file did not set is skipped, so its target keeps its present value. The object
    // goes last because the members are read out of it.
    for (const auto& [target, member] : pairs)
        if (object.hasInput(member)) node.input(target).set(object.input(member));
    node.removeInput(objectName);
}

// The elements of a buffer as packed runs of `width` bytes, copied out; empty for a buffer whose
// elements are not packed.
std::vector<unsigned char> packedBytes(const BufRef& buffer, uint64 width, uint64& runs) {
    // Set before the first return, so a caller that gets no bytes also sees no runs.
    runs = 0;
    const uint64 size = buffer.typeSize();
    if (!buffer.ptr || size == 0 || buffer.validationError()) return {};
    // Two layouts are accepted. When each element is one whole run of 4-byte components, elements
    // are fetched one by one and may lie apart in memory; otherwise the data is read as one block,
    // so gaps between elements rule it out.
    const bool exact = size == width && buffer.typeElemSize() == 4;
    if (!exact && buffer.effectiveStride() != size) return {};
    // Six single integers of 4 bytes read with a width of 12 make 6 * 4 / 12 = 2 runs. The
    // division rounds down, so a seventh integer would be dropped as an incomplete run.
    runs = exact ? buffer.count : buffer.count * size / width;
    std::vector<unsigned char> bytes(runs * width);
    for (uint64 k = 0; k < runs; ++k) {
        const auto* from = exact ? static_cast<const unsigned char*>(buffer.element(k))
                                 : static_cast<const unsigned char*>(buffer.element(0)) + k * width;
        std::memcpy(bytes.data() + k * width, from, width);
    }
    return bytes;
}

void flipUvs(Input uvs) {
    uint64 pairs = 0;
    std::vector<unsigned char> bytes = packedBytes(uvs.asBuffer(false), 8, pairs);
    // A missing or unusable buffer leaves the input as it is instead of replacing it with an empty
    // one.
    if (pairs == 0) return;
    std::vector<math::Vec2f> flipped(pairs);
    // Each 8-byte run is taken as two floats, however the source buffer declared its elements. The
    // copy avoids reading floats through a byte pointer.
    std::memcpy(flipped.data(), bytes.data(), pairs * 8);
    for (math::Vec2f& uv : flipped) uv.y = 1.0f - uv.y;
    BufRef result;
    // Points into the local vector, which therefore has to live until setBuffer has returned.
    result.ptr = flipped.data();
    result.type = DataType::Vec2f;
    result.count = pairs;
    uvs.setBuffer(result);
}

}  // namespace

void layersAndSurfaces(const Context& context) {
    const NodeVector materials = context.nodesOf({"material"});
    for (uint64 i = 0; i < materials.size(); ++i) {
        Node material = materials[i];
        const Input layers = existing(material, "layers", AttrType_Array);
        if (!layers) continue;
        // Only the first entry can survive, as the new input holds a single layer. An empty array,
        // or a first entry that is no node, leaves "layer" unchanged, but the array is removed all
        // the same.
        const Node first = layers.inputCount() > 0 ? layers.input(uint64(0)).asNode(false) : Node();
        if (first) material.input("layer") = first;
        material.removeInput("layers");
    }

    const NodeVector layers = context.nodesOf({"layer", "sheet"});
    for (uint64 i = 0; i < layers.size(); ++i) {
        Node layer = layers[i];
        // Has to come before the rename further down: the surface's opacity is first written to
        // "opacity", and on layers that input then moves on to "surfaceOpacity". In the other
        // order the unpacked value would stay under the old name.
        unpackObject(layer, "surface",
                     {{"opacity", "opacity"},
                      {"roughness", "roughness"},
                      {"anisotropy", "anisotropy"},
                      {"rotation", "rotation"},
                      {"ior", "ior"},
                      {"thinFilm", "coating"}});
        // The medium has an opacity too. It gets a name of its own so that it does not overwrite
        // the one just taken from the surface.
        unpackObject(layer, "medium",
                     {{"mediumOpacity", "opacity"},
                      {"transmittance", "transmittance"},
                      {"scattering", "scattering"}});
        // Sheets keep an opacity of their own; on layers it is the surface's.
        if (layer.type() == "layer" && layer.hasInput("opacity", AttrType_Real))
            rename(layer, "opacity", "surfaceOpacity");
    }

    // The same renaming for surfaces that are nodes of their own; the type check restricts it to a
    // "coating" that holds a node.
    const NodeVector surfaces = context.nodesOf({"surface"});
    for (uint64 i = 0; i < surfaces.size(); ++i)
        if (surfaces[i].hasInput("coating", AttrType_Node))
            rename(surfaces[i], "coating", "thinFilm");

    const NodeVector lenses = context.nodesOf({"lens"});
    for (uint64 i = 0; i < lenses.size(); ++i) {
        Node lens = lenses[i];
        const Input diaphragm = existing(lens, "diaphragm", AttrType_Object);
        if (!diaphragm) continue;
        const Input aperture = existing(lens, "aperture");
        // The aperture is part of the loop condition, so a lens without one copies nothing and
        // merely loses its old object.
        for (uint64 k = 0; aperture && k < diaphragm.inputCount(); ++k) {
            const Input member = diaphragm.input(k);
            // Name and type must both match, so a diaphragm member can neither add an input to the
            // aperture nor put a value of the wrong type into one.
            if (aperture.hasInput(member.name(), member.type()))
                aperture.input(member.name()).set(member);
        }
        lens.removeInput("diaphragm");
    }
}

void uvsAndTexforms(const Context& context) {
    const NodeVector meshes = context.nodesOf({"mesh"});
    for (uint64 i = 0; i < meshes.size(); ++i) {
        const Input steps = existing(meshes[i], "steps");
        // Each step has its own texture coordinates and each set is mirrored once. A mesh without
        // steps ends the loop at once through the empty handle.
        for (uint64 k = 0; steps && k < steps.inputCount(); ++k) {
            const Input step = steps.input(k);
            if (step.hasInput("uvs")) flipUvs(step.input("uvs"));
        }
    }
    const NodeVector texforms = context.nodesOf({"texform"});
    for (uint64 i = 0; i < texforms.size(); ++i) {
        Node texform = texforms[i];
        if (texform.hasInput("repeatUV")) {
            // The target is created with its type before the value moves, so that the rename finds
            // an input of the right kind. The rotation below follows the same order.
            texform.createInput("repeat", AttrType_Vec2);
            rename(texform, "repeatUV", "repeat");
        }
        if (texform.hasInput("rotateUV")) {
            texform.createInput("rotate", AttrType_Real);
            rename(texform, "rotateUV", "rotate");
        }
        // Applies to each placement transform, whether or not it had any of the old inputs.
        if (texform.isTypeOf("placementTexform")) texform.input("flipV") = true;
    }
}

void normalStrengths(const Context& context) {
    const NodeVector maps = context.nodesOf({"bumpMap", "normalMap"});
    for (uint64 i = 0; i < maps.size(); ++i) {
        // The magnitude decides: 50 becomes 0.5 and -30 becomes -0.3, while 1 and 0.8 are taken to
        // be factors already and stay.
        Input strength = maps[i].input("strength");
        const double value = strength.asReal(false);
        // Percentages became factors.
        if (std::fabs(value) > 1.0) strength = value * 0.01;
    }
}

void exposureAndSolver(const Context& context) {
    const NodeVector cameras = context.nodesOf({"camera"});
    for (uint64 i = 0; i < cameras.size(); ++i) {
        Node camera = cameras[i];
        if (camera.input("exposureMode").asString(false) != "both") continue;
        const Input sensor = camera.input("sensor");
        // A camera without a connected sensor node has no ISO to read and continues with an empty
        // input.
        const Input iso = sensor.asNode(false) ? sensor.input("iso") : Input();
        // The cast cuts off the fraction, so an ISO of 100.7 still counts as 100 and keeps "both",
        // while 99.9 becomes 99 and switches the camera to "aperture".
        if (static_cast<int32>(iso.asReal(false)) != 100) camera.input("exposureMode") = "aperture";
    }
    const NodeVector passes = context.nodesOf({"beautyPass"});
    for (uint64 i = 0; i < passes.size(); ++i)
        if (passes[i].input("solver").asString(false) == "tevrin")
            passes[i].input("solver") = "pendra";
}

void passStopAndTonemapping(const Context& context) {
    // Looks at the scene's current beauty pass alone, unlike the solver rule above, which goes
    // through each new one. The pre-existence check is made here because the pass does not come
    // from nodesOf.
    Node pass = context.scene.beautyPass();
    if (pass && !context.preexists(pass)) {
        const Input solver = existing(pass, "solver");
        if (solver && solver.asString(false) == "vask") pass.input("solver") = "korvel";
        const Input stopAt = existing(pass, "stopAt");
        // Any stop condition other than "level" turns the target time into a limit. If there was
        // no condition at all, the limit stays as it is, although the target time is still
        // removed.
        if (stopAt && stopAt.asString(false) != "level")
            pass.input("timeLimit") = pass.input("targetTime").asReal(false);
        removeIfPresent(pass, "targetTime");
        removeIfPresent(pass, "stopAt");
    }
    const NodeVector sensors = context.nodesOf({"sensor"});
    for (uint64 i = 0; i < sensors.size(); ++i) {
        Node sensor = sensors[i];
        const Node tonemapping = existing(sensor, "tonemapping").asNode(false);
        // Sensors without tonemapping, or with a node of another type, keep what they have.
        if (!tonemapping || !tonemapping.isTypeOf("filmic")) continue;
        // Each sensor concerned gets an "aces" node of its own. Creating nodes in the loop is
        // harmless to it, because the sensors were listed beforehand. Other filmic types are
        // replaced by an empty node.
        if (tonemapping.input("type").asString(false) == "aces")
            sensor.input("tonemapping") = context.scene.createNode("aces");
        else
            sensor.input("tonemapping") = Node();
    }
}

void complexIorPaths(const Context& context) {
    const NodeVector iors = context.nodesOf({"complexIor"});
    for (uint64 i = 0; i < iors.size(); ++i) {
        Node ior = iors[i];
        // Only a path that leads to a node is resolved. Anything else stays in place, since there
        // are no parts to take over.
        const Node file = existing(ior, "path").asNode(false);
        if (!file) continue;
        // The three parts are copied while the path still leads to the node; the path is removed
        // afterwards.
        for (const char* part : {"dir", "file", "ext"}) ior.input(part).set(file.input(part));
        ior.removeInput("path");
    }
}

void trianglesToPolygons(const Context& context) {
    const NodeVector meshes = context.nodesOf({"mesh"});
    for (uint64 i = 0; i < meshes.size(); ++i) {
        Node mesh = meshes[i];
        if (!mesh.hasInput("triangles")) continue;
        uint64 count = 0;
        const std::vector<unsigned char> bytes =
            packedBytes(mesh.input("triangles").asBuffer(false), 12, count);
        std::vector<math::Vec4u> polygons(count);
        // A triangle becomes a four-cornered polygon by repeating its last corner, so (2, 3, 0) is
        // stored as (2, 3, 0, 0). The 12 bytes copied are its three 4-byte indices.
        for (uint64 k = 0; k < count; ++k) {
            uint32 corners[3];
            std::memcpy(corners, bytes.data() + k * 12, 12);
            polygons[k] = math::Vec4u(corners[0], corners[1], corners[2], corners[2]);
        }
        BufRef result;
        result.ptr = polygons.data();
        result.type = DataType::Vec4u;
        result.count = count;
        mesh.input("polygons").setBuffer(result);
        mesh.removeInput("triangles");
    }
}

void parallelProjection(const Context& context) {
    const NodeVector cameras = context.nodesOf({"camera"});
    for (uint64 i = 0; i < cameras.size(); ++i) {
        Node camera = cameras[i];
        if (!camera.hasInput("parallel")) continue;
        // Only a true value decides the projection; a false one leaves it as it was. It has to be
        // read before the input is removed on the next line.
        if (camera.input("parallel").asBool(false)) camera.input("projection") = "parallel";
        camera.removeInput("parallel");
    }
}

void triplanarSpace(const Context& context) {
    const NodeVector triplanars = context.nodesOf({"triplanar"});
    for (uint64 i = 0; i < triplanars.size(); ++i) {
        Input space = triplanars[i].input("space");
        // The old name is matched in any letter case. Other spaces stay as they are, among them
        // "world" and "static", which proceduralSpaceAndScale converts.
        if (space.asString(false).compareNoCase("object") == 0) space = "surface";
    }
}

}  // namespace qm::vessa_sdk::impl::upgrade
