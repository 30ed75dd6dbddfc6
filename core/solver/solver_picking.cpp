// What lies under a pixel of the viewport, from the camera and render world of the solver's last
// render. The caller keeps the world in place for the call (the engine holds its start and stop
// lock).
#include "core/engine/engine_render_world.h"
#include "core/engine/engine_scene.h"
#include "core/solver/solver_old.h"
#include "core/world/instance.h"

namespace qm::vessa {

namespace {

// Gives the view ray through the centre of a pixel. False means there is no usable ray: no camera,
// a pixel outside the resolution, or a result below 1e-6 from generateViewRay.
bool rayThroughPixel(const CameraView* camera, float3& origin, float3& direction, int32 x,
                     int32 y) {
    // Negative coordinates must go before the casts below, which would turn them into large
    // unsigned numbers.
    if (!camera || x < 0 || y < 0) return false;
    const math::Vec2u size = camera->resolution();
    if (uint32(x) >= size.x || uint32(y) >= size.y) return false;
    const math::Vec2f raster(float(double(x) + 0.5), float(double(y) + 0.5));
    return camera->generateViewRay(origin, direction, raster, math::Vec2f(0.5f, 0.5f)) >= 1e-6f;
}

}  // namespace

bool SolverOld::viewRay(float3& origin, float3& direction, int32 x, int32 y) const {
    const std::lock_guard lock(bindingLock);
    return rayThroughPixel(camera, origin, direction, x, y);
}

Scene* SolverOld::boundWorld() const {
    const std::lock_guard lock(bindingLock);
    return engineSceneOf(renderContext);
}

// A non-null result means only that a ray was traced, not that it hit: callers must also compare
// hit.primitiveId with ~0. On null, `hit` is left as it was.
Scene* SolverOld::pickRay(RayHit& hit, int32 x, int32 y) const {
    Scene* world;
    float3 origin, direction;
    {
        // The lock covers reading the world and camera together, so both belong to the same
        // binding. The intersection runs after its release and relies on the caller to keep the
        // world in place.
        const std::lock_guard lock(bindingLock);
        world = engineSceneOf(renderContext);
        if (!world || !rayThroughPixel(camera, origin, direction, x, y)) return nullptr;
    }
    hit = RayHit();
    hit.t = 1.0e24;
    const Ray ray{double3(origin.x, origin.y, origin.z),
                  double3(direction.x, direction.y, direction.z)};
    world->spacePartition.intersect(hit, ray, 0.0f, false);
    return world;
}

// Gives -1 when nothing is hit or no ray can be made.
float SolverOld::pickCameraDistance(int32 x, int32 y) const {
    RayHit hit;
    if (!pickRay(hit, x, y) || hit.primitiveId == ~uint32(0)) return -1.0f;
    return float(hit.t);
}

Instance* SolverOld::pickInstance(int32 x, int32 y) const {
    RayHit hit;
    const Scene* world = pickRay(hit, x, y);
    if (!world || hit.primitiveId == ~uint32(0)) return nullptr;
    const PtrVector<Instance>& instances = world->instances;
    return hit.instanceId < instances.size() ? instances[hit.instanceId] : nullptr;
}

// Both outputs are cleared first, so a miss leaves them null rather than at the caller's old
// values.
void SolverOld::pickInstanceAndMaterial(Instance*& instance, Material*& material, int32 x,
                                        int32 y) const {
    instance = nullptr;
    material = nullptr;
    RayHit hit;
    const Scene* world = pickRay(hit, x, y);
    if (!world || hit.primitiveId == ~uint32(0)) return;
    const PtrVector<Instance>& instances = world->instances;
    if (hit.instanceId >= instances.size() || !instances[hit.instanceId]) return;
    instance = instances[hit.instanceId];
    const Vector<Material*>& parts = instance->partMaterials;
    // The material of the part that was hit comes first. With two part materials, primitive 5 has
    // no entry and takes the instance's own material, as does a part whose entry is null.
    material = hit.primitiveId < parts.size() && parts[hit.primitiveId] ? parts[hit.primitiveId]
                                                                        : instance->material;
}

Material* SolverOld::pickMaterial(int32 x, int32 y) const {
    Instance* instance = nullptr;
    Material* material = nullptr;
    pickInstanceAndMaterial(instance, material, x, y);
    return material;
}

}  // namespace qm::vessa
