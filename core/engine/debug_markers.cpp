#include <algorithm>
#include <array>
#include <cmath>

#include "core/engine/engine_scene.h"
#include "core/shapes/mesh.h"
#include "corelib/log.h"
#include "sdk/api/input_handle.h"

namespace qm::vessa {

namespace {

using math::Mat4d;

enum Colour { kRed, kGreen, kBlue, kYellow, kColours };

struct DebugMaterial {
    const char* name;
    double red, green, blue;
};

constexpr std::array<DebugMaterial, kColours> kDebugMaterials = {{
    {"__r__mat__", 0.6, 0, 0},
    {"__g__mat__", 0, 0.6, 0},
    {"__b__mat__", 0, 0, 0.6},
    {"__y__mat__", 0.6, 0.6, 0},
}};

// The render material of each debug node, the node found by name or made when missing. An
// existing node is used as it is, whatever its type and colour.
bool debugMaterials(Scene& scene, std::array<Material*, kColours>& out) {
    for (int i = 0; i < kColours; ++i) {
        const DebugMaterial& wanted = kDebugMaterials[i];
        vessa_sdk::Node node = scene.sdkScene.findNode(wanted.name);
        if (!node) {
            node = scene.sdkScene.createNode("lambert", wanted.name);
            if (!node) {
                logError("Cannot create the debug material '%s'.", wanted.name);
                return false;
            }
            node.input("reflectance")
                .setRgba(math::Rgba::fromRgb(wanted.red, wanted.green, wanted.blue));
        }
        out[i] = scene.lambertMaterial(node);
        if (!out[i]) return false;
    }
    return true;
}

// The corner indices of primitive k: a grid triangle, or a polygon's three or four corners.
struct Corners {
    std::array<uint32, 4> index;
    uint32 count;
};

Corners cornersOf(const Mesh& mesh, uint32 k) {
    if (!mesh.triangles.empty()) {
        const math::Vec3u& t = mesh.triangles[k];
        return {{t.x, t.y, t.z, t.z}, 3};
    }
    const math::Vec4u& q = mesh.quads[k];
    return {{q.x, q.y, q.z, q.w}, q.w == q.z ? 3u : 4u};
}

// The primitives to decorate: a render-as proxy may count differently from the mesh's own
// polygons, which are the ones read here.
uint32 primitivesOf(const Mesh& mesh) {
    const uint64 polygons = mesh.triangles.empty() ? mesh.quads.size() : mesh.triangles.size();
    return uint32(std::min<uint64>(mesh.primitiveCount(), polygons));
}

// Rows are the images of the local axes: the local z axis goes to the unit direction.
Mat4d alongDirection(const double3& direction) {
    const bool alongX = double3::nearlyEqual(double3::abs(direction), double3(1, 0, 0));
    const double3 axis = alongX ? double3(0, 1, 0) : double3(1, 0, 0);
    const double3 u = double3::normalized(double3::cross(direction, axis));
    return Mat4d::fromAxes(u, double3::cross(direction, u), direction, double3());
}

// Places the debug cylinder as markers on one mesh instance, keyed after the instance's key in
// creation order.
class MarkerPlacer {
public:
    MarkerPlacer(Scene& scene, const Instance& target, Surface& cylinder,
                 const std::array<Material*, kColours>& materials)
        : m_scene(scene),
          m_target(target),
          m_cylinder(cylinder),
          m_materials(materials),
          m_worldRows(Mat4d::transpose(target.transform)) {}

    // A marker of length `size` from `point` along `direction` (both local to the mesh). A
    // direction without length still uses up its key, so later keys do not shift.
    void place(const float3& point, const float3& direction, double size, Colour colour) {
        const uint64 key = m_target.key + ++m_placed;
        const double length = double3::length(wide(direction));
        if (!(length > 0) || !std::isfinite(length)) return;
        // Built with translations in row 3, then turned to the instance's column convention.
        const Mat4d rows = Mat4d::translation(0, 0, 0.5) * Mat4d::scale(size, size, size) *
                           alongDirection(wide(direction) * (1 / length)) *
                           Mat4d::translation(point.x, point.y, point.z) * m_worldRows;
        m_scene.createInstance(m_target.path, key, &m_cylinder, Mat4d::transpose(rows),
                               m_materials[colour], PartMaterialMap(), true, true);
    }

private:
    Scene& m_scene;
    const Instance& m_target;
    Surface& m_cylinder;
    const std::array<Material*, kColours>& m_materials;
    Mat4d m_worldRows;
    uint64 m_placed = 0;
};

// One marker along each vertex normal, coloured by the vertex's place in its polygon.
void drawNormals(const Mesh& mesh, MarkerPlacer& placer) {
    const double3 diagonal = wide(mesh.bounds.max - mesh.bounds.min);
    const double size = 0.1 * 0.5 * double3::length(diagonal);
    const bool flip =
        mesh.node.hasInput("flipNormals") && mesh.node.input("flipNormals").asBool(false);
    const uint32 n = primitivesOf(mesh);
    for (uint32 k = 0; k < n; ++k) {
        const Corners corners = cornersOf(mesh, k);
        for (uint32 j = 0; j < corners.count; ++j) {
            const uint32 v = corners.index[j];
            const bool known = v < mesh.points.size() && v < mesh.normals.size();
            const float3 normal = known ? mesh.normals[v] : float3();
            placer.place(known ? mesh.points[v] : float3(), flip ? normal * -1.f : normal, size,
                         Colour(j));
        }
    }
}

// The longest side of the triangle of the polygon's first two corners and its last one.
double longestSide(const Mesh& mesh, const Corners& corners) {
    const double3 a = wide(mesh.points[corners.index[0]]);
    const double3 b = wide(mesh.points[corners.index[1]]);
    const double3 c = wide(mesh.points[corners.index[corners.count - 1]]);
    return std::max({double3::length(b - a), double3::length(c - b), double3::length(a - c)});
}

// Three markers per polygon along its shading frame at the polygon's middle: tangent,
// bitangent, normal.
void drawTangentFrames(const Mesh& mesh, MarkerPlacer& placer) {
    const uint32 n = primitivesOf(mesh);
    for (uint32 k = 0; k < n; ++k) {
        const Corners corners = cornersOf(mesh, k);
        float2 coordinates;
        float3 point, normal;
        mesh.samplePrimitive(coordinates, point, normal, float2(0.5f, 0.5f), k);
        RayHit hit;
        hit.t = 1.0;
        hit.geometricNormal = normal;
        hit.u = hit.v = corners.count == 3 ? 0.25f : 0.5f;
        hit.primitiveId = k;
        float4 tangent;
        mesh.tangentAt(tangent, hit, Mat4d::scale(1, 1, 1), 0);
        Frame frame;
        Frame::fromNormalTangentSign(frame, normal, tangent);
        const double size = 0.25 * longestSide(mesh, corners);
        placer.place(point, frame.tangent, size, kRed);
        placer.place(point, frame.bitangent, size, kGreen);
        placer.place(point, frame.normal, size, kBlue);
    }
}

// The first user instance of a mesh; in normal mode only a mesh with vertex normals counts.
Instance* meshToDecorate(PtrVector<Instance>& instances, bool normalMode) {
    for (uint64 i = Scene::kReservedInstances; i < instances.size(); ++i) {
        Instance* instance = instances[i];
        if (!instance || !instance->surface || !instance->surface->node.isTypeOf("mesh")) continue;
        const auto* mesh = dynamic_cast<const Mesh*>(instance->surface);
        if (mesh && (!normalMode || !mesh->normals.empty())) return instance;
    }
    return nullptr;
}

}  // namespace

void Scene::drawDebugMarkers() {
    if (!debugDrawEnabled()) return;
    const bool normalMode = drawNormalsEnabled();
    Instance* target = meshToDecorate(instances, normalMode);
    if (!target) return;
    Surface* cylinder = surfaces.size() > 1 ? surfaces[1] : nullptr;
    if (!cylinder) {
        logError("Debug drawing needs the debug cylinder, which the scene does not have.");
        return;
    }
    std::array<Material*, kColours> debug{};
    if (!debugMaterials(*this, debug)) return;
    const auto& mesh = static_cast<const Mesh&>(*target->surface);
    MarkerPlacer placer(*this, *target, *cylinder, debug);
    if (normalMode)
        drawNormals(mesh, placer);
    else
        drawTangentFrames(mesh, placer);
}

}  // namespace qm::vessa
