// Closed-form hits of the analytic shapes through a real ray-tracing world, placed by instances.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/shapes/cylinder_surface.h"
#include "core/shapes/disk_surface.h"
#include "core/shapes/ground_surface.h"
#include "core/shapes/quad_surface.h"
#include "core/shapes/sphere_surface.h"
#include "core/testing/shape_test_support.h"

namespace qm::vessa {
namespace {

using testing::missed;
using testing::placement;
using testing::ShapeWorld;

// One traced ray and its expected hit. The direction need not be a unit vector, and t counts in
// its lengths. The facing normal points toward the ray's origin side, so it is reversed where
// front is false.
struct Expected {
    const char* name;
    float3 origin, direction;
    float tnear;
    float t;  // negative: a miss
    float3 facing;
    bool front;
    float2 uv;
};

// Traces each row and checks distance, facing normal and side of facingAt and interactionAt, and
// the first UV channel.
void checkRows(const ShapeWorld& world, const Intersector& surface, const Instance& instance,
               const std::vector<Expected>& rows, bool checkUv = true) {
    for (const Expected& row : rows) {
        SCOPED_TRACE(row.name);
        const RTCRayHit q = world.trace(row.origin, row.direction, row.tnear);
        // For a miss nothing else in the row is compared, so such rows leave the remaining fields
        // empty.
        if (row.t < 0) {
            EXPECT_TRUE(missed(q));
            continue;
        }
        // A failed assertion returns from this helper only: the remaining rows are skipped, but
        // the calling test goes on.
        ASSERT_FALSE(missed(q));
        EXPECT_EQ(q.hit.instID[0], instance.index);
        // The tolerance grows with the distance, as float error does: 8e-5 at t = 8.
        EXPECT_NEAR(q.ray.tfar, row.t, 1e-5f * row.t);
        float3 normal;
        float2 uvs[16];
        // facingAt and interactionAt are separate code paths, so both are held to the same side
        // flag here.
        EXPECT_EQ(surface.facingAt(normal, uvs, q, instance, true), row.front);
        EXPECT_NEAR(normal.x, row.facing.x, 1e-5f);
        EXPECT_NEAR(normal.y, row.facing.y, 1e-5f);
        EXPECT_NEAR(normal.z, row.facing.z, 1e-5f);
        float3 local;
        SurfaceHit hit;
        Frame frame;
        float2 interactionUvs[16];
        EXPECT_EQ(surface.interactionAt(local, hit, frame, interactionUvs, q, instance), row.front);
        EXPECT_NEAR(float3::dot(hit.geometricNormal, row.facing), 1, 1e-5f);
        // The offset point has to lie strictly on the side the ray came from.
        EXPECT_GT(float3::dot(hit.above - hit.point, row.facing), 0);
        EXPECT_NEAR(float3::dot(frame.normal, frame.tangent), 0, 1e-5f);
        if (!checkUv) continue;
        EXPECT_NEAR(interactionUvs[0].x, row.uv.x, 1e-4f);
        EXPECT_NEAR(interactionUvs[0].y, row.uv.y, 1e-4f);
        // The last of the 16 channels is read too, to show that the UV is written to all channels
        // and not just the first.
        EXPECT_NEAR(interactionUvs[15].y, row.uv.y, 1e-4f);
    }
}

TEST(ShapeHits, SphereOutsideInsideAndTangent) {
    ShapeWorld world;
    SphereSurface sphere;
    sphere.setRadius(1);
    const Instance& instance = world.place(sphere, placement(2, 2, 2, 10, 0, 0));
    // The scale of 2 makes a radius of 2 about x = 10, so the ray from the origin hits at 8. The
    // tangent ray at y = 2 still counts as a hit, and 0.01 further out it misses.
    checkRows(world, sphere, instance,
              {
                  {"outside", {0, 0, 0}, {1, 0, 0}, 0, 8, {-1, 0, 0}, true, {0.5f, 0.5f}},
                  {"inside", {10, 0, 0}, {0, 1, 0}, 0, 2, {0, -1, 0}, false, {0.25f, 0.5f}},
                  {"tangent", {10, 2, -10}, {0, 0, 1}, 0, 10, {0, 1, 0}, true, {0.25f, 0.5f}},
                  {"beside", {10, 2.01f, -10}, {0, 0, 1}, 0, -1, {}, true, {}},
              });
}

TEST(ShapeHits, CylinderSideCapsAndAxis) {
    ShapeWorld world;
    CylinderSurface cylinder;
    cylinder.setSize(1, 2);
    const Instance& instance = world.place(cylinder, placement(1, 1, 1, 5, 0, 0));
    // Radius 1 and height 2 about x = 5 put the side at x = 4 and the caps at z = -1 and 1. The
    // slanted rays have a z of -1, so their t equals the height they cover, 9 from z = 10 to the
    // top cap.
    checkRows(world, cylinder, instance,
              {
                  {"side", {-5, 0, 0}, {1, 0, 0}, 0, 9, {-1, 0, 0}, true, {0, 0}},
                  {"top cap from above", {5, 0, 10}, {0.01f, 0, -1}, 0, 9, {0, 0, 1}, true, {}},
                  {"bottom cap from inside", {5, 0, 0}, {0.1f, 0, -1}, 0, 1, {0, 0, 1}, false, {}},
                  {"down the axis", {5, 0.5f, 10}, {0, 0, -1}, 0, 9, {0, 0, 1}, true, {}},
                  {"up the axis from inside", {5, 0, 0}, {0, 0, 1}, 0, 1, {0, 0, -1}, false, {}},
                  {"along the axis outside", {5, 1.5f, 10}, {0, 0, -1}, 0, -1, {}, true, {}},
                  {"above the top", {-5, 0, 1.5f}, {1, 0, 0}, 0, -1, {}, true, {}},
              });
    // The base is named because Cylinder has a member called bounds as well.
    EXPECT_EQ(cylinder.Surface::bounds.min.z, -1);
    // Negative sizes give the box of their magnitudes: radius -2 reaches to x = -2 and height -4
    // up to z = 2.
    EXPECT_EQ(Cylinder::bounds(-2, -4).min.x, -2);
    EXPECT_EQ(Cylinder::bounds(-2, -4).max.z, 2);
}

TEST(ShapeHits, CylinderCapNormalsAreLocalAxes) {
    LocalHit hit;
    ASSERT_TRUE(Cylinder::intersect(hit, {{0, 0, 10}, {0.01f, 0, -1}, 0, 1e30f}, 1, 2));
    EXPECT_EQ(hit.normal.z, 1);
    // The local normal points out of the solid even when the ray starts inside. The row for the
    // bottom cap above expects the opposite sign, because there the normal is turned to face the
    // ray.
    ASSERT_TRUE(Cylinder::intersect(hit, {{0, 0, 0}, {0.1f, 0, -1}, 0, 1e30f}, 1, 2));
    EXPECT_EQ(hit.normal.z, -1);
}

TEST(ShapeHits, DiskCentreRimParallelAndStrictNear) {
    ShapeWorld world;
    DiskSurface disk;
    disk.setRadius(2);
    const Instance& instance = world.place(disk, placement(1, 1, 1, 0, 0, 1));
    // A hit exactly on the rim counts. UVs span the disk's square with v reversed, so y = 2 at
    // radius 2 gives 0.5 - 2 / 4 = 0. The last row hits at t = 4 with tnear 4 and has to miss, as
    // the near limit is excluded.
    checkRows(world, disk, instance,
              {
                  {"centre", {0, 0, 5}, {0, 0, -1}, 0, 4, {0, 0, 1}, true, {0.5f, 0.5f}},
                  {"rim x", {2, 0, 5}, {0, 0, -1}, 0, 4, {0, 0, 1}, true, {1, 0.5f}},
                  {"rim y", {0, 2, 5}, {0, 0, -1}, 0, 4, {0, 0, 1}, true, {0.5f, 0}},
                  {"from below", {0, 0, -5}, {0, 0, 1}, 0, 6, {0, 0, -1}, false, {0.5f, 0.5f}},
                  {"outside", {2.01f, 0, 5}, {0, 0, -1}, 0, -1, {}, true, {}},
                  {"parallel", {-5, 0, 1}, {1, 0, 0}, 0, -1, {}, true, {}},
                  {"t equals tnear", {0, 0, 5}, {0, 0, -1}, 4, -1, {}, true, {}},
              });
}

TEST(ShapeHits, DiskIntersectInDouble) {
    Disk disk;
    disk.radius = 2;
    RayHit hit;
    // The t passed in is the far limit, and a hit replaces it.
    hit.t = 100;
    ASSERT_TRUE(disk.intersect(hit, {{2, 0, 5}, {0, 0, -1}}, 0));
    // Exact comparison works here because 5, 1 and 0.5 have exact binary forms and the inputs are
    // whole numbers.
    EXPECT_EQ(hit.t, 5);
    EXPECT_EQ(hit.u, 1);
    EXPECT_EQ(hit.v, 0.5f);
    EXPECT_EQ(hit.primitiveId, 0u);
    hit.t = 4.5;
    EXPECT_FALSE(disk.intersect(hit, {{0, 0, 5}, {0, 0, -1}}, 0));  // beyond the current hit
    hit.t = 100;
    EXPECT_FALSE(disk.intersect(hit, {{0, 0, 5}, {0, 0, -1}}, 5));  // t = tnear
    // A ray this close to the disk's plane has to be refused and not yield a huge or infinite
    // distance.
    EXPECT_FALSE(disk.intersect(hit, {{0, 0, 5}, {1, 0, 1e-17}}, 0));
}

TEST(ShapeHits, QuadCornerUvsAndFacingAgreesWithInteraction) {
    ShapeWorld world;
    QuadSurface quad;
    quad.setSize(2, 1);
    const Instance& instance = world.place(quad, placement(1, 1, 1, 0, 0, 1));
    // The corner rays stay 0.0001 inside in x and 0.00005 in y, which moves the UVs by 0.00005,
    // within the tolerance of 1e-4. The corner with least x and y has the UV (0, 1).
    checkRows(world, quad, instance,
              {
                  {"centre", {0, 0, 5}, {0, 0, -1}, 0, 4, {0, 0, 1}, true, {0.5f, 0.5f}},
                  {"corner", {-0.9999f, -0.49995f, 5}, {0, 0, -1}, 0, 4, {0, 0, 1}, true, {0, 1}},
                  {"far corner", {0.9999f, 0.49995f, 5}, {0, 0, -1}, 0, 4, {0, 0, 1}, true, {1, 0}},
                  {"from below", {0, 0, -5}, {0, 0, 1}, 0, 6, {0, 0, -1}, false, {0.5f, 0.5f}},
                  {"outside", {1.01f, 0, 5}, {0, 0, -1}, 0, -1, {}, true, {}},
              });
}

TEST(ShapeHits, PolygonInsideAndOutsideAnEdge) {
    for (uint32 sides : {3u, 4u, 5u}) {
        SCOPED_TRACE(sides);
        ShapeWorld world;
        PolygonalSurface polygon;
        polygon.setShape(1, sides);
        const Instance& instance = world.place(polygon, placement(1, 1, 1, 0, 0, 0));
        // Scaling an edge's midpoint by 0.95 and 1.05 about the centre puts the two rays just
        // either side of that edge. A test against the polygon's bounding circle would accept
        // both.
        const float3 mid = (polygon.vertex(0) + polygon.vertex(1)) * 0.5f;
        const float3 in = mid * 0.95f, out = mid * 1.05f;
        checkRows(world, polygon, instance,
                  {
                      {"inside",
                       {in.x, in.y, 3},
                       {0, 0, -1},
                       0,
                       3,
                       {0, 0, 1},
                       true,
                       {0.5f + in.x / 2, 0.5f - in.y / 2}},
                      {"outside", {out.x, out.y, 3}, {0, 0, -1}, 0, -1, {}, true, {}},
                  });
    }
}

TEST(ShapeHits, SphereSetHitsEachSphereAsItsPrimitive) {
    ShapeWorld world;
    Spheres spheres;
    ASSERT_TRUE(spheres.spheres.create(2));
    // The first three components are the centre and the fourth is the radius.
    spheres.spheres[0] = float4(-2, 0, 0, 1);
    spheres.spheres[1] = float4(3, 0, 0, 0.5f);
    const Instance& instance = world.place(spheres, placement(1, 1, 1, 0, 0, 1));
    EXPECT_EQ(spheres.primitiveCount(), 2u);
    for (uint32 k = 0; k < 2; ++k) {
        const float4& s = spheres.spheres[k];
        const RTCRayHit q = world.trace({s.x, 0, 10}, {0, 0, -1});
        ASSERT_FALSE(missed(q));
        EXPECT_EQ(q.hit.primID, k);
        // The instance lifts the set to z = 1, so a ray from z = 10 meets the top of a sphere at
        // 10 - (1 + w): 8 for the first and 8.5 for the second.
        EXPECT_NEAR(q.ray.tfar, 9 - s.w, 1e-5f);
        float3 local;
        SurfaceHit hit;
        Frame frame;
        float2 uvs[16];
        EXPECT_TRUE(spheres.interactionAt(local, hit, frame, uvs, q, instance));
        // The local position leaves out the instance's lift of 1, which the world point below
        // includes.
        EXPECT_NEAR(local.z, s.w, 1e-5f);
        EXPECT_NEAR(hit.point.z, 1 + s.w, 1e-5f);
    }
    SurfaceSample sample;
    EXPECT_FALSE(spheres.samplePoint(sample, instance, 0, {0.5f, 0.5f}));  // never a light
}

TEST(ShapeHits, NonFiniteSizesBuildNothing) {
    ShapeWorld world;
    DiskSurface disk;
    disk.setRadius(NAN);
    PolygonalSurface polygon;
    polygon.setShape(INFINITY, 4);
    QuadSurface quad;
    quad.setSize(1, NAN);
    for (Intersector* surface : std::initializer_list<Intersector*>{&disk, &polygon, &quad}) {
        surface->buildEmbreeScene(world.device());
        EXPECT_EQ(surface->embreeScene, nullptr);
        // A box whose minimum exceeds its maximum is empty, so a size that is not finite leaves no
        // extent behind.
        EXPECT_GT(surface->bounds.min.x, surface->bounds.max.x);
    }
}

TEST(ShapeHits, GroundFromAboveBelowAndBehindAnEarlierHit) {
    GroundSurface ground;
    ground.offset = float2(0.25f, 0.75f);
    RayHit hit;
    hit.t = 1e30;
    ASSERT_TRUE(ground.intersect(hit, {{0, 0, 5}, {0, 0, -1}}, 0));
    EXPECT_EQ(hit.t, 5);
    // This instance is made directly and not placed in a world, so the query below is filled by
    // hand with the distance, u and v of the hit.
    const Instance instance(0, vessa_sdk::Path(), 0, &ground, placement(1, 1, 1, 0, 0, 0), nullptr,
                            PartMaterialMap(), 0);
    RTCRayHit q = ShapeWorld::query({0, 0, 5}, {0, 0, -1});
    q.ray.tfar = 5;
    q.hit.u = hit.u;
    q.hit.v = hit.v;
    float3 local, normal;
    SurfaceHit surfaceHit;
    Frame frame;
    float2 uvs[16];
    EXPECT_TRUE(ground.interactionAt(local, surfaceHit, frame, uvs, q, instance));
    // At the origin the offset alone remains: it is subtracted in u and added in v.
    EXPECT_EQ(uvs[7], float2(-0.25f, 0.75f));
    EXPECT_EQ(surfaceHit.geometricNormal, float3(0, 0, 1));
    EXPECT_EQ(surfaceHit.point, float3(0, 0, 0));

    hit.t = 1e30;
    ASSERT_TRUE(ground.intersect(hit, {{1, 2, -5}, {0, 0, 1}}, 0));
    // From below only the side and the normal are checked, so the hit fields stay as the query
    // helper leaves them.
    q = ShapeWorld::query({1, 2, -5}, {0, 0, 1});
    EXPECT_FALSE(ground.facingAt(normal, uvs, q, instance, true));
    EXPECT_EQ(normal, float3(0, 0, -1));
    EXPECT_FALSE(ground.interactionAt(local, surfaceHit, frame, uvs, q, instance));

    // The ground at distance 5 lies behind this hit, so intersect has to refuse and leave t as it
    // was.
    hit.t = 3;  // an earlier hit closer than the ground
    EXPECT_FALSE(ground.intersect(hit, {{0, 0, 5}, {0, 0, -1}}, 0));
    EXPECT_EQ(hit.t, 3);
    hit.t = 1e30;
    // The plane would be met at t = 5e7, far inside the limit of 1e30, so it is the shallow slope
    // that makes this a miss.
    EXPECT_FALSE(ground.intersect(hit, {{0, 0, 5}, {1, 0, -1e-7}}, 0));  // parallel
}

TEST(ShapeHits, GroundUvMappingRepeatsOffsetsAndTurns) {
    GroundSurface ground;
    ground.repeat = float2(2, 3);
    ground.offset = float2(0.5f, 0.25f);
    // The point is scaled and then shifted: 1 * 2 - 0.5 = 1.5 in u and 0.25 - 1 * 3 = -2.75 in v.
    EXPECT_EQ(ground.uvAt(1, 1), float2(1.5f, 0.25f - 3));
    ground.rotationSine = 1;
    ground.rotationCosine = 0;
    // A quarter turn acts on the mapped pair and not on the input point: (1.5, -2.75) becomes
    // (2.75, 1.5).
    const float2 turned = ground.uvAt(1, 1);
    EXPECT_FLOAT_EQ(turned.x, 2.75f);
    EXPECT_FLOAT_EQ(turned.y, 1.5f);
}

// Our sphere callback against the kernel's built-in sphere points on the same random rays.
TEST(ShapeHits, SphereDistancesMatchTheBuiltInSpherePoint) {
    ShapeWorld world;
    SphereSurface sphere;
    sphere.setRadius(1.5f);
    world.place(sphere, placement(1, 1, 1, 0.5, -0.25, 2));

    RTCScene builtIn = rtcNewScene(world.device());
    RTCGeometry points = rtcNewGeometry(world.device(), RTC_GEOMETRY_TYPE_SPHERE_POINT);
    auto* vertex = static_cast<float*>(
        rtcSetNewGeometryBuffer(points, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT4, 16, 1));
    // The built-in sphere has no instance, so its world centre and radius go straight into the
    // buffer, matching the placement above.
    vertex[0] = 0.5f;
    vertex[1] = -0.25f;
    vertex[2] = 2;
    vertex[3] = 1.5f;
    rtcCommitGeometry(points);
    rtcAttachGeometry(builtIn, points);
    rtcReleaseGeometry(points);
    rtcCommitScene(builtIn);

    // The fixed seed repeats the same rays on each run, so a reported index k can be traced again.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-0.9f, 0.9f);
    int hits = 0;
    for (int k = 0; k < 1000; ++k) {
        // Grazing rays are left out: there both single-precision roots lose digits.
        const float3 origin(0.5f + spread(random), -0.25f + spread(random), -8);
        // The tilt shifts a ray by up to about 0.45 sideways on its way to the sphere, so a few
        // rays do miss and the agreement on misses is tested too.
        const float3 direction = float3::normalized({spread(random) * 0.05f, 0, 1});
        const RTCRayHit ours = world.trace(origin, direction);
        RTCRayHit theirs = ShapeWorld::query(origin, direction);
        intersect1(builtIn, theirs);
        // Compared before the distances, because a ray that only one side hits has no second
        // distance to compare.
        ASSERT_EQ(missed(ours), missed(theirs)) << k;
        if (missed(ours)) continue;
        ++hits;
        EXPECT_NEAR(ours.ray.tfar, theirs.ray.tfar, 1e-5f * theirs.ray.tfar) << k;
    }
    // Without a lower limit the loop would also pass if both sides missed every ray.
    EXPECT_GT(hits, 900);
    rtcReleaseScene(builtIn);
}

// The same rays as one 16-wide query and as single rays, through every user geometry.
TEST(ShapeHits, StreamFormMatchesSingleRays) {
    ShapeWorld world;
    const testing::ShapeRow row(world);

    std::mt19937 random(3);
    std::uniform_real_distribution<float> across(-10, 10), near(-1.2f, 1.2f);
    for (int round = 0; round < 20; ++round) {
        // The 16-wide query of the kernel requires its mask to be aligned to 64 bytes.
        alignas(64) int valid[16];
        RTCRayHit singles[16];
        for (int i = 0; i < 16; ++i) {
            const float3 origin(across(random), near(random), 5);
            const float3 direction(near(random) * 0.1f, near(random) * 0.1f, -1);
            singles[i] = ShapeWorld::query(origin, direction);
            // In the mask -1 switches a lane on and 0 switches it off. Lanes 4, 9 and 14 are off,
            // which leaves 13 compared rays a round, 260 in all.
            valid[i] = i % 5 == 4 ? 0 : -1;  // some lanes stay off
        }
        // The rays are packed before the single queries run, because intersect1 writes its results
        // into the same array.
        RTCRayHit16 stream = testing::streamOf(singles, valid);
        intersect16(valid, world.scene(), stream);
        for (int i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            if (!valid[i]) {
                // A callback that ignores the mask would write into these lanes, so they have to
                // come back as they went in.
                EXPECT_TRUE(testing::parkedUntouched(stream, i));
                continue;
            }
            intersect1(world.scene(), singles[i]);
            EXPECT_EQ(stream.hit.instID[0][i], singles[i].hit.instID[0]);
            // Equality is exact on purpose: both forms have to find the same result to the last
            // bit. Rays that miss are compared as well.
            EXPECT_EQ(stream.ray.tfar[i], singles[i].ray.tfar);
            EXPECT_EQ(stream.hit.u[i], singles[i].hit.u);
            EXPECT_EQ(stream.hit.Ng_z[i], singles[i].hit.Ng_z);
        }
    }
}

}  // namespace
}  // namespace qm::vessa
