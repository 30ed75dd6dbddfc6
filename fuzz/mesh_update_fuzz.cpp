// Builds a "mesh" node from arbitrary bytes (buffers of any length, indices past the points,
// render-as shapes, subdivision levels and budgets, normals modes) and brings a mesh surface up to
// date with it twice, the second time after a change; then displaces what it made. Any crash or
// sanitizer report is a bug, and a valid mesh must never hold an index past its points.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/shapes/mesh.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/mesh_fuzz_support.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/path_handle.h"
#include "sdk/api/scene_handle.h"

namespace mesh_update_fuzz {

using namespace qm;
using vessa::float2;
using vessa::float3;
using vessa_fuzz::check;

namespace {

using vessa_fuzz::MeshBytes;

// The count is passed apart from the vector, so it can cover fewer values than the vector holds;
// run uses this for its leftover index.
template <class T>
void setBuffer(vessa_sdk::Input input, DataType type, std::vector<T>& values, uint64 count) {
    input.setBuffer(BufRef{values.data(), type, count, 0, 0, false});
}

// The element count comes from the byte size: 2 tangents are 8 floats, 32 bytes, which makes 2
// elements of 16 bytes.
void setFloats(vessa_sdk::Input step, const char* name, DataType type, size_t floats,
               MeshBytes& bytes) {
    std::vector<float> values(floats);
    for (float& v : values) v = bytes.coordinate();
    setBuffer(step[name], type, values, floats * sizeof(float) / typeSize(type));
}

// The shift depends on the first UV as well as the normal, so points that coincide but differ in u
// move apart.
struct Moved : vessa::DisplacementField {
    float3 at(const float2* uvs, const float3&, const vessa::Frame& frame) override {
        return frame.normal * 0.1f + float3(uvs[0].x, 0, 0);
    }
};

// The list length must match the % 8 at both places in run that index it. "Disk" differs from
// "disk" only in case.
const char* const kRenderAs[] = {"mesh",     "box",   "infinityCove", "sphere",
                                 "cylinder", "plane", "disk",         "Disk"};
const char* const kNormals[] = {"", "flat", "recompute", "Recompute"};
const char* const kSchemes[] = {"catmark", "bilinear", "loop", "unknown"};

// Made once in initialize and shared by every run, so a run has to take out the node it adds.
vessa_sdk::Scene* g_scene = nullptr;

// An invalid mesh or a proxy promises nothing here. For the rest, a mesh without points passes
// only if it has no quads, and normals may outnumber points but not fall short of them.
void expectSound(const vessa::Mesh& mesh) {
    if (!mesh.valid || mesh.proxy) return;
    for (const math::Vec4u& q : mesh.quads)
        for (uint32 v : {q.x, q.y, q.z, q.w}) check(v < mesh.points.size());
    check(mesh.normals.empty() || mesh.normals.size() >= mesh.points.size());
}

}  // namespace

int initialize(int*, char***) {
    vessa_fuzz::quietLog();
    g_scene = new vessa_sdk::Scene();
    check(g_scene->loadDefs("load-core-nodes-only"));
    return 0;
}

// The order of the reads is the input format: moving one changes what every later byte means.
// Short input still builds a node, since missing bytes read as 0.
int run(const uint8_t* data, size_t size) {
    MeshBytes bytes{data, size};
    const uint8_t flags = bytes.next();
    vessa_sdk::Node world = g_scene->world(true);
    vessa_sdk::Node node = g_scene->createNode("mesh", "m");
    // Parenting comes before firstPathTo below, which looks for the node under the world.
    check(bool(node) && node.parentTo(world));
    {
        const size_t polygons = bytes.next() % 48;
        std::vector<uint32_t> indices(polygons * 4);
        for (uint32_t& index : indices) index = bytes.next() % 64;
        // One index too many leaves a partial polygon: 2 polygons give 9 indices, and 9 / 4 still
        // counts 2.
        if (flags & 1) indices.push_back(0xFFFFFFFFu);
        setBuffer(node["polygons"], DataType::Vec4u, indices, indices.size() / 4);
        vessa_sdk::Input steps = node["steps"];
        const vessa_sdk::Input step = steps.appendElement();
        // The four counts are independent, so normals, UVs and tangents can be fewer or more than
        // the points, and indices up to 63 can lie past them.
        const size_t points = bytes.next() % 64, normals = bytes.next() % 64, uvs = bytes.next(),
                     tangents = bytes.next();
        setFloats(step, "points", DataType::Pos3f, points * 3, bytes);
        if (flags & 2) setFloats(step, "normals", DataType::Vec3f, normals * 3, bytes);
        if (flags & 4) setFloats(step, "uvs", DataType::Vec2f, uvs * 2, bytes);
        if (flags & 8) setFloats(step, "tangents", DataType::Vec4f, tangents * 4, bytes);

        node.createInput("renderAs", vessa_sdk::AttrType_String)
            .setString(kRenderAs[bytes.next() % 8]);
        node.createInput("normals", vessa_sdk::AttrType_String)
            .setString(kNormals[bytes.next() % 4]);
        node.createInput("smoothAngle", vessa_sdk::AttrType_Real).setReal(bytes.next());
        node.createInput("flipNormals", vessa_sdk::AttrType_Bool).setBool(flags & 16);
        vessa_sdk::Input subdivision = node["subdivision"];
        // The cast makes half of the byte values negative, and % keeps the sign, so levels run
        // from -19 to 19: 0xFF gives -1, 0x80 gives -8.
        subdivision["level"].setInt(int8_t(bytes.next()) % 20);
        subdivision["iprLevel"].setInt(int8_t(bytes.next()) % 20);
        subdivision["scheme"].setString(kSchemes[bytes.next() % 4]);
        subdivision.createInput("maxMemory", vessa_sdk::AttrType_UInt).setUInt(bytes.next() % 8);

        vessa::Mesh mesh;
        const vessa_sdk::Path path = world.firstPathTo(node);
        const bool interactive = flags & 32;
        mesh.createOrUpdate(path, interactive, {});
        expectSound(mesh);
        // A change between updates: another shape, level or angle.
        node["renderAs"].setString(kRenderAs[bytes.next() % 8]);
        subdivision["level"].setInt(int8_t(bytes.next()) % 4);
        node["smoothAngle"].setReal(bytes.next());
        // The same mesh object is updated again, so anything kept from the first shape or level
        // meets the new inputs.
        mesh.createOrUpdate(path, interactive, {});
        expectSound(mesh);
        if (mesh.valid && !mesh.proxy) {
            mesh.settings.displace = true;
            Moved field;
            bool normalsUpdated = false;
            // When displacement fails, the mesh is rebuilt from its inputs, and it must be sound
            // either way.
            if (!mesh.displace(field, normalsUpdated)) mesh.resetFromInputs();
            expectSound(mesh);
        }
    }
    // The mesh, path and input handles of the block above are gone by now, so none of them
    // outlives the node's removal.
    g_scene->removeNode(node);
    return 0;
}

}  // namespace mesh_update_fuzz

VESSA_FUZZ_TARGET(mesh_update_fuzz, mesh_update_fuzz::initialize, mesh_update_fuzz::run);
