#pragma once

#include <array>
#include <cfloat>
#include <memory>
#include <vector>

#include "core/camera/camera_thick_lens.h"
#include "core/camera/camera_thin_lens.h"
#include "core/engine/environment_state.h"
#include "core/engine/instances_by_node.h"
#include "core/engine/space_partition.h"
#include "core/world/instance.h"
#include "core/world/intersector.h"
#include "core/world/light_record.h"
#include "core/world/material_makers.h"
#include "core/world/moves.h"
#include "core/world/ptr_vector.h"
#include "core/world/update_flags.h"
#include "corelib/hash_map.h"
#include "corelib/string.h"
#include "sdk/api/handle_vectors.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/path_handle.h"
#include "sdk/api/scene_handle.h"

namespace qm::vessa {

class Grass;
class UnseenKeys;

// The scene's default or override material as last resolved.
struct MaterialSlotRecord {
    vessa_sdk::Node node;
    int32 index = -1;      // material id, -1 for none
    bool valid = false;    // index is at least 0
    bool changed = false;  // the node differs from the one resolved before
};

// The light tables and world measures the render-world build fills.
struct LightSet {
    PtrVector<Instance> emitters;       // not used by the build
    Vector<LightRecord> sampledLights;  // the emitters light sampling draws from
    Vector<LightRecord> otherEmitters;  // visible emitters not sampled as lights
    math::Aabbf lightBounds{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
    math::Aabbf geometryBounds{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};
    math::Vec3d center;
    double radius = 0;
    double inverseRadius = 0;
    int32 groupCount = 0;  // Live Lights groups the solvers keep apart
    // The illumination slot's image dome in sampledLights: the environment as light sampling
    // draws it. Null when that slot is not importance sampled (no image dome, or one not sampled).
    const LightRecord* environmentLight = nullptr;
    vessa_sdk::Scene scene{nullptr};
    bool hasFlag20Emitter = false;

    // Both tables anew with room for the counts; a table that cannot be had stays empty.
    void allocate(uint64 sampled, uint64 other);
};

using NodeMaterialMap = ds::HashMap<vessa_sdk::Node, Material*>;

// Whether the scene's override material may replace this path material: not for emitters,
// dielectrics and sheets; always for a null node.
bool isOverridableMaterial(const vessa_sdk::Node& node);

// Whether `VESSA_DRAW_NORMALS` or `VESSA_DRAW_TANGENT_FRAMES` is "1"; read once per process.
bool debugDrawEnabled();
// Whether `VESSA_DRAW_NORMALS` is "1"; read once per process.
bool drawNormalsEnabled();
// The active Live Lights groups of the light set's scene, in array order.
vessa_sdk::InputVector liveLightGroups(const LightSet& lights);
// Group i's multiplier, clamped to [0, 1000]; 1 for an index out of range.
float liveLightGroupMultiplier(vessa_sdk::InputVector groups, int32 index);

// The engine's own scene, one per engine core: it owns every render object made from the SDK
// scene being rendered (cameras, materials, surfaces, instances, light tables), the space
// partition over them, and the node-keyed tables through which an update finds the render object
// of a node again. It is not locked: it changes only on the thread that starts a render or on
// the engine's merge thread while no solver runs.
//
// Reserved list positions: materials 0 to 9 (the built-in grey Lambert; 0 stands for the
// scene's default material), instances 0 to 9 (0 the ground plane, 2 to 9 the environment
// slots), surfaces 0 (the ground) and 1 (the debug cylinder).
class Scene {
public:
    // Slots at the front of their lists that belong to the scene itself, kept by pruning.
    static constexpr uint64 kReservedMaterials = 10;
    static constexpr uint64 kReservedInstances = 10;
    static constexpr uint64 kReservedSurfaces = 2;

    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Forgets everything a previous render made and its references, then holds `scene` itself
    // when it defines the shared-scene marker, else a clone; undo and events are off on the held
    // scene. False when no clone can be made.
    bool setSdkScene(vessa_sdk::Scene scene);
    // Releases everything a render made; the reference tables and the SDK scene stay when
    // `keepReferences`.
    void clear(bool keepReferences);
    // Slot 0 of the instance and surface lists; null when there is none.
    Instance* groundInstance();
    Surface* groundSurface();
    // Fills the empty material, instance and surface lists with their reserved slots.
    void reserveFixedSlots();
    // The engine object in instance slot `index`: the one there re-made, or a new one. The
    // render flags are the caller's, read from the path's parent.
    Instance* placeFixedInstance(uint32 index, vessa_sdk::Path path, uint64 key,
                                 Intersector* surface, const math::Mat4d& transform,
                                 Material* material, const PartMaterialMap& parts,
                                 uint32 renderFlags);
    // Takes every occurrence of `surface` out of the surface list and the owner lists of the
    // shapes a geometry update replaces; deletes nothing.
    bool forgetSurface(Surface* surface);
    // The id of the node's material; -1 for a null node or one without a material.
    int32 materialIndexOf(const vessa_sdk::Node& node) const;

    // ---- Material factory ----
    // The node's render material, made on first use; a null or unrecognised node gives a
    // Lambert material. Null, with a logged error, when the node's class is not available.
    Material* createMaterial(const vessa_sdk::Node& node);
    // Refreshes the node's material from its inputs. False when it has none or the refresh
    // fails. A material made for another class than the node's type now names is replaced in
    // its slot, keeping its id.
    bool updateMaterial(const vessa_sdk::Node& node);
    // The material filed for the node, whatever its class, or a new Lambert material for it.
    Material* lambertMaterial(const vessa_sdk::Node& node);
    bool updateLambertMaterial(const vessa_sdk::Node& node);
    // The material id an instance path uses for the material node it names; -1 for none.
    int32 resolveMaterialIndex(const vessa_sdk::Node& node, const String& where);

    // ---- Surfaces of geometry and light nodes ----
    // The node's surface, made on first use for its type; null for a mesh already updated in
    // this pass (in `updatedMeshes`) and for types without a surface. An unsupported type clears
    // `success`. An area light whose shape changed gets a new surface; the old one is removed.
    Surface* surfaceFor(const vessa_sdk::Node& node, vessa_sdk::NodeVector& updatedMeshes,
                        bool& success);
    // Brings the leaf's surface up to date with the leaf node; may set `material` (lights).
    // Meshes whose update left them invalid are added to `invalidMeshes`. False only when the
    // leaf has no surface.
    bool updateSurface(vessa_sdk::Path path, vessa_sdk::NodeVector& invalidMeshes,
                       vessa_sdk::NodeVector& updatedMeshes, Material*& material, bool& success);
    Grass* createGrass();
    // The instance filed under `key`, refreshed, unless everything is rebuilt or `forceNew`;
    // else a new one at the end of the instance list, filed under the key.
    Instance* createInstance(vessa_sdk::Path path, uint64 key, Surface* surface,
                             const math::Mat4d& transform, Material* material,
                             const PartMaterialMap& parts, bool hasMaterial, bool forceNew);

    // ---- Instances of a visible path ----
    // The keys the path's instances are filed under, grass instances right after their mesh's.
    std::vector<uint64> pathInstanceKeys(const vessa_sdk::Path& path) const;
    // Creates or refreshes every instance of the path. False, logged, when the leaf has no
    // surface or there is no material at all; an unknown leaf type clears `success`.
    bool addPathInstances(const vessa_sdk::Path& path, UnseenKeys& unseen, Material* material,
                          const PartMaterialMap& parts, bool hasMaterial, bool& success);

    // ---- Geometry update of one visible path ----
    // Brings the path's surface and instances up to date; the path's keys leave `unseen`.
    // Meshes updated in this pass gather in `updatedMeshes`, those left invalid in
    // `invalidMeshes`; `rebuild` processes a clean path too. Failures clear `success`.
    bool updateGeometryPath(const vessa_sdk::Path& path, UnseenKeys& unseen,
                            vessa_sdk::NodeVector& updatedMeshes,
                            vessa_sdk::NodeVector& invalidMeshes, bool rebuild, bool& success);
    // The parts each material of the parent's "materials" array is used on; two elements naming
    // one material add up.
    PartMaterialMap readPartMaterials(const vessa_sdk::Node& parent);
    // Re-reads the render flags of the path's existing instances; their keys leave `unseen`.
    void refreshPathInstanceFlags(const vessa_sdk::Path& path, UnseenKeys& unseen);

    // ---- Surface pruning ----
    // Removes the user surfaces no user instance places and those not valid, with every
    // instance placing them; `structureChanged` is set when an instance placed an invalid one.
    uint32 pruneSurfaces(bool* structureChanged);
    // Removes the listed user surfaces (positions 2 on) and the user instances placing them from
    // every list and map, renumbers the rest, and deletes them. Answers how many surfaces went.
    uint32 removeSurfaces(std::vector<Surface*> doomed);

    // ---- Preparation and update ----
    // Releases the previous render's objects and rebuilds everything for the held SDK scene.
    bool prepare(uint64 sceneId, bool korvel);
    // Brings the render objects in line with the SDK scene after the changes `flags` names; the
    // flags the update adds stay in the record for the render-world build. `moves` tells what the
    // changes moved, when known: a move then refreshes only what lies below the moved nodes, and
    // an edit of nothing but moves is a move alone, whatever geometry the moved nodes hold.
    bool update(UpdateFlags* flags, bool all, const Moves& moves = {});

    // ---- Reference nodes ----
    // Builds the node's reference scene anew and reads its file into it. `existed` tells whether
    // the node had one before; `changed` is set, and so are the materials, material-references
    // and geometry flags.
    void prepareReferenceNode(const vessa_sdk::Node& reference, bool& existed, bool& changed,
                              UpdateFlags* flags);
    // Rebuilds the joined paths of the node's visible outer paths with the inner paths to its
    // geometry; with `refresh` the instances filed under a joined path take the new path.
    // `named` is the node errors name.
    void findReferencePaths(const vessa_sdk::Node& reference, const vessa_sdk::Node& named,
                            bool refresh);

    // ---- Camera, materials and ground plane ----
    bool updateCamera(UpdateFlags* flags);
    bool updateMaterials();
    bool updateGroundPlane();

    // ---- Ground plane nodes ----
    // The SDK scene's ground plane; null when there is none.
    vessa_sdk::Node groundPlaneNode();
    // The ground plane's "material" when it is a "material"; null otherwise.
    vessa_sdk::Node groundMaterialNode();

    // ---- Environment ----
    bool setupEnvironment(EnvironmentState& state, vessa_sdk::Scene scene,
                          const vessa_sdk::Node& environment, const vessa_sdk::Node& sun,
                          const UpdateFlags& flags);
    // The SDK scene's sun node when it is a "sun", else null.
    vessa_sdk::Node sunNode(vessa_sdk::Scene scene) const;
    bool updateEnvironment(UpdateFlags* flags, const vessa_sdk::PathVector& visiblePaths);
    // Refills material slots 0 to 9 before a render.
    void fillReservedMaterials();
    void prepareMaterials();
    void bindEnvironmentSuns();

    // ---- Environment slots ----
    // setupEnvironment with no environment and no sun.
    bool resetEnvironment(vessa_sdk::Scene scene, const UpdateFlags& flags);
    // Fills set `slot` from the chosen environment and places the slot's image and sun
    // instances; answers the environment serving the slot. Null, logged, when the environment
    // or sun it needs is not available in this build.
    Environment* buildEnvironmentSlot(EnvironmentState& state, const EnvironmentChoice& choice,
                                      int slot, const vessa_sdk::Node& sun);
    // Stores each slot's environment, refreshing its sun where the environment changed or the
    // sun flag is raised.
    void assignEnvironmentSlots(vessa_sdk::Scene scene,
                                const std::array<Environment*, EnvironmentState::kSlots>& served,
                                const UpdateFlags& flags);
    // Frees the reserved instance at a position and empties the slot; the image instances sit at
    // 2, 4, 6 and 8, the sun instances at 3, 5, 7 and 9.
    void releaseReservedInstance(uint32 position);
    void releaseImageInstances();
    void releaseSunInstances();

    // ---- Geometry ----
    bool updateGeometry(UpdateFlags* flags, const vessa_sdk::PathVector& visiblePaths);
    // The transform-only road: the user instances below `moved` (all of them when it is empty)
    // refresh their transforms in place, and so does what the last render-world build filed
    // from them; the space partition is told which moved. False when an instance could not
    // take its new transform.
    bool refreshTransformsOnly(const vessa_sdk::NodeVector& moved = {});
    // The user instances with a surface below the moved nodes, in list order; every one of them
    // when none is named.
    std::vector<Instance*> instancesBelow(const vessa_sdk::NodeVector& moved);
    // The transforms alone of those instances; false when one could not take its new one.
    bool refreshTransforms(const std::vector<Instance*>& instances);
    // The instance list, or the transforms the space partition holds, may change in more ways
    // than the transform-only road follows from here on: what it keeps of them goes.
    void instancesMayChange();

    // ---- Geometry update and scatter nodes ----
    // Files the SDK scene's default (override) material in `record` with its material id, making
    // the material when the node has none yet; `changed` tells whether the node differs from the
    // one resolved by the update before.
    void resolveDefaultMaterial(MaterialSlotRecord& record);
    void resolveOverrideMaterial(MaterialSlotRecord& record);
    // Writes the instance matrices of every scatter node on the visible paths into its first
    // step's "instances" buffer, making the surfaces of target meshes that have none yet
    // (`updatedMeshes`, `invalidMeshes` and `success` as for a path update). Always true.
    bool updateSdkScatterNodes(const vessa_sdk::PathVector& visiblePaths, UnseenKeys& unseen,
                               vessa_sdk::NodeVector& updatedMeshes,
                               vessa_sdk::NodeVector& invalidMeshes, bool& success);
    // Numbers the user instances by their list positions again, then takes each of `removed`
    // out of the instance map and deletes it.
    void dropInstances(const std::vector<Instance*>& removed);

    // ---- Render-world build ----
    bool buildRenderWorld(UpdateFlags flags, bool* structureChanged);
    // Files every light and environment into its Live Lights group.
    void assignLiveLightGroups();
    // Decorates one mesh with markers along its normals or tangent frames.
    void drawDebugMarkers();

    // ---- Render-world build phases ----
    // What the instance checks count for the light tables.
    struct EmitterCounts {
        uint64 clipPlanes = 0, sampled = 0, other = 0;
    };
    // Numbers the instances, hides clip planes, gives display colours and refuses emitters the
    // renderer cannot light. False when an instance was refused; every instance is still seen.
    bool validateInstances(EmitterCounts& counts);
    // Files the emitters into the light tables, writes the clip-plane records and measures the
    // world.
    void fileLights(const EmitterCounts& counts);
    // Lists a directional light's disk among the environment's distant disks; nothing for any
    // other emitter.
    void fileDistantDisk(const Instance& instance, const Material& material);
    // The world's boxes, centre and radius from the visible instances; true when the centre or
    // the radius changed.
    bool measureWorld();
    // Moves suns and directional lights outside the world and refreshes every emitter's light
    // geometry; the instances it moved join `placed` when one is given.
    void placeDirectionalLights(std::vector<Instance*>* placed = nullptr);
    // How far outside the world directional lights sit.
    double directionalDistance() const;
    // One filed emitter's part of placeDirectionalLights; nothing for any other instance. True
    // when it moved the instance: a sun or directional light.
    bool placeEmitter(Instance& instance, double distance);
    // After `moved` took new transforms in place (their world boxes were `before`): their
    // clip-plane records, the world's measures and their light geometry follow, and when the
    // measures changed, every placement that depends on them; the instances that placement
    // moved join `replaced`.
    void refreshMovedRecords(const std::vector<Instance*>& moved,
                             const std::vector<math::Aabbf>& before,
                             std::vector<Instance*>& replaced);
    // The developer report of surfaces, instances and their primitive counts.
    void reportStatistics() const;

    // How a smart material node names the node that holds its material.
    using SmartTargetReader = String (*)(const vessa_sdk::Node& smartNode);
    static String readSmartTarget(const vessa_sdk::Node& smartNode);

    Camera* currentCamera = nullptr;
    CameraThinLens thinLens;
    CameraThickLens thickLens;
    // The built-in materials; null while their class is not available in this build.
    std::unique_ptr<Material> blackLambert;
    std::unique_ptr<Material> defaultLambert;
    std::unique_ptr<Material> booleanMaterial;
    std::unique_ptr<Material> shadowMaterial;
    // The owner lists, one per surface class: they delete their surfaces on clear.
    PtrVector<Surface> pointSurfaces, meshes, disks, polygons, cylinders, grassSets, spheres,
        sphereSets, quads, fractals, bevelBoxes, clipPlanes;
    ClipPlanes clipPlaneRecords;
    // The instance each clip-plane record was written from.
    std::vector<Instance*> clipPlaneSources;
    // Owns its instances.
    PtrVector<Instance> instances;
    // Owns the materials from slot 10 on that are not kept on clear.
    PtrVector<Material> materials;
    // All surfaces; owns the objects of slots 0 and 1 only.
    PtrVector<Surface> surfaces;
    LightSet lights;
    // Serves every slot without environment; null while colour domes are not available.
    std::unique_ptr<Environment> fallbackDome;
    EnvironmentState environmentState;
    NodeMaterialMap materialMap;
    ds::HashMap<vessa_sdk::Node, Surface*> surfaceMap;
    ds::HashMap<vessa_sdk::Node, Surface*> grassSurfaceMap;
    ds::HashMap<uint64, Instance*> instanceMap;
    vessa_sdk::Scene referenceTemplateScene{nullptr};
    ds::HashMap<vessa_sdk::Node, vessa_sdk::Scene> referenceSceneMap;
    ds::HashMap<vessa_sdk::Node, vessa_sdk::PathVector> referenceOccurrenceMap;
    ds::HashMap<vessa_sdk::Node, vessa_sdk::PathVector> referenceUseMap;
    ds::HashMap<vessa_sdk::Node, vessa_sdk::PathVector> referencePathMap;
    RTCDevice embreeDevice = nullptr;
    SpacePartition spacePartition;
    bool fullRebuild = true;
    // The light tables, clip-plane records and world measures were filed from the instances as
    // they are: no update has added or removed one since the last render-world build.
    bool worldFiled = false;
    // Made by the first move that names its nodes after the instance list last changed.
    InstancesByNode instancesByNode;
    vessa_sdk::Scene sdkScene{nullptr};
    vessa_sdk::Node worldNode, settingsNode, cameraNode;
    vessa_sdk::Path cameraPath;
    vessa_sdk::Node defaultMaterialNode, overrideMaterialNode;
    math::Mat4d cameraTransform;
    MaterialSlotRecord defaultMaterialRecord, overrideMaterialRecord;
    bool interactive = false;
    bool korvel = false;
    SmartTargetReader smartTarget = &Scene::readSmartTarget;

private:
    // Every list that owns surfaces of one class.
    std::array<PtrVector<Surface>*, 12> surfaceOwners() {
        return {&pointSurfaces, &meshes,     &disks, &polygons, &cylinders,  &grassSets,
                &spheres,       &sphereSets, &quads, &fractals, &bevelBoxes, &clipPlanes};
    }
    // Steps 1 to 7 of clear: every render object and node handle goes.
    void releaseRenderObjects();
    Material* createMaterial(const vessa_sdk::Node& node, std::vector<vessa_sdk::Node>& chain);
    // A new material of the class read from the node, with its id; null, with a logged error,
    // when the class is not available.
    Material* makeMaterial(MaterialClass materialClass, const vessa_sdk::Node& node, int32 id);
    // Files a new material of `materialClass` for the node under the next id.
    Material* fileNew(MaterialClass materialClass, const vessa_sdk::Node& node);
    // Puts a new material of `materialClass` in the place of `old` (same id, same map entries);
    // the old one is kept until clear, since instances may still point at it.
    Material* replaceMaterial(Material* old, MaterialClass materialClass,
                              const vessa_sdk::Node& node);
    bool refresh(Material& material, MaterialClass materialClass, const MaterialUpdate& update);

    // A new surface of class T filed at the end of `surfaces` and in its owner list.
    template <class T>
    T* fileSurface(PtrVector<Surface>& owner);
    Surface* makeSurface(const vessa_sdk::Node& node, bool& success);
    // The owner list of the surface class an area light's shape asks for.
    PtrVector<Surface>& areaLightOwner(const vessa_sdk::Node& light);
    // The area light's emitter node, made or found, its material set from it.
    void updateAreaEmitter(const vessa_sdk::Node& light, Material*& material);
    // The grass grown on a mesh whose "grass" input holds `grass`.
    void updateGrass(Surface* mesh, const vessa_sdk::Path& path, const vessa_sdk::Node& grass);
    // What every instance of one path shares, read once per path rather than per element.
    struct PathPlacement {
        const vessa_sdk::Path& path;
        Material* material;
        const PartMaterialMap& parts;
        uint32 flags;
        Surface* grass = nullptr;  // the grass grown on the leaf mesh, or null
        uint64 grassHash = 0;
        Material* grassMaterial = nullptr;
    };
    // The grass surface, key part and material of the path's leaf mesh, when it grows grass.
    void readGrass(PathPlacement& placement);
    // Adds the grass instance of a mesh instance when the mesh has grass.
    void addGrassInstance(const PathPlacement& placement, uint64 key, const math::Mat4d& transform,
                          int64 elementIndex, UnseenKeys& unseen);
    // createInstance with the render flags already read; `guess`, when its key matches, is taken
    // without asking the map.
    Instance* placeInstance(const vessa_sdk::Path& path, uint64 key, Surface* surface,
                            const math::Mat4d& transform, Material* material,
                            const PartMaterialMap& parts, uint32 flags, bool forceNew,
                            Instance* guess = nullptr);

    // Whether boxes that were `before` and are now those of `moved` leave the world's measures
    // as they were: none now leaves the measured boxes, and each still holds the faces it held.
    bool movesKeepMeasures(const std::vector<Instance*>& moved,
                           const std::vector<math::Aabbf>& before) const;

    // The unions of the instance boxes the world was last measured from, as they were before
    // they were stored (never flat, never empty).
    math::Aabbf m_measuredLightBox, m_measuredGeometryBox;
    // The class each filed material was made as.
    ds::HashMap<Material*, MaterialClass> m_materialClasses;
    // Materials replaced after a class change, deleted on clear.
    PtrVector<Material> m_retiredMaterials;
};

}  // namespace qm::vessa
