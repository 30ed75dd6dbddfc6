// The space partition on the real ray-tracing kernel: spheres placed by instances in an engine
// scene, the analytic ground and clip planes added to the kernel's answers.
#include "core/engine/space_partition.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <xmmintrin.h>

#include <cfenv>
#include <cfloat>
#include <chrono>
#include <limits>
#include <memory>

#include "core/engine/engine_scene.h"
#include "core/geometry/traceable_ray.h"
#include "core/shapes/ground_surface.h"
#include "core/testing/shape_test_support.h"
#include "core/testing/space_partition_test_support.h"
#include "core/testing/watchdog_test_support.h"
#include "corelib/fp_env_guard.h"

namespace qm::vessa {
namespace {

using testing::placement;

constexpr uint32 kMiss = RTC_INVALID_GEOMETRY_ID;

struct PartitionWorld : ::testing::Test {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    SpacePartition& partition = scene->spacePartition;

    // The kernel's device configuration.
    const char* deviceConfig = nullptr;

    void SetUp() override {
        scene->embreeDevice = rtcNewDevice(deviceConfig);
        partition.create(scene->embreeDevice);
    }

    Instance* place(Surface* surface, const math::Mat4d& transform) {
        const uint32 index = uint32(scene->instances.size());
        auto* instance = new Instance(index, vessa_sdk::Path(), index, surface, transform, nullptr,
                                      PartMaterialMap(), 0);
        scene->instances.push_back(instance);
        return instance;
    }
    SphereSurface* addSphereSurface() {
        auto* sphere = new SphereSurface;
        sphere->setRadius(1);
        sphere->index = int32(scene->surfaces.size());
        scene->spheres.push_back(sphere);
        scene->surfaces.push_back(sphere);
        return sphere;
    }
    // A unit sphere centred at `centre`.
    Instance* addSphere(const float3& centre) {
        return place(addSphereSurface(), placement(1, 1, 1, centre.x, centre.y, centre.z));
    }
    void addGround(float height) {
        auto* ground = new GroundSurface;
        ground->height = height;
        scene->surfaces[0] = ground;
        scene->instances[0] =
            new Instance(0, vessa_sdk::Path(), 0, ground, placement(1, 1, 1, 0, 0, 0), nullptr,
                         PartMaterialMap(), 0);
        partition.groundSurface = ground;
        partition.groundInstance = scene->instances[0];
    }
    // A clip plane through `point` keeping the side `normal` points to.
    void addClipPlane(const float3& point, const float3& normal) {
        ClipPlaneRecord* record = scene->clipPlaneRecords.records.push_back();
        *record = ClipPlaneRecord{0, point, normal};
        partition.clipPlanes = &scene->clipPlaneRecords;
    }
    bool waitForBuild() { return testing::waitForBuild(partition); }
    bool buildNow() {
        partition.build(*scene);
        return waitForBuild() && (partition.flags & SpacePartition::kCommitted);
    }
    RTCRayHit traceRay(const float3& origin, const float3& direction, float far = 1e30f) {
        RTCRayHit query;
        partition.intersectRay(query, origin, direction, 0, far);
        return query;
    }
    RayHit traceDouble(const double3& origin, const double3& direction, float near = 0,
                       double limit = 1e30) {
        RayHit hit;
        hit.t = limit;
        partition.intersect(hit, Ray{origin, direction}, near, false);
        return hit;
    }
};

using SpacePartitionWorld = PartitionWorld;
// Builds that overlap, and scenes that go while their build runs (run under the thread checker).
// The kernel builds on the calling thread alone: its own workers are not instrumented, so their
// joins would read as races, and the threads under test are the build's and the caller's.
struct SpacePartitionConcurrency : PartitionWorld {
    SpacePartitionConcurrency() { deviceConfig = "threads=1"; }
};

TEST_F(SpacePartitionWorld, EmptyBuildCommits) {
    ASSERT_TRUE(buildNow());
    EXPECT_EQ(partition.progress(), 1.0f);
    EXPECT_FALSE(partition.cancelRequested());
    EXPECT_EQ(traceRay({0, 0, 0}, {0, 0, 1}).hit.geomID, kMiss);
}

TEST_F(SpacePartitionWorld, BuildPlacesUserInstancesOnly) {
    const Instance* sphere = addSphere({0, 0, 10});
    ASSERT_TRUE(buildNow());
    const RTCRayHit query = traceRay({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(query.hit.instID[0], sphere->index);
    EXPECT_NEAR(query.ray.tfar, 9, 1e-5);
    EXPECT_FALSE(scene->surfaces[2]->dirty);  // built once, kept for the next build
}

TEST_F(SpacePartitionConcurrency, SecondBuildSupersedesFirst) {
    SphereSurface* shared = addSphereSurface();
    for (int i = 0; i < 10000; ++i)
        place(shared, placement(1, 1, 1, 3 * (i % 100), 3 * (i / 100), 50));
    // Held by the test too, so that its address is not reused once the partition lets it go.
    const RTCScene created = partition.scene;
    rtcRetainScene(created);
    partition.build(*scene);
    partition.build(*scene);
    ASSERT_TRUE(waitForBuild());
    EXPECT_TRUE(partition.flags & SpacePartition::kCommitted);
    // The first build used the created scene and released it when it was cancelled; the second
    // made and committed one of its own.
    EXPECT_NE(partition.scene, created);
    rtcReleaseScene(created);
    EXPECT_EQ(partition.progress(), 1.0f);
    EXPECT_EQ(traceRay({3, 3, 0}, {0, 0, 1}).hit.instID[0], 10u + 101);
}

TEST_F(SpacePartitionWorld, GroundJoinsSingleQuery) {
    addGround(5);
    addSphere({0, 0, 11});
    addSphere({20, 0, 0});
    ASSERT_TRUE(buildNow());
    // The ground 5 ahead beats the sphere 10 ahead.
    RTCRayHit query = traceRay({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(query.ray.tfar, 5);
    EXPECT_EQ(query.hit.instID[0], 0u);
    EXPECT_EQ(query.hit.geomID, 0u);
    EXPECT_EQ(query.hit.primID, 0u);
    // Along the ground (and 1e-7 off parallel) only the sphere answers.
    for (const float z : {0.0f, 1e-7f, -1e-7f}) {
        query = traceRay({0, 0, 0}, {1, 0, z});
        EXPECT_EQ(query.hit.instID[0], 11u) << z;
        EXPECT_NEAR(query.ray.tfar, 19, 1e-4) << z;
    }
    // Behind the origin, or beyond the far distance, the ground does not count.
    EXPECT_EQ(traceRay({0, 0, 0}, {0, 0, -1}).hit.geomID, kMiss);
    EXPECT_EQ(traceRay({0, 0, 0}, {0, 0, 1}, 4).hit.geomID, kMiss);
    // A ground handed over without its instance is left out, by both queries.
    partition.groundInstance = nullptr;
    EXPECT_EQ(traceRay({0, 0, 0}, {0, 0, 1}).hit.instID[0], 10u);
    EXPECT_EQ(traceDouble({0, 0, 0}, {0, 0, 1}).instanceId, 10u);
}

// A hit on a clip plane, or behind it, is cut away, and what lies past it is found, by both
// queries alike.
TEST_F(SpacePartitionWorld, ClippedHitsContinue) {
    addSphere({0, 0, 5});   // front face at 4
    addSphere({0, 0, 10});  // front face at 9
    ASSERT_TRUE(buildNow());
    struct Case {
        const char* name;
        float planeZ;
        float normalZ;
        float t;  // 0: a miss
        uint32 instance;
    };
    const Case cases[] = {
        {"plane through the front hit (dot 0): its back face", 4, 1, 6, 10},
        {"plane through the back face too (dot 0): the sphere behind", 6, 1, 9, 11},
        {"plane behind the first sphere", 6.5f, 1, 9, 11},
        {"first sphere kept", 0, 1, 4, 10},
        {"everything cut away", 20, 1, 0, 0},
        {"kept side faces back", 7, -1, 4, 10},
    };
    for (const Case& c : cases) {
        scene->clipPlaneRecords.records.release();
        addClipPlane({0, 0, c.planeZ}, {0, 0, c.normalZ});
        const RTCRayHit single = traceRay({0, 0, 0}, {0, 0, 1});
        const RayHit twin = traceDouble({0, 0, 0}, {0, 0, 1}, 0, 100);
        if (c.t == 0) {
            EXPECT_EQ(single.hit.geomID, kMiss) << c.name;
            EXPECT_EQ(single.hit.instID[0], kMiss) << c.name;
            EXPECT_EQ(twin.t, 100) << c.name;
            EXPECT_EQ(twin.instanceId, ~0u) << c.name;
            continue;
        }
        EXPECT_NEAR(single.ray.tfar, c.t, 1e-4) << c.name;
        EXPECT_EQ(single.hit.instID[0], c.instance) << c.name;
        EXPECT_NEAR(twin.t, c.t, 1e-4) << c.name;
        EXPECT_EQ(twin.instanceId, c.instance) << c.name;
    }
}

TEST_F(SpacePartitionWorld, ClippedGroundContinuesToSphere) {
    addGround(2);
    addSphere({0, 0, 10});
    addClipPlane({0, 0, 3}, {0, 0, 1});
    ASSERT_TRUE(buildNow());
    EXPECT_EQ(traceRay({0, 0, 0}, {0, 0, 1}).hit.instID[0], 10u);
    EXPECT_EQ(traceDouble({0, 0, 0}, {0, 0, 1}).instanceId, 10u);
}

// The double query starts strictly above `near`: at the smallest subnormal for both zeros. The
// ground's own test sees that start, so a ground hit just in front of the origin shows it.
TEST_F(SpacePartitionWorld, DoubleQueryStartsAboveNear) {
    addGround(0);
    ASSERT_TRUE(buildNow());
    const double subnormal = std::numeric_limits<float>::denorm_min();
    struct Case {
        float near;
        double groundAt;  // distance of the ground below the origin
        bool hit;
    };
    const Case cases[] = {
        {0.0f, subnormal / 2, false}, {-0.0f, subnormal / 2, false},
        {0.0f, subnormal * 2, true},  {-0.0f, subnormal * 2, true},
        {1.0f, 1.0, false},           {1.0f, 1.5, true},
        {-1.0f, 1e-3, true},
    };
    for (const Case& c : cases) {
        const RayHit hit = traceDouble({0, 0, c.groundAt}, {0, 0, -1}, c.near);
        EXPECT_EQ(hit.instanceId == 0, c.hit) << c.near << " " << c.groundAt;
        if (c.hit) {
            EXPECT_EQ(hit.t, c.groundAt);
        }
    }
}

TEST_F(SpacePartitionWorld, DoubleQueryMissLeavesRecord) {
    addSphere({0, 0, 10});
    ASSERT_TRUE(buildNow());
    RayHit hit;
    hit.t = 5;  // the sphere lies beyond the limit
    hit.instanceId = 77;
    hit.primitiveId = 66;
    partition.intersect(hit, Ray{{0, 0, 0}, {0, 0, 1}}, 0, true);
    EXPECT_EQ(hit.t, 5);
    EXPECT_EQ(hit.instanceId, 77u);
    EXPECT_EQ(hit.primitiveId, 66u);
    hit.t = 100;
    partition.intersect(hit, Ray{{0, 0, 0}, {0, 0, 1}}, 0, true);
    EXPECT_NEAR(hit.t, 9, 1e-5);
    EXPECT_EQ(hit.instanceId, 10u);
}

// Raises `flags` as the kernel and the callbacks would: by arithmetic in SSE registers.
volatile float g_zero = 0, g_largest = FLT_MAX, g_result = 0;
void raiseBySse(int flags) {
    if (flags & FE_DIVBYZERO) g_result = 1 / g_zero;
    if (flags & FE_INVALID) g_result = g_zero / g_zero;
    if (flags & FE_OVERFLOW) g_result = g_largest * 2;
}

// The guard hands the caller's flags back, whatever was raised inside, also when an exception
// leaves the scope; and a query traced under it leaves them as they were. The caller's rounding
// and denormal modes hold inside.
TEST_F(SpacePartitionWorld, QueriesKeepCallersFlags) {
    addSphere({0, 0, 10});
    addGround(-3);
    ASSERT_TRUE(buildNow());
    constexpr int kErrors = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
    constexpr unsigned kModes = 0xe040;  // flush to zero, rounding, denormals are zero
    const unsigned callersModes = _mm_getcsr() & kModes;
    for (const int raised : {0, FE_DIVBYZERO, FE_INVALID | FE_OVERFLOW}) {
        std::feclearexcept(FE_ALL_EXCEPT);
        raiseBySse(raised);
        {
            const FpEnvGuard guard;
            EXPECT_EQ(_mm_getcsr() & kModes, callersModes);
            raiseBySse(FE_DIVBYZERO | FE_OVERFLOW);
        }
        EXPECT_EQ(std::fetestexcept(kErrors), raised);
        try {
            const FpEnvGuard guard;
            raiseBySse(FE_INVALID);
            throw 1;
        } catch (int) {
        }
        EXPECT_EQ(std::fetestexcept(kErrors), raised);
        // Axis-aligned directions have zero components for the kernel to divide by.
        traceRay({0, 0, 0}, {0, 0, 1});
        traceRay({0, 0, 0}, {1, 0, 0});
        traceDouble({0, 0, 0}, {0, 1, 0});
        RTCRayHit record = testing::ShapeWorld::query({0, 0, 0}, {0, 0, 1});
        RTCRayHit* records[] = {&record};
        const IntersectArguments arguments;
        intersectBatch(partition.scene, &arguments, records, 1);
        EXPECT_EQ(std::fetestexcept(kErrors), raised);
    }
    std::feclearexcept(FE_ALL_EXCEPT);
}

// Traps the caller has on stay off under the guard (a trapped error would stop the program with
// SIGFPE), and are on again after it and after the queries.
TEST_F(SpacePartitionWorld, QueriesRunWithCallersTrapsOff) {
    addSphere({0, 0, 10});
    addGround(-3);
    ASSERT_TRUE(buildNow());
    constexpr int kErrors = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(kErrors);
    constexpr unsigned kMasks = 0x1f80;
    const unsigned trapping = _mm_getcsr() & kMasks;
    {
        const FpEnvGuard guard;
        EXPECT_EQ(_mm_getcsr() & kMasks, kMasks);
        raiseBySse(kErrors);
    }
    RTCRayHit record = testing::ShapeWorld::query({0, 0, 0}, {0, 0, 1});
    RTCRayHit* records[] = {&record};
    const IntersectArguments arguments;
    intersectBatch(partition.scene, &arguments, records, 1);
    const RTCRayHit single = traceRay({0, 0, 0}, {0, 0, 1});
    const RayHit twin = traceDouble({0, 0, 0}, {0, 0, -1});
    const unsigned after = _mm_getcsr() & kMasks;
    fedisableexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(after, trapping);
    EXPECT_EQ(record.hit.instID[0], 10u);
    EXPECT_EQ(single.hit.instID[0], 10u);
    EXPECT_EQ(twin.instanceId, 0u);
}

// Under a guard the thread holds, another one keeps nothing: the flags raised under both and the
// traps stay as the outer one set them until it ends, and then the caller's come back.
TEST_F(SpacePartitionWorld, NestedGuardsRestoreOnceAtTheOutermost) {
    constexpr int kErrors = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
    constexpr unsigned kMasks = 0x1f80;
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_DIVBYZERO);
    const unsigned callers = _mm_getcsr();
    {
        const FpEnvGuard outer;
        {
            const FpEnvGuard inner;
            raiseBySse(FE_DIVBYZERO);
        }
        EXPECT_EQ(std::fetestexcept(kErrors), FE_DIVBYZERO);
        EXPECT_EQ(_mm_getcsr() & kMasks, kMasks);
        raiseBySse(FE_INVALID);  // still no trap
    }
    const unsigned after = _mm_getcsr();
    fedisableexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(after, callers);
    std::feclearexcept(FE_ALL_EXCEPT);
}

// Both queries search the ground beyond `near`, as they search the kernel's world.
TEST_F(SpacePartitionWorld, GroundCountsFromNear) {
    addGround(3);
    ASSERT_TRUE(buildNow());
    struct Case {
        float near;
        bool hit;
    };
    for (const Case& c : {Case{0, true}, Case{2.5f, true}, Case{3, false}, Case{4, false}}) {
        RTCRayHit single;
        partition.intersectRay(single, {0, 0, 0}, {0, 0, 1}, c.near, 1e30f);
        EXPECT_EQ(single.hit.geomID != kMiss, c.hit) << c.near;
        EXPECT_EQ(traceDouble({0, 0, 0}, {0, 0, 1}, c.near).instanceId == 0, c.hit) << c.near;
    }
}

// Rays the kernel cannot trace (its checked build stops the process on them) miss in all three
// queries without reaching it, the ground included, and are counted.
TEST_F(SpacePartitionWorld, UntraceableRaysMissAndAreCounted) {
    addSphere({0, 0, -10});
    addGround(-3);  // 3 ahead of every ray of the table that starts at z = 0
    ASSERT_TRUE(buildNow());
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    constexpr float kBeyond = 1.9e18f;
    struct Case {
        const char* name;
        float3 origin, direction;
        float near, far;
    };
    const Case cases[] = {
        {"origin x NaN", {kNaN, 0, 0}, {0, 0, -1}, 0, 1e30f},
        {"origin y infinite", {0, kInfinity, 0}, {0, 0, -1}, 0, 1e30f},
        {"origin z minus infinity", {0, 0, -kInfinity}, {0, 0, 1}, 0, 1e30f},
        {"origin beyond the largest component", {kBeyond, 0, 0}, {0, 0, -1}, 0, 1e30f},
        {"origin below minus the largest component", {0, -kBeyond, 0}, {0, 0, -1}, 0, 1e30f},
        {"direction x NaN", {0, 0, 0}, {kNaN, 0, -1}, 0, 1e30f},
        {"direction z minus infinity", {0, 0, 0}, {0, 0, -kInfinity}, 0, 1e30f},
        {"direction beyond the largest component", {0, 0, 0}, {0, kBeyond, -1}, 0, 1e30f},
        {"near NaN", {0, 0, 0}, {0, 0, -1}, kNaN, 1e30f},
        {"far NaN", {0, 0, 0}, {0, 0, -1}, 0, kNaN},
    };
    const IntersectArguments arguments;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64 before = refusedRays();
        RTCRayHit single;
        partition.intersectRay(single, c.origin, c.direction, c.near, c.far);
        EXPECT_EQ(single.hit.geomID, kMiss);
        EXPECT_EQ(single.hit.instID[0], kMiss);
        RayHit twin;
        twin.t = c.far;
        twin.instanceId = 77;
        partition.intersect(twin, Ray{wide(c.origin), wide(c.direction)}, c.near, false);
        EXPECT_EQ(twin.instanceId, 77u);
        RTCRayHit record = testing::ShapeWorld::query(c.origin, c.direction, c.near, c.far);
        record.hit.instID[0] = 77;
        RTCRayHit* records[] = {&record};
        intersectBatch(partition.scene, &arguments, records, 1);
        EXPECT_EQ(record.hit.geomID, kMiss);
        EXPECT_EQ(record.hit.instID[0], kMiss);
        EXPECT_EQ(refusedRays() - before, 3u);
    }

    // A double that no float holds is refused too.
    const uint64 before = refusedRays();
    RayHit twin;
    twin.t = 100;
    partition.intersect(twin, Ray{{1e300, 0, 0}, {0, 0, -1}}, 0, false);
    EXPECT_EQ(twin.instanceId, ~0u);
    EXPECT_EQ(refusedRays() - before, 1u);

    // At the largest component, with a zero direction or a negative near, rays are traced; a
    // negative near starts at the origin.
    EXPECT_EQ(traceRay({1.844e18f, 0, 0}, {0, 0, -1}).hit.instID[0], 0u);
    EXPECT_EQ(traceRay({0, 0, 0}, {0, 0, 0}).hit.geomID, kMiss);
    RTCRayHit single;
    partition.intersectRay(single, {0, 0, -10}, {0, 0, 1}, -5, 1e30f);
    EXPECT_EQ(single.hit.instID[0], 10u);
    EXPECT_NEAR(single.ray.tfar, 1, 1e-5);
    EXPECT_EQ(traceDouble({0, 0, -10}, {0, 0, 1}, -5).instanceId, 10u);
    RTCRayHit record = testing::ShapeWorld::query({0, 0, -10}, {0, 0, 1}, -5);
    RTCRayHit* records[] = {&record};
    const IntersectArguments plain;
    intersectBatch(partition.scene, &plain, records, 1);
    EXPECT_EQ(record.hit.instID[0], 10u);
    EXPECT_EQ(record.ray.tnear, 0);
    EXPECT_EQ(refusedRays() - before, 1u);
}

TEST_F(SpacePartitionWorld, BatchTracesEachRecordWithoutPlanes) {
    addSphere({0, 0, 10});
    addClipPlane({0, 0, 20}, {0, 0, 1});
    ASSERT_TRUE(buildNow());
    RTCRayHit a = testing::ShapeWorld::query({0, 0, 0}, {0, 0, 1});
    RTCRayHit b = testing::ShapeWorld::query({0, 0, 0}, {0, 0, -1});
    RTCRayHit* records[] = {&a, &b};
    const IntersectArguments arguments;
    intersectBatch(partition.scene, &arguments, records, 0);
    EXPECT_EQ(a.hit.geomID, kMiss);
    intersectBatch(partition.scene, &arguments, records, 2);
    EXPECT_EQ(a.hit.instID[0], 10u);  // the clip plane is the caller's to apply
    EXPECT_EQ(b.hit.geomID, kMiss);
}

TEST_F(SpacePartitionWorld, ReleaseDirtiesSurfacesAndDropsScene) {
    addSphere({0, 0, 10});
    addGround(-3);
    ASSERT_TRUE(buildNow());
    partition.release(*scene);
    EXPECT_EQ(partition.scene, nullptr);
    EXPECT_FALSE(partition.flags & SpacePartition::kCommitted);
    EXPECT_TRUE(scene->surfaces[2]->dirty);
    EXPECT_EQ(scene->surfaces[2]->embreeScene, nullptr);
    EXPECT_EQ(scene->instances[10]->embreeGeometryId, -1);
    EXPECT_EQ(partition.groundSurface, nullptr);
    EXPECT_EQ(partition.groundInstance, nullptr);
    // Without a world both queries miss instead of tracing a scene that is gone.
    EXPECT_EQ(traceRay({0, 0, 0}, {0, 0, 1}).hit.geomID, kMiss);
    RayHit hit;
    hit.t = 100;
    hit.instanceId = 77;
    partition.intersect(hit, Ray{{0, 0, 0}, {0, 0, 1}}, 0, true);
    EXPECT_EQ(hit.instanceId, 77u);
    // A build after a release makes the scene again, robust as the first one.
    ASSERT_TRUE(buildNow());
    EXPECT_EQ(traceRay({0, 0, 0}, {0, 0, 1}).hit.instID[0], 10u);
    void* kernel = dlopen(VESSA_TEST_EMBREE_SONAME, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(kernel, nullptr);
    const auto sceneFlags =
        reinterpret_cast<RTCSceneFlags (*)(RTCScene)>(dlsym(kernel, "rtcGetSceneFlags"));
    ASSERT_NE(sceneFlags, nullptr);
    EXPECT_EQ(sceneFlags(partition.scene), RTC_SCENE_FLAG_ROBUST);
    dlclose(kernel);
}

// Instances that came, went or were numbered anew need a new top level, not new surface scenes:
// the next build places every instance again over the scenes the surfaces kept.
TEST_F(SpacePartitionWorld, ReleasingTheTopLevelKeepsTheSurfacesScenes) {
    addSphere({0, 0, 10});
    addGround(-3);
    ASSERT_TRUE(buildNow());
    Surface* sphere = scene->surfaces[2];
    const RTCScene own = sphere->embreeScene;
    ASSERT_NE(own, nullptr);
    partition.releaseTopLevel(*scene);
    EXPECT_EQ(partition.scene, nullptr);
    EXPECT_FALSE(partition.flags & SpacePartition::kCommitted);
    EXPECT_EQ(scene->instances[10]->embreeGeometryId, -1);
    EXPECT_EQ(partition.groundInstance, nullptr);
    EXPECT_EQ(sphere->embreeScene, own);
    EXPECT_FALSE(sphere->dirty);
    EXPECT_EQ(traceRay({0, 0, 0}, {0, 0, 1}).hit.geomID, kMiss);
    addSphere({0, 0, 20});
    ASSERT_TRUE(buildNow());
    EXPECT_EQ(sphere->embreeScene, own);
    EXPECT_EQ(traceRay({0, 0, 0}, {0, 0, 1}).hit.instID[0], 10u);
    EXPECT_EQ(traceRay({0, 0, 0}, {0, 0, 1}).ray.tfar, 9.0f);
    EXPECT_EQ(traceRay({0, 0, 15}, {0, 0, 1}).hit.instID[0], 11u);
}

// A build after moves alone hands the noted instances their new transforms in the committed
// scene and visits nothing else; whatever makes a full build due has every instance visited.
TEST_F(SpacePartitionWorld, NotedMovesAloneAreHandedInPlace) {
    const struct {
        const char* what;
        void (*between)(Scene& scene);
        bool unnotedFollows;
    } rows[] = {
        {"moves alone", nullptr, false},
        {"a full build asked for", [](Scene& s) { s.spacePartition.requireFullBuild(); }, true},
        {"a release", [](Scene& s) { s.spacePartition.release(s); }, true},
        {"a release of the top level", [](Scene& s) { s.spacePartition.releaseTopLevel(s); }, true},
    };
    float x = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        x += 100;
        Instance* noted = addSphere({x, 0, 10});
        Instance* unnoted = addSphere({x, 50, 10});
        partition.requireFullBuild();
        ASSERT_TRUE(buildNow());
        for (Instance* instance : {noted, unnoted}) {
            math::Mat4d shifted = instance->transform;
            shifted.m[3] += 3;
            instance->setTransform(shifted, true);
        }
        partition.noteMoves({noted});
        if (row.between) row.between(*scene);
        ASSERT_TRUE(buildNow());
        EXPECT_EQ(traceRay({x + 3, 0, 0}, {0, 0, 1}).hit.instID[0], noted->index);
        EXPECT_EQ(traceRay({x, 0, 0}, {0, 0, 1}).hit.geomID, kMiss);
        EXPECT_EQ(traceRay({x + 3, 50, 0}, {0, 0, 1}).hit.instID[0],
                  row.unnotedFollows ? unnoted->index : kMiss);
    }
}

// A build of moves that a newer one supersedes either ends first or is cancelled, when the newer
// one builds everything: both moves are in the world either way.
TEST_F(SpacePartitionConcurrency, MovesBuiltOneAfterAnotherAllArrive) {
    const testing::Watchdog watchdog(std::chrono::seconds(60));
    SphereSurface* shared = addSphereSurface();
    for (int i = 0; i < 2000; ++i) place(shared, placement(1, 1, 1, 3 * i, 0, 0));
    ASSERT_TRUE(buildNow());
    for (const int i : {5, 1500}) {
        Instance* instance = scene->instances[10 + i];
        instance->setTransform(placement(1, 1, 1, 3 * i, 40, 0), true);
        partition.noteMoves({instance});
        partition.build(*scene);
    }
    ASSERT_TRUE(waitForBuild());
    ASSERT_TRUE(partition.flags & SpacePartition::kCommitted);
    for (const int i : {5, 1500}) {
        EXPECT_EQ(traceRay({3.0f * i, 40, -10}, {0, 0, 1}).hit.instID[0], uint32(10 + i)) << i;
        EXPECT_EQ(traceRay({3.0f * i, 0, -10}, {0, 0, 1}).hit.geomID, kMiss) << i;
    }
}

// Clearing or destroying the scene while its partition builds waits for the build instead of
// freeing what the build thread reads.
TEST_F(SpacePartitionConcurrency, DestroyAndClearDuringBuildWait) {
    const testing::Watchdog watchdog(std::chrono::seconds(60));
    for (const bool destroy : {false, true}) {
        SphereSurface* shared = addSphereSurface();
        for (int i = 0; i < 10000; ++i) place(shared, placement(1, 1, 1, 3 * i, 0, 0));
        partition.build(*scene);
        if (destroy) {
            scene.reset();
            continue;
        }
        scene->clear(true);
        EXPECT_FALSE(partition.isBuilding());
        EXPECT_EQ(partition.scene, nullptr);
        scene->reserveFixedSlots();
    }
}

// The engine core waits for a build's end rather than polling for it: the wait returns once the
// build has ended, and the partition may go at once after.
TEST_F(SpacePartitionConcurrency, AnAwaitedBuildHasEndedWhenTheWaitReturns) {
    const testing::Watchdog watchdog(std::chrono::seconds(60));
    EXPECT_TRUE(partition.awaitBuild(std::chrono::milliseconds(0)));
    for (int round = 0; round < 20; ++round) {
        auto owner = std::make_unique<Scene>();
        owner->embreeDevice = scene->embreeDevice;
        SpacePartition& built = owner->spacePartition;
        for (int i = 0; i < 20; ++i) {
            auto* sphere = new SphereSurface;
            sphere->setRadius(1);
            sphere->index = int32(owner->surfaces.size());
            owner->spheres.push_back(sphere);
            owner->surfaces.push_back(sphere);
            owner->instances.push_back(
                new Instance(uint32(owner->instances.size()), vessa_sdk::Path(), 0, sphere,
                             placement(1, 1, 1, 3 * i, 0, 0), nullptr, PartMaterialMap(), 0));
        }
        built.build(*owner);
        while (!built.awaitBuild(std::chrono::minutes(1))) {
        }
        EXPECT_FALSE(built.isBuilding());
        EXPECT_TRUE(built.flags & SpacePartition::kCommitted);
        owner->embreeDevice = nullptr;  // the fixture's, released with it
        owner.reset();
    }
}

}  // namespace
}  // namespace qm::vessa
