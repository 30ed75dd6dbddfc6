// Instances in a real ray-tracing scene: a unit sphere of user geometry placed twice.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/sampling/quadratic.h"
#include "core/testing/surface_test_support.h"
#include "core/world/instance.h"
#include "corelib/log.h"

namespace qm::vessa {
namespace {

// The unit sphere at the origin, as one user geometry.
class UnitSphere : public testing::BoxSurface {
public:
    // The same box that boundsOf hands to Embree; the two must be changed together.
    UnitSphere() { bounds = math::Aabbf({-1, -1, -1}, {1, 1, 1}); }

    // Releasing first lets a second call replace the scene instead of leaking it. The new scene
    // has a new handle, so an instance attached earlier must be attached again to see it.
    void buildEmbreeScene(RTCDevice device) override {
        releaseEmbreeScene();
        embreeScene = rtcNewScene(device);
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_USER);
        rtcSetGeometryUserPrimitiveCount(geometry, 1);
        rtcSetGeometryBoundsFunction(geometry, &UnitSphere::boundsOf, nullptr);
        rtcSetGeometryIntersectFunction(geometry, &UnitSphere::intersect);
        rtcCommitGeometry(geometry);
        embreeGeometryId = rtcAttachGeometry(embreeScene, geometry);
        // The scene took its own reference on attach, so the local one can go; the geometry now
        // lives as long as it stays attached.
        rtcReleaseGeometry(geometry);
        rtcCommitScene(embreeScene);
    }

private:
    // The fourth and eighth values are the structure's padding, not coordinates.
    static void boundsOf(const RTCBoundsFunctionArguments* arguments) {
        *arguments->bounds_o = RTCBounds{-1, -1, -1, 0, 1, 1, 1, 0};
    }

    // The nearer root of |o + t d| = 1 inside the ray's range, offered to the filter.
    static void intersect(const RTCIntersectFunctionNArguments* arguments) {
        // With N = 1 the ray record has the plain RTCRayHit layout, which the cast below relies
        // on. A zero in the mask marks an inactive ray that must stay untouched.
        if (arguments->N != 1 || !arguments->valid[0]) return;
        RTCRayHit& query = *reinterpret_cast<RTCRayHit*>(arguments->rayhit);
        RTCRay& ray = query.ray;
        const float3 o(ray.org_x, ray.org_y, ray.org_z), d(ray.dir_x, ray.dir_y, ray.dir_z);
        float roots[2];
        // The coefficients run from the constant term to the square term. For o = (0, 0, -10) and
        // d = (0, 0, 1) they are 99, -20 and 1, which gives the roots 9 and 11.
        if (math::solveQuadratic(roots, float3::dot(o, o) - 1, 2 * float3::dot(o, d),
                                 float3::dot(d, d)) != 2)
            return;
        // The farther root is not tried, so a ray that starts inside the sphere finds nothing.
        const float t = std::min(roots[0], roots[1]);
        // Written as a negated condition so that a NaN distance is rejected as well.
        if (!(t > ray.tnear && t < ray.tfar)) return;
        RTCHit hit{};
        // On a unit sphere about the origin the hit point is its own outward normal, already of
        // length 1.
        const float3 normal = o + d * t;
        hit.Ng_x = normal.x;
        hit.Ng_y = normal.y;
        hit.Ng_z = normal.z;
        hit.primID = arguments->primID;
        hit.geomID = arguments->geomID;
        // The callback fills the hit record itself. Left at the zero of hit{}, the id would make
        // any hit look like one on instance 0.
        hit.instID[0] = instanceIdOf(arguments);
        // Embree marks an active ray with -1; a filter rejects the hit by setting this to 0.
        int valid = -1;
        const RTCFilterFunctionNArguments filter{&valid,
                                                 arguments->geometryUserPtr,
                                                 arguments->context,
                                                 reinterpret_cast<RTCRayN*>(&ray),
                                                 reinterpret_cast<RTCHitN*>(&hit),
                                                 1};
        // The filter expects the candidate distance in tfar, so it is written before the call.
        // After a rejection the old limit must come back, or the refused hit would hide whatever
        // lies behind it.
        const float farBefore = ray.tfar;
        ray.tfar = t;
        invokeIntersectFilter(arguments, &filter);
        if (valid)
            query.hit = hit;
        else
            ray.tfar = farBefore;
    }
};

// The distance is -1 on a miss, and the instance number has a meaning just when something was hit.
struct Probe {
    float t;
    uint32 instance;
};

// The direction has length 1, so t is a world distance. A miss is recognised by the geometry id,
// since tfar then still holds the ray's limit. The scene must have been committed after its last
// change.
Probe trace(RTCScene scene, const float3& origin) {
    RTCRayHit query = testing::rayQuery(origin, float3(0, 0, 1));
    intersect1(scene, query, {RayQueryFlags::coherent});
    return {query.hit.geomID == RTC_INVALID_GEOMETRY_ID ? -1.0f : query.ray.tfar,
            query.hit.instID[0]};
}

// One sphere and one material serve all instances of a test. Instances are locals of the test
// body, so they are gone before the objects they point to.
struct EmbreeInstances : ::testing::Test {
    EmbreeInstances() {
        device = rtcNewDevice(nullptr);
        topLevel = rtcNewScene(device);
        sphere.buildEmbreeScene(device);
    }
    ~EmbreeInstances() override {
        rtcReleaseScene(topLevel);
        // Released here by hand because members are destroyed after this body, when the device
        // reference is already dropped. The sphere's own destructor then finds nothing left to
        // release.
        sphere.releaseEmbreeScene();
        rtcReleaseDevice(device);
    }
    // The number is used as both index and key; the tests look for it as the geometry id in the
    // top-level scene and as the instance id of a hit.
    std::unique_ptr<Instance> place(uint32 index, const math::Mat4d& transform) {
        return std::make_unique<Instance>(index, vessa_sdk::Path(), index, &sphere, transform,
                                          &material, PartMaterialMap(), 0);
    }

    RTCDevice device = nullptr;
    RTCScene topLevel = nullptr;
    UnitSphere sphere;
    testing::PlainMaterial material;
};

TEST_F(EmbreeInstances, TwoPlacementsAreHitAtTheirDistanceWithTheirIndex) {
    // Radius 1 at (5, 0, 0) and radius 2 at (0, 5, 0); rays start at z = -10 heading +z.
    const auto small = place(10, math::Mat4d(1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    const auto large = place(11, math::Mat4d(2, 0, 0, 0, 0, 2, 0, 5, 0, 0, 2, 0, 0, 0, 0, 1));
    small->attachEmbree(device, topLevel);
    large->attachEmbree(device, topLevel);
    EXPECT_EQ(small->embreeGeometryId, 10);
    EXPECT_EQ(large->embreeGeometryId, 11);
    // Attaching and detaching take effect for rays with this commit, so each group of changes
    // below is followed by one.
    rtcCommitScene(topLevel);

    const Probe first = trace(topLevel, float3(5, 0, -10));
    // The centre is 10 away: radius 1 is met at 10 - 1 = 9, and radius 2 below at 10 - 2 = 8.
    EXPECT_NEAR(first.t, 9, 1e-4);
    EXPECT_EQ(first.instance, 10u);
    const Probe second = trace(topLevel, float3(0, 5, -10));
    EXPECT_NEAR(second.t, 8, 1e-4);
    EXPECT_EQ(second.instance, 11u);
    // Off centre on the large sphere: t = 10 - sqrt(4 - 1).
    EXPECT_NEAR(trace(topLevel, float3(1, 5, -10)).t, 10 - std::sqrt(3.0f), 1e-4);
    // At x = 3 the ray passes 2 from the small sphere's axis and about 5.8 from the large one's,
    // outside both radii.
    EXPECT_EQ(trace(topLevel, float3(3, 0, -10)).t, -1.0f);

    small->detachEmbree(topLevel);
    EXPECT_EQ(small->embreeGeometryId, -1);
    rtcCommitScene(topLevel);
    EXPECT_EQ(trace(topLevel, float3(5, 0, -10)).t, -1.0f);
    EXPECT_NEAR(trace(topLevel, float3(0, 5, -10)).t, 8, 1e-4);
    // Embree keeps the first error until it is read, so one check at the end covers the calls
    // before it.
    EXPECT_EQ(rtcGetDeviceError(device), RTC_ERROR_NONE);
}

// Attached again after a move, a rebuild of its surface's scene and the loss of that scene, an
// instance is found where it now stands and in the scene its surface now has.
TEST_F(EmbreeInstances, AnAttachedInstanceFollowsItsTransformAndItsSurfacesScene) {
    const auto ball = place(10, math::Mat4d(1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    ball->attachEmbree(device, topLevel);
    rtcCommitScene(topLevel);
    ASSERT_NEAR(trace(topLevel, float3(5, 0, -10)).t, 9, 1e-4);

    // The second attach carries the new transform to the scene. The old place must then be empty,
    // and the instance must still report 10.
    ball->setTransform(math::Mat4d(1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1, 0, 0, 0, 0, 1), true);
    ball->attachEmbree(device, topLevel);
    rtcCommitScene(topLevel);
    EXPECT_EQ(trace(topLevel, float3(5, 0, -10)).t, -1.0f);
    const Probe moved = trace(topLevel, float3(0, 5, -10));
    EXPECT_NEAR(moved.t, 9, 1e-4);
    EXPECT_EQ(moved.instance, 10u);

    sphere.buildEmbreeScene(device);
    ball->attachEmbree(device, topLevel);
    rtcCommitScene(topLevel);
    EXPECT_NEAR(trace(topLevel, float3(0, 5, -10)).t, 9, 1e-4);

    // With no scene to refer to, attaching again takes the instance out and resets its id.
    sphere.releaseEmbreeScene();
    ball->attachEmbree(device, topLevel);
    EXPECT_EQ(ball->embreeGeometryId, -1);
    rtcCommitScene(topLevel);
    EXPECT_EQ(trace(topLevel, float3(0, 5, -10)).t, -1.0f);
    EXPECT_EQ(rtcGetDeviceError(device), RTC_ERROR_NONE);
}

TEST_F(EmbreeInstances, NonFiniteOrSceneLessInstancesStayOut) {
    const auto broken =
        place(12, math::Mat4d(1, 0, 0, std::nan(""), 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    broken->attachEmbree(device, topLevel);
    EXPECT_EQ(broken->embreeGeometryId, -1);
    // The next instance has the identity transform, so the missing scene alone can keep it out.
    sphere.releaseEmbreeScene();
    const auto sceneLess = place(13, math::Mat4d(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    sceneLess->attachEmbree(device, topLevel);
    EXPECT_EQ(sceneLess->embreeGeometryId, -1);
    rtcCommitScene(topLevel);
    // This ray would meet the unit sphere at the origin at t = 9 if the second instance had got
    // in.
    EXPECT_EQ(trace(topLevel, float3(0, 0, -10)).t, -1.0f);
}

}  // namespace
}  // namespace qm::vessa
