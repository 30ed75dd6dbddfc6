/*
 * Turns scene nodes into surface objects and keeps those in step with the nodes' inputs.
 * surfaceFor looks a node up in surfaceMap and has makeSurface build an object when there is none.
 * updateSurface relies on that having happened, since it finds the object through the same map
 * before copying sizes and other inputs into it. Both choose the class by node type and
 * updateSurface casts to it statically, so their type tests must agree. A mesh may also get a
 * grass surface, kept in grassSurfaceMap, and an area light gets an emitter node from which its
 * material is made.
 */
#include <algorithm>
#include <string>

#include "core/camera/grass.h"
#include "core/camera/path_displacement.h"
#include "core/engine/engine_scene.h"
#include "core/shapes/bevel_box_surface.h"
#include "core/shapes/cylinder_surface.h"
#include "core/shapes/disk_surface.h"
#include "core/shapes/fractal.h"
#include "core/shapes/ground_surface.h"
#include "core/shapes/mesh.h"
#include "core/shapes/point_surface.h"
#include "core/shapes/quad_surface.h"
#include "core/shapes/sphere_surface.h"
#include "corelib/log.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/path_handle.h"

namespace qm::vessa {

namespace {

// Both types are built as Mesh. The factory and the update share this test, so a type added here
// reaches the cast to Mesh in updateSurface as well.
bool isMeshNode(const vessa_sdk::Node& node) {
    return node.isTypeOf("mesh") || node.isTypeOf("gridSurface");
}

// Which class an area light's "shape" asks for.
enum class AreaShape { Disk, Polygon, Quad };

// Reads the input afresh at each call, so the answer follows the node and not the surface built
// earlier. Text that is neither disk nor polygon counts as a quad.
AreaShape areaShape(const vessa_sdk::Node& light) {
    const String shape = light["shape"].asString(false);
    if (isWord(shape, "disk")) return AreaShape::Disk;
    if (isWord(shape, "polygon")) return AreaShape::Polygon;
    return AreaShape::Quad;
}

float realInput(const vessa_sdk::Node& node, const char* name) {
    return float(node[name].asReal(false));
}

// A regular polygon of `sides` inscribed in `radius`.
void setPolygon(Surface* surface, float radius, uint64 sides) {
    // The clamp comes before the narrowing: 2^32 + 3 sides become UINT32_MAX, where a bare cast
    // would leave 3.
    static_cast<PolygonalSurface*>(surface)->setShape(radius,
                                                      uint32(std::min<uint64>(sides, UINT32_MAX)));
}

// Text other than the two words, empty text included, selects mode 0.
uint32 topFaceMode(const String& text) {
    if (isWord(text, "roundingOnly")) return 1;
    if (isWord(text, "off")) return 2;
    return 0;
}

// The hidden input that marks an emitter node as made for an area light.
constexpr const char* kEmitterMarker = "__areaLightEmitter__";

}  // namespace

// Creates a surface and enters it in two lists, the one for its class and the scene-wide one. The
// index is read before the push, so it equals the surface's position in surfaces: the first gets
// 0.
template <class T>
T* Scene::fileSurface(PtrVector<Surface>& owner) {
    T* surface = new T();
    surface->index = int32(surfaces.size());
    owner.push_back(surface);
    surfaces.push_back(surface);
    return surface;
}

Grass* Scene::createGrass() {
    return fileSurface<Grass>(grassSets);
}

// Picks the class by testing node types in turn. A null result has two meanings: with success
// untouched the node needs no surface, as for a sun or a blob system; with success set to false
// the type is unsupported. The caller enters the result in surfaceMap.
Surface* Scene::makeSurface(const vessa_sdk::Node& node, bool& success) {
    const auto disk = [this] {
        Surface* surface = fileSurface<DiskSurface>(disks);
        surface->isPlanar = true;
        return surface;
    };
    const auto quad = [this] {
        Surface* surface = fileSurface<QuadSurface>(quads);
        surface->isPlanar = surface->allowsScaledEmitter = true;
        return surface;
    };
    if (isMeshNode(node)) {
        Surface* surface = fileSurface<Mesh>(meshes);
        surface->allowsScaledEmitter = true;
        return surface;
    }
    if (node.isTypeOf("spheres")) return fileSurface<Spheres>(sphereSets);
    if (node.isTypeOf("disk")) return disk();
    if (node.isTypeOf("polygon")) return fileSurface<PolygonalSurface>(polygons);
    if (node.isTypeOf("cylinder")) return fileSurface<CylinderSurface>(cylinders);
    if (node.isTypeOf("sphere")) return fileSurface<SphereSurface>(spheres);
    if (node.isTypeOf("box")) return fileSurface<BevelBoxSurface>(bevelBoxes);
    if (node.isTypeOf("plane")) return quad();
    if (node.isTypeOf("fractal")) return fileSurface<FractalSurface>(fractals);
    if (node.isTypeOf("clipPlane")) return fileSurface<ClipPlane>(clipPlanes);
    if (node.isTypeOf("areaLight")) {
        switch (areaShape(node)) {
            case AreaShape::Disk:
                return disk();
            case AreaShape::Polygon:
                return fileSurface<PolygonalSurface>(polygons);
            case AreaShape::Quad:
                return quad();
        }
    }
    if (node.isTypeOf("pointLight") || node.isTypeOf("iesLight"))
        return fileSurface<PointSurface>(pointSurfaces);
    if (node.isTypeOf("spotLight")) return disk();
    // A sun also answers to directionalLight, so it has to be told apart inside this branch.
    if (node.isTypeOf("directionalLight")) return node.isTypeOf("sun") ? nullptr : disk();
    if (node.isTypeOf("blobSystem")) return nullptr;
    logWarning("Unsupported %s (geometry) node: %s", node.type().buf(), node.name().buf());
    success = false;
    return nullptr;
}

// Gives the list in which makeSurface files a light of the present shape, so the two switches must
// match. Membership in that list then serves as a check of the surface's class.
PtrVector<Surface>& Scene::areaLightOwner(const vessa_sdk::Node& light) {
    switch (areaShape(light)) {
        case AreaShape::Disk:
            return disks;
        case AreaShape::Polygon:
            return polygons;
        case AreaShape::Quad:
            break;
    }
    return quads;
}

// Returns the surface already mapped to the node, or makes and maps one. The result is null for a
// mesh already in updatedMeshes and for a node that gets no surface.
Surface* Scene::surfaceFor(const vessa_sdk::Node& node, vessa_sdk::NodeVector& updatedMeshes,
                           bool& success) {
    if (isMeshNode(node) && updatedMeshes.contains(node)) return nullptr;
    if (const auto* entry = surfaceMap.find(node); entry && entry->value) {
        Surface* surface = entry->value;
        // Only an area light can need another class while its node stays the same. If its shape
        // goes from disk to quad, the owner is now quads, the old surface is still in disks, and a
        // new one is made.
        if (!node.isTypeOf("areaLight") || areaLightOwner(node).contains(surface)) return surface;
        // The old shape goes with its instances, so no list keeps a stale surface or index.
        removeSurfaces({surface});
    }
    Surface* surface = makeSurface(node, success);
    if (surface) {
        // The node names the map entry that its removal erases.
        surface->node = node;
        surfaceMap.set(node, surface);
    }
    // Looked up again because the entry may have been erased or added above.
    const auto* entry = surfaceMap.find(node);
    return entry ? entry->value : nullptr;
}

// Returns false when the node has no surface of the right class to update. An unknown type still
// returns true but clears success, so a caller has to look at both. The material is replaced only
// in the light branches; other nodes leave the caller's value alone.
bool Scene::updateSurface(vessa_sdk::Path path, vessa_sdk::NodeVector& invalidMeshes,
                          vessa_sdk::NodeVector& updatedMeshes, Material*& material,
                          bool& success) {
    const vessa_sdk::Node leaf = path.leaf();
    // The factory makes no surface for a blob system, so there is none to bring up to date.
    if (leaf.isTypeOf("blobSystem")) return true;
    const auto* entry = surfaceMap.find(leaf);
    Surface* surface = entry ? entry->value : nullptr;
    if (!surface) {
        logError("Intersector for node %s not found.", leaf.name().buf());
        return false;
    }
    surface->node = leaf;

    if (isMeshNode(leaf)) {
        auto* mesh = static_cast<Mesh*>(surface);
        // A mesh reached through several paths is built once, with the first path. Later calls
        // skip the build but still go through the validity and grass steps below.
        if (!updatedMeshes.contains(leaf)) {
            updatedMeshes.push_back(leaf);
            mesh->createOrUpdate(path, interactive, &makePathDisplacement);
        }
        // An invalid mesh is reported through the list and not through the return value, and it
        // gets no grass.
        if (!mesh->valid) {
            invalidMeshes.push_back(leaf);
            return true;
        }
        if (!mesh->settings.rendersAsMesh()) {
            removeSurfaces({grassSurfaceMap[leaf]});
            return true;
        }
        const vessa_sdk::Node grass =
            leaf.hasInput("grass") ? leaf["grass"].asNode(false) : vessa_sdk::Node();
        if (grass) updateGrass(mesh, path, grass);
    } else if (leaf.isTypeOf("spheres")) {
        static_cast<Spheres*>(surface)->buildHairPatch(leaf);
    } else if (leaf.isTypeOf("disk")) {
        static_cast<DiskSurface*>(surface)->setRadius(realInput(leaf, "radius"));
    } else if (leaf.isTypeOf("polygon")) {
        setPolygon(surface, realInput(leaf, "radius"), leaf["sides"].asUInt(false));
    } else if (leaf.isTypeOf("cylinder")) {
        static_cast<CylinderSurface*>(surface)->setSize(realInput(leaf, "radius"),
                                                        realInput(leaf, "height"));
    } else if (leaf.isTypeOf("sphere")) {
        static_cast<SphereSurface*>(surface)->setRadius(realInput(leaf, "radius"));
    } else if (leaf.isTypeOf("box")) {
        static_cast<BevelBoxSurface*>(surface)->setBox(
            realInput(leaf, "sizeX"), realInput(leaf, "sizeY"), realInput(leaf, "sizeZ"),
            realInput(leaf, "radius"), isWord(leaf["rounding"].asString(false), "relative"),
            topFaceMode(leaf["topFace"].asString(false)));
    } else if (leaf.isTypeOf("plane")) {
        // Sizes of zero or less are raised to 0.001, so the quad keeps a positive area.
        static_cast<QuadSurface*>(surface)->setSize(std::max(realInput(leaf, "sizeX"), 0.001f),
                                                    std::max(realInput(leaf, "sizeY"), 0.001f));
    } else if (leaf.isTypeOf("fractal")) {
        static_cast<FractalSurface*>(surface)->update(leaf);
    } else if (leaf.isTypeOf("clipPlane")) {
        static_cast<ClipPlane*>(surface)->update(leaf);
    } else if (leaf.isTypeOf("areaLight")) {
        // A shape changed since the factory ran would be read as the wrong class.
        if (!areaLightOwner(leaf).contains(surface)) {
            logError("Intersector for node %s not found.", leaf.name().buf());
            return false;
        }
        const float w = std::max(realInput(leaf, "sizeX"), 0.001f);
        const float h = std::max(realInput(leaf, "sizeY"), 0.001f);
        switch (areaShape(leaf)) {
            case AreaShape::Disk:
                // The disk fits inside the light's rectangle: sizes 4 and 2 give a radius of 1.
                // The polygon below uses the same radius.
                static_cast<DiskSurface*>(surface)->setRadius(std::min(w, h) / 2);
                break;
            case AreaShape::Polygon:
                setPolygon(surface, std::min(w, h) / 2, leaf["sides"].asUInt(false));
                break;
            case AreaShape::Quad:
                static_cast<QuadSurface*>(surface)->setSize(w, h);
                break;
        }
        updateAreaEmitter(leaf, material);
    } else if (leaf.isTypeOf("pointLight") || leaf.isTypeOf("iesLight")) {
        // The material comes from the light node itself here, whereas an area light goes through a
        // separate emitter node.
        material = createMaterial(leaf);
    } else if (leaf.isTypeOf("spotLight")) {
        const double s = sdkScene.scale().z;
        // Divides the radius by the scene's z scale: a radius of 1 under a scale of 2 becomes 0.5.
        // The floor on the next line keeps the disk from shrinking to nothing.
        const double radius = leaf["radius"].asReal(false) * (s > 0 ? 1 / s : s);
        static_cast<DiskSurface*>(surface)->setRadius(float(std::max(radius, 1e-6)));
        material = createMaterial(leaf);
    } else if (leaf.isTypeOf("directionalLight")) {
        if (!leaf.isTypeOf("sun")) {
            static_cast<DiskSurface*>(surface)->setRadius(1.0f);
            material = createMaterial(leaf);
        }
    } else {
        logError("Unknown procedural type: %s", leaf.type().buf());
        success = false;
    }
    return true;
}

// Scatters blade positions, frames and uvs over the mesh, then hands them to the one grass surface
// kept for the leaf node. The mesh has to be built and valid before this, as updateSurface makes
// sure.
void Scene::updateGrass(Surface* mesh, const vessa_sdk::Path& path, const vessa_sdk::Node& grass) {
    const vessa_sdk::Node leaf = path.leaf();
    // Random nodes the blades read start their streams again, so the grass is the same each time.
    for (vessa_sdk::Node dependency : leaf.dependencies())
        if (dependency.isTypeOf("random")) dependency.nodePrep();
    Vector<float3> positions;
    Vector<Frame> frames;
    Vector<float2> uvs;
    static_cast<Mesh*>(mesh)->scatterElements(positions, frames, uvs, grass["density"],
                                              grass["maxBlades"]);
    // A reference, so the new pointer lands in the map itself. createGrass adds to grassSets and
    // surfaces but not to this map, so the reference stays good across the call.
    Surface*& grassSurface = grassSurfaceMap[leaf];
    if (!grassSurface) {
        grassSurface = createGrass();
        grassSurface->node = leaf;  // so its removal finds its map entry
    }
    static_cast<Grass*>(grassSurface)->createOrUpdate(path, grass, positions, frames, uvs);
}

// Finds or creates the emitter node for an area light, copies the light's inputs into it and
// points material at the result. A material that already comes from an emitter node is kept, and
// nothing is copied.
void Scene::updateAreaEmitter(const vessa_sdk::Node& light, Material*& material) {
    if (material && material->node.isTypeOf("emitter")) return;
    // A node of the emitter's name that this code did not make belongs to the host: the emitter
    // takes the next free name instead of overwriting it.
    vessa_sdk::Node emitter;
    // For a light named key the names tried are key_e, key_e1, key_e2 and so on, until one is free
    // or holds a marked emitter.
    for (uint64 n = 0; !emitter; ++n) {
        const String name =
            light.name() + String("_e") + (n ? String(std::to_string(n).c_str()) : String());
        vessa_sdk::Node found = sdkScene.findNode(name);
        if (!found) {
            emitter = sdkScene.createNode("emitter", name, String());
            // Leaves material as it was. Without this return the empty emitter would send the loop
            // on to further names.
            if (!emitter) return;
            // The marker lets a later call recognise this node and reuse it instead of creating
            // another.
            emitter.createInput(kEmitterMarker, vessa_sdk::AttrType_Bool).setBool(true);
        } else if (found.isTypeOf("emitter") && found.hasInput(kEmitterMarker)) {
            emitter = found;
        }
    }
    emitter["color"].setRgba(light["color"].asRgba(false));
    if (emitter.hasInput("falloff"))
        emitter["falloff"].setString(light["falloff"].asString(false).buf());
    emitter["color"].connect(light["color"].output());
    emitter["unit"].setString(isWord(light["output"].asString(false), "scaleByArea") ? "lux"
                                                                                     : "lumen");
    // A multiplier of 2 and an intensity of 10 give an energy of 160.
    emitter["energy"].setReal(light["multiplier"].asReal(false) * light["intensity"].asReal(false) *
                              8);
    // Made only after the inputs above are set, and from the emitter, so the caller's material
    // belongs to that node and not to the light.
    material = createMaterial(emitter);
    updateMaterial(emitter);
}

}  // namespace qm::vessa
