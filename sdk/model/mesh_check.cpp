#include "sdk/model/mesh_check.h"

#include <cstring>

#include "corelib/math_types.h"
#include "sdk/model/buffer_views.h"
#include "sdk/model/hierarchy_reads.h"
#include "sdk/model/input.h"
#include "sdk/model/node.h"

namespace qm::vessa_sdk::impl {

namespace {

// More UV channels per step than the renderer takes.
constexpr uint64 kMaxUvChannels = 16;

// A mesh input by name, or null when the mesh has none. A query never adds one: an added input
// changes the node's hash, and a running render would start again.
Input* meshInput(const Node& node, const char* name) {
    return hierarchy::inputOf(const_cast<Node*>(&node), name, AttrType_Null);
}

// Whether the mesh is drawn from its buffers. The built-in type has no "renderAs" input, so a
// mesh without one is rendered, and checked, as a mesh.
bool rendersAsMesh(const Node& node) {
    const Input* renderAs = meshInput(node, "renderAs");
    if (!renderAs) return true;
    String text;
    return renderAs->isString() && renderAs->asString(text, false, nullptr) && text == "mesh";
}

// The count of a step's buffer member in elements of `unit` (the member's own element type, or
// anything of that size made of 4-byte components); a missing member counts as empty.
uint64 unitCount(Input* step, const char* member, DataType unit) {
    Input* input = hierarchy::memberOf(step, member, AttrType_Null);
    BufRef buffer;
    if (!input || !input->isBuffer(DataType::Null) || !input->asBuffer(buffer, false, nullptr))
        return 0;
    return viewAs(buffer, unit).count;
}

// The largest index of the polygons plus one, wrapping to 0 past the largest 32-bit index.
uint32 vertexCount(const BufRef& polygons) {
    uint32 largest = 0;
    for (uint64 k = 0; polygons.ptr && k < polygons.count; ++k) {
        math::Vec4u polygon;
        std::memcpy(&polygon, polygons.element(k), sizeof polygon);
        for (const uint32 index : {polygon.x, polygon.y, polygon.z, polygon.w})
            if (index > largest) largest = index;
    }
    return largest + 1;
}

unsigned long long wide(uint64 value) {
    return static_cast<unsigned long long>(value);
}

// The report of one step, empty when it passes.
String checkStep(const char* name, Input* steps, uint64 s, uint32 vertices) {
    auto* step = static_cast<Input*>(steps->input(s));
    if (!step) return String::format("Mesh '%s': step %llu is null.", name, wide(s));
    if (!step->isObject())
        return String::format("Mesh '%s': step %llu is not an object.", name, wide(s));
    const uint64 points = unitCount(step, "points", DataType::Pos3f);
    const uint64 normals = unitCount(step, "normals", DataType::Vec3f);
    const uint64 uvs = unitCount(step, "uvs", DataType::Vec2f);
    const uint64 tangents = unitCount(step, "tangents", DataType::Vec4f);
    const uint32 channels = static_cast<uint32>(uvs) / vertices;
    const uint32 tangentsNeeded = channels * vertices;
    if (channels > kMaxUvChannels)
        return String::format(
            "Mesh '%s' has too many (%llu) UV channels on step %llu (only %llu allowed).", name,
            wide(channels), wide(s), wide(kMaxUvChannels));
    if (points < vertices)
        return String::format("Mesh '%s': step %llu has too few points: %llu (need %llu).", name,
                              wide(s), wide(points), wide(vertices));
    if (normals != 0 && normals < vertices)
        return String::format("Mesh '%s': step %llu has too few normals: %llu (need %llu).", name,
                              wide(s), wide(normals), wide(vertices));
    if (tangents != 0 && tangents < tangentsNeeded)
        return String::format("Mesh '%s': step %llu has too few tangents: %llu (need: %llu).", name,
                              wide(s), wide(tangents), wide(tangentsNeeded));
    return String();
}

}  // namespace

String Node::checkMesh() const {
    const char* name = m_name.buf();
    if (!isTypeOf("mesh"))
        return String::format(
            "Node '%s': Node::checkMesh() reports this is a '%s' node, not a mesh.", name,
            m_type.buf());
    if (!rendersAsMesh(*this)) return String();
    Input* steps = meshInput(*this, "steps");
    if (!steps) return String::format("Mesh '%s' has no steps array.", name);
    if (!steps->isArray(AttrType_Null))
        return String::format("Mesh '%s' steps input is not an array.", name);
    if (steps->inputCount() == 0)
        return String::format("Mesh '%s' steps array has no elements.", name);
    const BufRef polygons = asVec4uBuffer(meshInput(*this, "polygons"));
    if (polygons.count == 0) return String::format("Mesh '%s': polygons buffer is empty.", name);
    const uint32 vertices = vertexCount(polygons);
    if (vertices == 0) return String::format("Mesh '%s': has zero indices.", name);
    for (uint64 s = 0; s < steps->inputCount(); ++s) {
        String report = checkStep(name, steps, s, vertices);
        if (!report.isEmpty()) return report;
    }
    return String();
}

String checkMesh(vessa_sdk::Node node) {
    return node.impl() ? node->checkMesh() : String();
}

StringVector checkMeshes(const NodeVector& nodes) {
    StringVector reports;
    for (const vessa_sdk::Node& node : nodes) {
        String report = checkMesh(node);
        if (!report.isEmpty()) reports.push_back(report);
    }
    return reports;
}

uint32 polygonVertexCount(vessa_sdk::Node node) {
    auto* mesh = dynamic_cast<Node*>(node.impl());
    if (!mesh || !mesh->isTypeOf("mesh")) return 0;
    return vertexCount(asVec4uBuffer(meshInput(*mesh, "polygons")));
}

}  // namespace qm::vessa_sdk::impl
