#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "core/engine/observer_system.h"
#include "core/geometry/clip_planes.h"
#include "core/geometry/embree.h"
#include "core/geometry/ray_records.h"

namespace qm::vessa {

class Scene;
class RenderScene;
class Surface;
class Instance;
class GroundSurface;

// The top-level ray-tracing scene of a render: one instance geometry per placed surface, each
// pointing at the surface's own scene. Its build runs on a detached thread of its own, so the
// engine core polls it, reports its progress to the partition's observers and may go on before
// it ends; a newer build cancels an older one. The world queries add what the kernel does not
// know about: the analytic ground plane and the clip planes.
//
// The build thread reads the engine scene that owns the partition, so every operation that
// changes or frees what it reads (release, the scene's clear, destruction) first cancels a
// running build and waits for it.
class SpacePartition {
public:
    // Bit of `flags`: the top-level scene is committed and can be traced.
    static constexpr uint32 kCommitted = 2;
    // The far distance of the single-ray queries is capped here.
    static constexpr float kRayLimit = 1.844e18f;
    // A query that meets clipped hits goes on past at most this many, then reports a miss.
    static constexpr int kMaxClippedHits = 64;

    explicit SpacePartition(Scene& owner);
    virtual ~SpacePartition();
    SpacePartition(const SpacePartition&) = delete;
    SpacePartition& operator=(const SpacePartition&) = delete;

    // Replaces the top-level scene with a new, empty one of high build quality and robust
    // traversal.
    void create(RTCDevice device);
    // Starts building the owner's top-level scene and returns at once; a running build is
    // cancelled and waited for first.
    void build(Scene& scene);
    // The engine core's entry: builds the owning engine scene.
    virtual void build(RenderScene& context);
    virtual bool isBuilding() const;
    // Waits up to `limit` for the running build to end; true when no build runs any longer.
    virtual bool awaitBuild(std::chrono::milliseconds limit);
    // True while a newer build waits for the running one to stop.
    virtual bool cancelRequested() const;
    // The share of the build done, 0 to 1.
    virtual float progress() const;
    // The observers the engine core subscribes its own to.
    virtual ObserverSystem& observers();
    // Releases the surfaces' own scenes (from position 2 on; they become dirty), the instance
    // geometries (from index 10 on) and the top-level scene: everything is built again.
    void release(Scene& scene);
    // Releases the instance geometries and the top-level scene alone, for instances that came,
    // went or were numbered anew: the surfaces keep their own scenes, and the next build rebuilds
    // only those whose own update marked them dirty.
    void releaseTopLevel(Scene& scene);
    // Asks a running build to stop and waits until it has.
    void waitForIdle();
    // Instances that only moved since the last build: unless a full build is due, the next build
    // hands them their transforms in place and leaves the rest as the last build committed it.
    // Notes add up until a build takes them, or until they outnumber the owner's instances.
    void noteMoves(const std::vector<Instance*>& moved);
    // The world changed in more ways than noted moves: the next build visits every surface and
    // instance again (rebuilding only what changed).
    void requireFullBuild();

    // One world query in single precision for the main solver; the answer is left in `query`
    // (geometry id -1: a miss). Kernel and ground alike are searched beyond `near`; a negative
    // `near` starts at the origin. A ray the kernel cannot trace (see traceable_ray.h) misses
    // and is counted.
    void intersectRay(RTCRayHit& query, const float3& origin, const float3& direction, float near,
                      float far) const;
    // One world query from a double-precision ray, for the developer path tracer and picking.
    // `hit.t` is the search limit; a miss leaves `hit` as it was. The search starts strictly
    // beyond `near`, and beyond the origin for a negative one. Rays are refused as by
    // intersectRay.
    void intersect(RayHit& hit, const Ray& ray, float near, bool coherent) const;

    // Written by the build thread while queries may read it.
    std::atomic<uint32> flags{0};
    // Companions the engine core hands over before each build; null when absent. The ground
    // surface and instance are both set or both null.
    const ClipPlanes* clipPlanes = nullptr;
    Surface* groundSurface = nullptr;
    Instance* groundInstance = nullptr;
    RTCScene scene = nullptr;

protected:
    // For doubles of the engine core's tests, which bring their own build.
    SpacePartition() = default;

private:
    void run(Scene& scene);
    // The build thread's last step: the partition is idle, and waiters hear so.
    void endRun();
    // Builds the dirty surfaces and attaches the instances; false when cancelled on the way.
    bool buildSteps(Scene& scene);
    // Hands the moved instances their transforms; false when cancelled on the way.
    bool moveSteps(Scene& scene);
    bool clippedAway(const float3& point) const;
    // Traces the query through the committed world; leaves it a miss when there is none.
    void traceWorld(RTCRayHit& query, const IntersectArguments& arguments) const;
    const GroundSurface* placedGround() const;

    ObserverSystem m_observers;
    Scene* m_owner = nullptr;
    std::atomic<float> m_progress{0};
    std::atomic<int32> m_busy{0};
    std::mutex m_endMutex;
    std::condition_variable m_ended;
    std::atomic<int32> m_cancel{0};
    // Set and read on the caller's side, before the build thread starts.
    std::vector<Instance*> m_moves;
    bool m_fullBuildDue = true;
    // What the running build does: the moves it took, or everything.
    std::vector<Instance*> m_moving;
    bool m_movesOnly = false;
};

// Traces each record with the same arguments, in turn, under one floating-point guard. Nothing
// else: no ground plane or clip planes, which the caller handles. A negative near distance is
// raised to 0; a record the kernel cannot trace is left a miss (ids -1) and counted.
void intersectBatch(RTCScene scene, const IntersectArguments* arguments, RTCRayHit* const* records,
                    uint32 count);

}  // namespace qm::vessa
