#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>

#include "core/engine/engine_scene.h"
#include "core/engine/render_world_flags.h"
#include "core/engine/static_loop.h"
#include "core/shapes/disk_surface.h"
#include "core/shapes/ground_surface.h"

namespace qm::vessa {

namespace {

// Directional lights sit this many world (or camera-distance) half-diagonals away.
constexpr double kDirectionalDistance = 100000;

constexpr math::Aabbf kEmptyBox{{FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX}};

bool isValid(const math::Aabbf& box) {
    return box.max.x >= box.min.x && box.max.y >= box.min.y && box.max.z >= box.min.z;
}

// A valid box of finite corners only: an infinite one would poison the world's measures.
bool isFiniteBox(const math::Aabbf& box) {
    return isValid(box) && std::isfinite(box.min.x) && std::isfinite(box.min.y) &&
           std::isfinite(box.min.z) && std::isfinite(box.max.x) && std::isfinite(box.max.y) &&
           std::isfinite(box.max.z);
}

void grow(math::Aabbf& box, const math::Aabbf& by) {
    box.min = math::Vec3f(std::min(box.min.x, by.min.x), std::min(box.min.y, by.min.y),
                          std::min(box.min.z, by.min.z));
    box.max = math::Vec3f(std::max(box.max.x, by.max.x), std::max(box.max.y, by.max.y),
                          std::max(box.max.z, by.max.z));
}

// The stored form of a measured box: never flat, and the unit box when nothing was measured.
math::Aabbf finished(math::Aabbf box) {
    if (!isValid(box)) return math::Aabbf({-1, -1, -1}, {1, 1, 1});
    box.ensureExtent();
    return box;
}

float halfDiagonal(const math::Aabbf& box) {
    return 0.5f * math::Vec3f::length(box.max - box.min);
}

void writeClipRecord(ClipPlaneRecord& record, const Instance& instance) {
    const float* m = instance.transformF.m;
    record.opaque = static_cast<const ClipPlane*>(instance.surface)->opaque ? 1 : 0;
    record.point = float3(m[3], m[7], m[11]);
    record.normal = float3(m[2], m[6], m[10]);
}

// Whether the instance is filed in a light table: visible, one material, and that an emitter.
const Material* filedEmitter(const Instance& instance) {
    if (!instance.surface || !(instance.flags & kInstanceVisible)) return nullptr;
    if (!instance.partMaterials.empty() || !isEmitter(instance.material)) return nullptr;
    return instance.material;
}

// What an instance's box counts for in the world's measures.
enum class WorldRole {
    none,
    light,     // a sampled emitter: the light box only
    geometry,  // both boxes
};

WorldRole worldRole(const Instance& instance) {
    if (!instance.surface || !(instance.flags & kInstanceVisible)) return WorldRole::none;
    bool sampled = false;
    if (const Material* material = filedEmitter(instance)) {
        sampled = isSampledEmitter(instance, *material);
        if (!sampled) return WorldRole::none;
    }
    if (instance.surface->excluded) return WorldRole::none;
    return sampled ? WorldRole::light : WorldRole::geometry;
}

bool within(const math::Aabbf& box, const math::Aabbf& outer) {
    return box.min.x >= outer.min.x && box.min.y >= outer.min.y && box.min.z >= outer.min.z &&
           box.max.x <= outer.max.x && box.max.y <= outer.max.y && box.max.z <= outer.max.z;
}

// Whether a face of a union stays where it was when one box's side moves from `before` to `now`
// (not beyond the face): a side that was not on the face decided nothing, one that stays on it
// still holds it.
bool faceStays(float face, float before, float now) {
    return before != face || now == face;
}

// Whether the union `outer` stays as it is when one of its boxes goes from `before` to `now`;
// a box that is not finite takes no part in it.
bool unionStays(const math::Aabbf& outer, const math::Aabbf& before, const math::Aabbf& now) {
    const bool was = isFiniteBox(before), is = isFiniteBox(now);
    if (is && !within(now, outer)) return false;
    if (!was) return true;
    // A box that went decides no face any more.
    const math::Aabbf& after = is ? now : kEmptyBox;
    return faceStays(outer.min.x, before.min.x, after.min.x) &&
           faceStays(outer.min.y, before.min.y, after.min.y) &&
           faceStays(outer.min.z, before.min.z, after.min.z) &&
           faceStays(outer.max.x, before.max.x, after.max.x) &&
           faceStays(outer.max.y, before.max.y, after.max.y) &&
           faceStays(outer.max.z, before.max.z, after.max.z);
}

}  // namespace

void LightSet::allocate(uint64 sampled, uint64 other) {
    // A table that cannot be had is left empty; filing checks every position against it.
    if (!sampledLights.create(sampled)) sampledLights.release();
    if (!otherEmitters.create(other)) otherEmitters.release();
}

void Scene::fileDistantDisk(const Instance& instance, const Material& material) {
    const auto* disk = dynamic_cast<const DiskSurface*>(instance.surface);
    const Emitter* emitter = asEmitter(&material);
    if (!disk || !emitter || !isDirectionalSurface(*disk)) return;
    environmentState.distantDisks.push_back(DistantDisk{disk, emitter, &instance});
}

void Scene::fileLights(const EmitterCounts& counts) {
    lights.allocate(counts.sampled, counts.other);
    if (counts.clipPlanes == 0 || !clipPlaneRecords.records.create(counts.clipPlanes))
        clipPlaneRecords.records.release();
    clipPlaneSources.assign(clipPlaneRecords.records.size(), nullptr);
    lights.hasFlag20Emitter = false;
    lights.environmentLight = nullptr;
    environmentState.distantDisks.clear();
    const Instance* image = environmentState.environmentSets[1].iblInstance;

    uint64 k = 0, o = 0, c = 0;
    int32 d = 0;
    for (Instance* instance : instances) {
        if (!instance) continue;
        // The tables were made anew: a record of an earlier build is gone.
        instance->lightRecord = nullptr;
        Intersector* surface = instance->surface;
        if (!surface) continue;
        if (!(instance->flags & kInstanceVisible)) {
            if (dynamic_cast<const ClipPlane*>(surface) && c < clipPlaneRecords.records.size()) {
                clipPlaneSources[c] = instance;
                writeClipRecord(clipPlaneRecords.records[c++], *instance);
            }
            continue;
        }
        if (const Material* material = filedEmitter(*instance)) {
            if (material->lightFlags & kLightSourceUnit) lights.hasFlag20Emitter = true;
            const bool sampled = isSampledEmitter(*instance, *material);
            Vector<LightRecord>& table = sampled ? lights.sampledLights : lights.otherEmitters;
            uint64& position = sampled ? k : o;
            if (position < table.size()) {
                LightRecord& record = table[position];
                record.instance = instance;
                record.material = instance->material;
                record.directional = 0;
                record.lightIndex = sampled ? int32(position) : -1;
                record.group = -1;
                if (sampled && (isSun(material) || isDirectionalSurface(*surface))) {
                    record.directional = 1;
                    record.directionalIndex = d++;
                }
                instance->lightRecord = &record;
                if (sampled) surface->updateLightGeometry(*instance);
                if (sampled && instance == image) lights.environmentLight = &record;
            }
            fileDistantDisk(*instance, *material);
            ++position;
            if (!sampled) continue;
        }
        // A directional light lights the world from outside it: it takes no part in its bounds.
        if (isDirectionalSurface(*surface)) surface->excluded = true;
    }
    measureWorld();
    lights.groupCount = 0;
    lights.scene = sdkScene;
}

bool Scene::measureWorld() {
    // Shares of the list measured in parallel: a union does not depend on the order it is
    // taken in.
    math::Aabbf lightBox = kEmptyBox, geometryBox = kEmptyBox;
    std::mutex joinLock;
    staticLoop(instances.size(), [&](uint64 begin, uint64 end) {
        math::Aabbf lightShare = kEmptyBox, geometryShare = kEmptyBox;
        for (uint64 i = begin; i < end; ++i) {
            const Instance* instance = instances[i];
            const WorldRole role = instance ? worldRole(*instance) : WorldRole::none;
            if (role == WorldRole::none) continue;
            const math::Aabbf box = instance->bounds();
            if (!isFiniteBox(box)) continue;
            grow(lightShare, box);
            if (role == WorldRole::geometry) grow(geometryShare, box);
        }
        const std::lock_guard<std::mutex> lock(joinLock);
        grow(lightBox, lightShare);
        grow(geometryBox, geometryShare);
    });

    const math::Vec3d center = lights.center;
    const double radius = lights.radius;
    m_measuredLightBox = lightBox;
    m_measuredGeometryBox = geometryBox;
    lights.lightBounds = finished(lightBox);
    lights.geometryBounds = finished(geometryBox);
    const math::Aabbf& world = lights.geometryBounds;
    lights.center = math::Vec3d((world.min.x + world.max.x) / 2, (world.min.y + world.max.y) / 2,
                                (world.min.z + world.max.z) / 2);
    lights.radius = double(halfDiagonal(world)) * 1.001;
    lights.inverseRadius = 1 / lights.radius;
    return !(lights.center == center) || lights.radius != radius;
}

double Scene::directionalDistance() const {
    const double worldReach = double(halfDiagonal(lights.geometryBounds)) * kDirectionalDistance;
    double cameraReach = 0;
    if (currentCamera) {
        const float3 view = currentCamera->target() - currentCamera->position();
        cameraReach = double(std::sqrt(float3::dot(view, view))) * kDirectionalDistance;
    }
    return std::max(worldReach, cameraReach);
}

void Scene::placeDirectionalLights(std::vector<Instance*>* placed) {
    const double distance = directionalDistance();
    for (Instance* instance : instances)
        if (instance && placeEmitter(*instance, distance) && placed) placed->push_back(instance);
}

bool Scene::placeEmitter(Instance& instance, double distance) {
    const Material* material = filedEmitter(instance);
    if (!material) return false;
    Intersector& surface = *instance.surface;
    const Emitter* emitter = asEmitter(material);
    const bool directional = (emitter && emitter->isSun()) || isDirectionalSurface(surface);
    if (directional) {
        // Behind its own z axis, whatever its translation: it lights the world from outside.
        math::Mat4d placed = instance.transform;
        for (int row = 0; row < 3; ++row) placed.m[row * 4 + 3] = -distance * placed.m[row * 4 + 2];
        const double size = emitter ? emitter->directionalLightSize() : 0;
        if (auto* disk = dynamic_cast<DiskSurface*>(&surface))
            disk->setRadius(float(std::tan(0.5 * size) * distance));
        instance.setTransform(placed, false);
    }
    if ((instance.flags & kInstanceEnvironmentLight) || (material->lightFlags & kLightOtherSlot) ||
        !instance.lightRecord)
        return directional;
    instance.lightRecord->sceneRadius = float(lights.radius);
    surface.updateLightGeometry(instance);
    surface.computeAreas(instance);
    return directional;
}

bool Scene::movesKeepMeasures(const std::vector<Instance*>& moved,
                              const std::vector<math::Aabbf>& before) const {
    for (uint64 i = 0; i < moved.size(); ++i) {
        const WorldRole role = worldRole(*moved[i]);
        if (role == WorldRole::none) continue;
        const math::Aabbf now = moved[i]->bounds();
        if (!unionStays(m_measuredLightBox, before[i], now)) return false;
        if (role == WorldRole::geometry && !unionStays(m_measuredGeometryBox, before[i], now))
            return false;
    }
    return true;
}

void Scene::refreshMovedRecords(const std::vector<Instance*>& moved,
                                const std::vector<math::Aabbf>& before,
                                std::vector<Instance*>& replaced) {
    for (uint64 c = 0; c < clipPlaneSources.size(); ++c)
        if (std::find(moved.begin(), moved.end(), clipPlaneSources[c]) != moved.end())
            writeClipRecord(clipPlaneRecords.records[c], *clipPlaneSources[c]);
    // Boxes that stay inside the world and keep hold of the faces they held leave it as it was.
    if (!movesKeepMeasures(moved, before) && measureWorld()) {
        // Every emitter, material and environment that is placed against the world's measures
        // is placed again, as the render-world build places them.
        placeDirectionalLights(&replaced);
        prepareMaterials();
        bindEnvironmentSuns();
        return;
    }
    const double distance = directionalDistance();
    for (Instance* instance : moved) placeEmitter(*instance, distance);
}

}  // namespace qm::vessa
