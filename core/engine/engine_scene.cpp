/*
 * Creates, empties and refills the engine scene's lists of render objects and settles who deletes
 * what. The constructor makes the built-in materials and the fallback dome and fills the reserved
 * slots; clear and the destructor both go through releaseRenderObjects, which also drops the
 * lookup tables pointing at the deleted objects. A clear leaves the lists without their reserved
 * slots, so reserveFixedSlots has to run again before a fixed instance is placed or a user object
 * is appended.
 */
#include "core/engine/engine_scene.h"

#include <algorithm>
#include <new>
#include <vector>

#include "core/engine/environment_makers.h"
#include "core/world/render_scene.h"
#include "corelib/log.h"

namespace qm::vessa {

namespace {

// A built-in material of the class with its colour set, kept on clear; null while the class is
// not available.
std::unique_ptr<Material> builtIn(MaterialClass materialClass, const math::Vec3f& colour) {
    const MaterialMaker maker = materialMaker(materialClass);
    if (!maker.make) return nullptr;
    std::unique_ptr<Material> material = maker.make(vessa_sdk::Node());
    if (!material) return nullptr;
    // Scene's unique_ptr members own these materials, yet they also sit in list slots. The flag
    // makes releaseRenderObjects pass over them, which prevents a second delete.
    material->kindFlags |= Material::kKeepOnClear;
    if (maker.update) maker.update(*material, MaterialUpdate{nullptr, colour, vessa_sdk::Node()});
    return material;
}

template <class T>
void deleteAll(PtrVector<T>& list) {
    // The slot is already null when the destructor runs, so nothing reached from there finds a
    // dying object in the list.
    for (T*& item : list) delete std::exchange(item, nullptr);
    list.reset();
}

}  // namespace

// currentCamera is declared before thinLens and so initialised first; taking the address is fine,
// but the lens must not be used at that point.
Scene::Scene()
    : currentCamera(&thinLens),
      blackLambert(builtIn(MaterialClass::Lambert, {0, 0, 0})),
      defaultLambert(builtIn(MaterialClass::Lambert, {0.5f, 0.5f, 0.5f})),
      booleanMaterial(builtIn(MaterialClass::Boolean, {})),
      shadowMaterial(builtIn(MaterialClass::Shadow, {})),
      fallbackDome(makeDefaultDome()),
      spacePartition(*this) {
    environmentState.environments.fill(fallbackDome.get());
    reserveFixedSlots();
}

Scene::~Scene() {
    releaseRenderObjects();
    // clear keeps the device for the next scene, so it is released here, after the partition and
    // the render objects.
    if (embreeDevice) rtcReleaseDevice(embreeDevice);
}

bool Scene::setSdkScene(vessa_sdk::Scene scene) {
    clear(false);
    sdkScene = renderCopyOf(scene);
    // Without a copy the result depends on the request: a null scene counts as success and leaves
    // this one empty, while a real scene that could not be copied is a failure.
    if (!sdkScene) return !scene;
    sdkScene.disableUndo();
    sdkScene.disableEvents();
    return true;
}

void Scene::clear(bool keepReferences) {
    releaseRenderObjects();
    if (keepReferences) return;
    referenceSceneMap.clear();
    referenceOccurrenceMap.clear();
    referenceUseMap.clear();
    referencePathMap.clear();
    sdkScene = vessa_sdk::Scene(nullptr);
}

// These three go together: the filed world records, the node index and the partition all describe
// the instance list as it was. It runs before instances are deleted, while what they refer to
// still exists.
void Scene::instancesMayChange() {
    worldFiled = false;
    instancesByNode.clear();
    spacePartition.requireFullBuild();
}

void Scene::releaseRenderObjects() {
    instancesMayChange();
    spacePartition.release(*this);
    for (PtrVector<Surface>* owner : surfaceOwners()) deleteAll(*owner);
    deleteAll(instances);
    // The sets point at instances in the reserved slots, which were deleted just above.
    for (EnvironmentSet& set : environmentState.environmentSets)
        set.sunInstance = set.iblInstance = nullptr;
    clipPlaneRecords.records.release();
    clipPlaneSources.clear();

    // A material may fill several slots, and the built-in ones are not the list's to delete.
    // What the factory made goes too when it sits below slot 10: made while the reserved slots
    // were gone, it would be lost otherwise.
    std::vector<Material*> owned;
    const auto collect = [&owned](Material* material) {
        if (material && !(material->kindFlags & Material::kKeepOnClear)) owned.push_back(material);
    };
    for (uint64 i = kReservedMaterials; i < materials.size(); ++i) collect(materials[i]);
    m_materialClasses.forEach(
        [&](const ds::HashMap<Material*, MaterialClass>::Entry& entry) { collect(entry.key); });
    materials.reset();
    // A filed material usually turns up both in the list and in the class map. Sorting brings
    // equal pointers together so that unique leaves one of each, and each is deleted once.
    std::sort(owned.begin(), owned.end());
    owned.erase(std::unique(owned.begin(), owned.end()), owned.end());
    for (Material* material : owned) delete material;
    deleteAll(m_retiredMaterials);
    m_materialClasses.clear();

    // From position 2 on, the pointers are already dead, since the owner lists deleted those
    // surfaces above. Slots 0 and 1 have no other owner. The minimum covers a list that an earlier
    // clear left empty.
    for (uint64 i = 0; i < std::min(kReservedSurfaces, surfaces.size()); ++i) delete surfaces[i];
    surfaces.reset();
    lights.sampledLights.release();
    lights.otherEmitters.release();
    // Both point into what was just released.
    lights.environmentLight = nullptr;
    environmentState.distantDisks.clear();

    // The maps hold plain pointers to objects deleted above; an entry left behind would let a
    // later lookup return one of them.
    materialMap.clear();
    surfaceMap.clear();
    grassSurfaceMap.clear();
    instanceMap.clear();
    worldNode = settingsNode = cameraNode = vessa_sdk::Node();
    cameraPath = vessa_sdk::Path();
    defaultMaterialNode = overrideMaterialNode = vessa_sdk::Node();
}

Instance* Scene::groundInstance() {
    return instances.empty() ? nullptr : instances[0];
}

Surface* Scene::groundSurface() {
    return surfaces.empty() ? nullptr : surfaces[0];
}

// A list with anything in it is left alone, so repeated calls change nothing. It must therefore
// run before user objects are added, or they would take the reserved positions.
void Scene::reserveFixedSlots() {
    if (materials.empty())
        for (uint64 i = 0; i < kReservedMaterials; ++i) materials.push_back(defaultLambert.get());
    if (instances.empty())
        for (uint64 i = 0; i < kReservedInstances; ++i) instances.push_back(nullptr);
    if (surfaces.empty())
        for (uint64 i = 0; i < kReservedSurfaces; ++i) surfaces.push_back(nullptr);
}

Instance* Scene::placeFixedInstance(uint32 index, vessa_sdk::Path path, uint64 key,
                                    Intersector* surface, const math::Mat4d& transform,
                                    Material* material, const PartMaterialMap& parts,
                                    uint32 renderFlags) {
    // After a clear the reserved slots are gone until the next update reserves them.
    if (index >= instances.size()) {
        logError("Cannot place engine instance %u: the instance list has %llu slots.", index,
                 static_cast<unsigned long long>(instances.size()));
        return nullptr;
    }
    Instance*& slot = instances[index];
    // Rebuilding in the same memory keeps the instance's address, so pointers held elsewhere, such
    // as those in the environment sets, stay usable. The old object is destroyed first, so
    // `transform` and `parts` must not refer into it.
    if (slot) {
        slot->~Instance();
        new (slot)
            Instance(index, std::move(path), key, surface, transform, material, parts, renderFlags);
    } else {
        slot = new Instance(index, std::move(path), key, surface, transform, material, parts,
                            renderFlags);
    }
    return slot;
}

bool Scene::forgetSurface(Surface* surface) {
    if (!surface) return true;
    surfaces.removeAll(surface);
    // Grass sets, fractals and clip planes are not searched: a surface in one of those lists stays
    // there and is deleted on clear. Once taken out of the lists here, a surface has no owner
    // left, and deleting it falls to the caller.
    for (PtrVector<Surface>* owner : {&pointSurfaces, &meshes, &disks, &polygons, &cylinders,
                                      &spheres, &sphereSets, &quads, &bevelBoxes})
        owner->removeAll(surface);
    return true;
}

int32 Scene::materialIndexOf(const vessa_sdk::Node& node) const {
    if (!node) return -1;
    const auto* entry = materialMap.find(node);
    // An entry can exist with a null material; it counts as none, like a missing entry.
    return entry && entry->value ? entry->value->id : -1;
}

}  // namespace qm::vessa
