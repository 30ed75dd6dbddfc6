#include "core/engine/space_partition.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <system_error>
#include <thread>

#include "core/engine/engine_scene.h"
#include "core/geometry/traceable_ray.h"
#include "core/shapes/ground_surface.h"
#include "corelib/fp_env_guard.h"
#include "corelib/log.h"
#include "corelib/log_dev.h"

namespace qm::vessa {

namespace {

// Surface and instance slots below these hold engine objects that get no instance geometry.
constexpr uint64 kFirstBuiltSurface = 1;
constexpr uint32 kFirstUserInstance = 10;
// The ground is tested only for rays that are not (nearly) parallel to it.
constexpr float kGroundMinSlope = 1e-6f;
constexpr uint32 kNone = RTC_INVALID_GEOMETRY_ID;

void sleepOneMillisecond() {
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(1));
}

bool alwaysGoOn(void*, double) {
    return true;
}

// The next float above `near`: a query starts strictly beyond it, and at the smallest subnormal
// for both zeros.
float nextAbove(float near) {
    if (near == 0) return std::numeric_limits<float>::denorm_min();
    return std::nextafter(near, std::numeric_limits<float>::infinity());
}

// Takes the instance geometries out of `topLevel` (which may be gone already) before it goes.
void detachInstances(Scene& scene, RTCScene topLevel) {
    for (uint64 i = kFirstUserInstance; i < scene.instances.size(); ++i) {
        Instance* instance = scene.instances[i];
        if (!instance) continue;
        if (topLevel)
            instance->detachEmbree(topLevel);
        else
            instance->embreeGeometryId = -1;
    }
}

// A top-level scene of high build quality and robust traversal, also when a build makes it
// anew after a release or a cancelled build.
RTCScene newTopLevel(RTCDevice device) {
    RTCScene topLevel = rtcNewScene(device);
    rtcSetSceneBuildQuality(topLevel, RTC_BUILD_QUALITY_HIGH);
    rtcSetSceneFlags(topLevel, RTC_SCENE_FLAG_ROBUST);
    return topLevel;
}

void dropTopLevel(Scene& scene, RTCScene& topLevel) {
    detachInstances(scene, topLevel);
    if (topLevel) rtcReleaseScene(topLevel);
    topLevel = nullptr;
}

RTCRayHit worldQuery(const float3& origin, const float3& direction, float near, float far) {
    RTCRayHit query{};
    query.ray.org_x = origin.x;
    query.ray.org_y = origin.y;
    query.ray.org_z = origin.z;
    query.ray.tnear = forwardNear(near);
    query.ray.dir_x = direction.x;
    query.ray.dir_y = direction.y;
    query.ray.dir_z = direction.z;
    query.ray.time = 1.0f;
    query.ray.tfar = std::min(far, SpacePartition::kRayLimit);
    query.ray.mask = ~0u;
    query.hit.primID = query.hit.geomID = query.hit.instID[0] = kNone;
    return query;
}

}  // namespace

SpacePartition::SpacePartition(Scene& owner) : m_owner(&owner) {}

SpacePartition::~SpacePartition() {
    waitForIdle();
    if (scene) rtcReleaseScene(scene);
}

void SpacePartition::create(RTCDevice device) {
    waitForIdle();
    if (scene) rtcReleaseScene(scene);
    scene = newTopLevel(device);
    flags &= ~kCommitted;
    requireFullBuild();
}

void SpacePartition::build(RenderScene&) {
    if (!m_owner) {
        logError("Cannot build the space partition: it belongs to no engine scene.");
        return;
    }
    build(*m_owner);
}

void SpacePartition::build(Scene& owner) {
    waitForIdle();
    if (const uint64 refused = takeNewlyRefusedRays(); refused && logDevEnabled())
        logDevWarning(
            "Space Partition: %llu rays refused since the last build (not finite, beyond "
            "1.844e18 or with a NaN distance).",
            (unsigned long long)refused);
    // Moves alone change nothing but the moved instances' transforms in the committed scene.
    m_movesOnly = !m_fullBuildDue && scene && (flags & kCommitted);
    m_moving = m_movesOnly ? std::move(m_moves) : std::vector<Instance*>();
    m_moves.clear();
    m_fullBuildDue = false;
    m_busy.exchange(1);
    flags &= ~kCommitted;
    try {
        std::thread(&SpacePartition::run, this, std::ref(owner)).detach();
    } catch (const std::system_error& error) {
        logError("Cannot start the space partition build: %s.", error.what());
        m_busy.exchange(0);
    }
}

bool SpacePartition::isBuilding() const {
    return m_busy.load() == 1;
}

bool SpacePartition::cancelRequested() const {
    return m_cancel.load() == 1;
}

float SpacePartition::progress() const {
    return m_progress.load();
}

ObserverSystem& SpacePartition::observers() {
    return m_observers;
}

void SpacePartition::waitForIdle() {
    m_cancel.exchange(1);
    while (m_busy.load() == 1) sleepOneMillisecond();
    // The build thread lets go of the lock last: past it, it is gone.
    { std::lock_guard lock(m_endMutex); }
    m_cancel.exchange(0);
}

void SpacePartition::noteMoves(const std::vector<Instance*>& moved) {
    if (m_fullBuildDue) return;
    m_moves.insert(m_moves.end(), moved.begin(), moved.end());
    // Notes that no build takes (no partition is built in GPU mode) would pile up: past the
    // instance count, a full build costs less.
    if (m_owner && m_moves.size() > m_owner->instances.size()) requireFullBuild();
}

void SpacePartition::requireFullBuild() {
    m_fullBuildDue = true;
    m_moves.clear();
}

void SpacePartition::release(Scene& owner) {
    waitForIdle();
    for (uint64 i = 2; i < owner.surfaces.size(); ++i) {
        if (Surface* surface = owner.surfaces[i]) {
            surface->releaseEmbreeScene();
            surface->dirty = true;
        }
    }
    releaseTopLevel(owner);
}

void SpacePartition::releaseTopLevel(Scene& owner) {
    waitForIdle();
    dropTopLevel(owner, scene);
    flags &= ~kCommitted;
    requireFullBuild();
    // The ground goes with the rest of the world; the next build hands it over again.
    groundSurface = nullptr;
    groundInstance = nullptr;
}

void SpacePartition::run(Scene& owner) {
    m_busy.exchange(1);
    flags &= ~kCommitted;
    m_progress = 0;
    if (!owner.embreeDevice) {
        logError("Cannot build the space partition: there is no ray-tracing device.");
        return endRun();
    }
    if (!scene) scene = newTopLevel(owner.embreeDevice);
    rtcSetSceneProgressMonitorFunction(scene, &alwaysGoOn, nullptr);
    const bool stepped = m_movesOnly ? moveSteps(owner) : buildSteps(owner);
    if (stepped && m_cancel.load() == 0) {
        rtcCommitScene(scene);
        flags |= kCommitted;
        m_progress = 1;
    } else {
        // The next build starts from nothing: a full one.
        dropTopLevel(owner, scene);
        m_progress = 0;
    }
    m_moving.clear();
    endRun();
}

void SpacePartition::endRun() {
    // Under the lock, so that a waiter that has seen the end and taken the lock knows this
    // thread touches the partition no more.
    std::lock_guard lock(m_endMutex);
    m_busy.exchange(0);
    m_ended.notify_all();
}

bool SpacePartition::awaitBuild(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_endMutex);
    m_ended.wait_for(lock, limit, [this] { return !isBuilding(); });
    return !isBuilding();
}

bool SpacePartition::buildSteps(Scene& owner) {
    const uint64 surfaceCount = owner.surfaces.size();
    const uint64 total = surfaceCount + owner.instances.size();
    uint64 done = 0;
    for (uint64 i = 0; i < surfaceCount; ++i) {
        if (m_cancel.load() == 1) return false;
        // Slot 0 is the ground, tested by the queries; slot 1 holds the debug cylinder only
        // while debug drawing made one.
        Surface* surface = owner.surfaces[i];
        if (i >= kFirstBuiltSurface && surface && !surface->excluded && surface->dirty) {
            surface->buildEmbreeScene(owner.embreeDevice);
            surface->dirty = false;
        }
        m_progress = float(done++) / float(total);
    }
    for (uint64 j = kFirstUserInstance; j < owner.instances.size(); ++j) {
        if (m_cancel.load() == 1) return false;
        if (Instance* instance = owner.instances[j])
            instance->attachEmbree(owner.embreeDevice, scene);
        m_progress = float(done++) / float(total);
    }
    return true;
}

bool SpacePartition::moveSteps(Scene& owner) {
    uint64 done = 0;
    for (Instance* instance : m_moving) {
        if (m_cancel.load() == 1) return false;
        if (instance->index >= kFirstUserInstance)
            instance->attachEmbree(owner.embreeDevice, scene);
        m_progress = float(done++) / float(m_moving.size());
    }
    return true;
}

const GroundSurface* SpacePartition::placedGround() const {
    // The ground counts only with the instance its hits are reported under.
    return groundInstance ? static_cast<const GroundSurface*>(groundSurface) : nullptr;
}

bool SpacePartition::clippedAway(const float3& point) const {
    return clipPlanes && !clipPlanes->keep(point);
}

void SpacePartition::traceWorld(RTCRayHit& query, const IntersectArguments& arguments) const {
    // Before the first build, or after a cancelled or released one, there is no world to trace:
    // the query misses rather than hand the kernel a missing or unfinished scene.
    if (scene && (flags & kCommitted)) intersect1(scene, query, arguments);
}

void SpacePartition::intersectRay(RTCRayHit& query, const float3& origin, const float3& direction,
                                  float near, float far) const {
    query = worldQuery(origin, direction, near, far);
    if (!traceable(query.ray)) return countRefusedRay();
    const FpEnvGuard guard;
    const IntersectArguments arguments;
    const GroundSurface* ground = placedGround();
    const bool groundFacing = ground && std::fabs(direction.z) >= kGroundMinSlope;
    // The ground counts beyond the query's start, and beyond the clipped hit on later passes.
    float from = query.ray.tnear;
    for (int pass = 0; pass <= kMaxClippedHits; ++pass) {
        if (pass > 0) query = worldQuery(origin, direction, from, far);
        traceWorld(query, arguments);
        if (groundFacing) {
            const float t = (ground->height - origin.z) / direction.z;
            if (t < query.ray.tfar && t > from) {
                query.ray.tfar = t;
                query.hit.u = direction.x * t + origin.x;
                query.hit.v = direction.y * t + origin.y;
                query.hit.primID = query.hit.geomID = 0;
                query.hit.instID[0] = groundInstance->index;
            }
        }
        if (query.hit.geomID == kNone || !clippedAway(origin + direction * query.ray.tfar)) return;
        // A cut-away hit hides nothing behind it: look again past it.
        from = nextAbove(query.ray.tfar);
    }
    query.ray.tfar = std::min(far, kRayLimit);
    query.hit.primID = query.hit.geomID = query.hit.instID[0] = kNone;
}

void SpacePartition::intersect(RayHit& hit, const Ray& ray, float near, bool coherent) const {
    const float3 origin = narrow(ray.origin), direction = narrow(ray.direction);
    const RayHit limit = hit;
    float from = nextAbove(forwardNear(near));
    RTCRayHit query = worldQuery(origin, direction, from, float(limit.t));
    if (!traceable(query.ray)) return countRefusedRay();
    const FpEnvGuard guard;
    IntersectArguments arguments;
    arguments.flags = coherent ? RayQueryFlags::coherent : RayQueryFlags::incoherent;
    const GroundSurface* ground = placedGround();
    for (int pass = 0; pass <= kMaxClippedHits; ++pass) {
        hit = limit;
        if (pass > 0) query = worldQuery(origin, direction, from, float(limit.t));
        traceWorld(query, arguments);
        bool found = query.hit.geomID != kNone;
        if (found) {
            hit.t = query.ray.tfar;
            hit.primitiveId = query.hit.primID;
            hit.instanceId = query.hit.instID[0];
            hit.u = query.hit.u;
            hit.v = query.hit.v;
            hit.geometricNormal = float3(query.hit.Ng_x, query.hit.Ng_y, query.hit.Ng_z);
        }
        if (ground && ground->intersect(hit, ray, double(from))) {
            hit.instanceId = groundInstance->index;
            found = true;
        }
        if (!found) return;
        const double3 p = ray.origin + ray.direction * hit.t;
        if (!clippedAway(narrow(p))) return;
        from = nextAbove(float(hit.t));
    }
    hit = limit;
}

void intersectBatch(RTCScene scene, const IntersectArguments* arguments, RTCRayHit* const* records,
                    uint32 count) {
    if (count == 0) return;
    const FpEnvGuard guard;
    for (uint32 i = 0; i < count; ++i) {
        RTCRayHit& record = *records[i];
        record.ray.tnear = forwardNear(record.ray.tnear);
        if (traceable(record.ray)) {
            intersect1(scene, record, *arguments);
        } else {
            record.hit.geomID = record.hit.instID[0] = kNone;
            countRefusedRay();
        }
    }
}

}  // namespace qm::vessa
