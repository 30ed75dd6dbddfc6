// The rounded box: its table, its regions and a brute-force check against a signed distance.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "core/shapes/bevel_box_surface.h"
#include "core/testing/oracle_test_support.h"
#include "core/testing/shape_test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::runOracle;
using qm::testing::TempFolder;
using testing::missed;
using testing::placement;
using testing::ShapeWorld;

// The region hit by one ray straight through the table, or -1.
int regionOf(const BevelBox& box, const float3& origin, const float3& direction,
             float3* normal = nullptr, float2* uv = nullptr, double* t = nullptr) {
    // The limit goes in as the farthest distance accepted and comes back as the distance of the
    // hit, which is what t reports. The mode-independent start of 1e30 lets any hit in these tests
    // through.
    double limit = 1e30;
    float3 n;
    float2 parameter;
    const int region = box.intersect(limit, 0, n, parameter, {origin, direction, 0, 1e30f});
    if (normal) *normal = n;
    if (uv) *uv = parameter;
    if (t) *t = limit;
    return region;
}

TEST(BevelBox, TableOfAbsoluteAndRelativeRounding) {
    BevelBox box;
    ASSERT_TRUE(box.set(1, 1, 1, 0.1f, false, 0));
    EXPECT_FLOAT_EQ(box.r, 0.1f);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(box.flat[k], 0.8f);
    EXPECT_FLOAT_EQ(box.corners[2][0], 0.4f);
    EXPECT_FLOAT_EQ(box.corners[4][2], -0.4f);
    // Halfway between the outer face at -0.5 and the corner centre at -0.4.
    EXPECT_FLOAT_EQ(box.cells[0][0], -0.45f);
    EXPECT_FLOAT_EQ(box.edges[0][1], -0.4f);
    EXPECT_FLOAT_EQ(box.edges[0][4], 0.8f);
    EXPECT_FLOAT_EQ(box.bisectors[0][1], -0.70710677f);
    EXPECT_FLOAT_EQ(box.bisectors[0][2], 0.70710677f);
    EXPECT_EQ(box.singleFace, -1);

    // Relative rounding hits the same ceiling as absolute: asking for 2 on a smallest size of 1
    // still gives 0.5, half that size.
    ASSERT_TRUE(box.set(1, 2, 3, 2, true, 0));
    EXPECT_FLOAT_EQ(box.r, 0.5f);
    // Absolute rounding is capped at half the smallest size; a negative one counts as none.
    ASSERT_TRUE(box.set(1, 2, 3, 2, false, 0));
    EXPECT_FLOAT_EQ(box.r, 0.5f);
    ASSERT_TRUE(box.set(1, 2, 3, -1, false, 0));
    EXPECT_FLOAT_EQ(box.r, 0);
    // A negative size is its magnitude.
    ASSERT_TRUE(box.set(-2, 2, 2, 0.5f, false, 0));
    float b[6];
    box.bounds(b);
    EXPECT_FLOAT_EQ(b[0], -1);
    EXPECT_FLOAT_EQ(b[3], 1);
    // Region 3 is the face towards negative x. It must answer here although the size was given as
    // -2, so the sign may not swap the faces.
    EXPECT_EQ(regionOf(box, {-5, 0, 0}, {1, 0, 0}), 3);
}

TEST(BevelBox, FlatBoxIsItsOneFace) {
    BevelBox box;
    // Half the smallest size is 0, so the rounding of 0.3 vanishes and the box becomes a 2 by 2
    // square in the plane z = 0.
    ASSERT_TRUE(box.set(2, 2, 0, 0.3f, false, 0));
    EXPECT_EQ(box.singleFace, 4);
    float3 normal;
    double t = 0;
    EXPECT_EQ(regionOf(box, {0.9f, -0.9f, 3}, {0, 0, -1}, &normal, nullptr, &t), 4);
    EXPECT_NEAR(t, 3, 1e-6);
    // The square has one region for both sides, so a ray from below reports 4 as well, not another
    // face number.
    EXPECT_EQ(regionOf(box, {0.9f, -0.9f, -3}, {0, 0, 1}), 4);
    // This ray runs parallel to the square just above it and must miss, as must the next one,
    // which comes down at x = 1.1, outside the half size of 1.
    EXPECT_EQ(regionOf(box, {-5, 0, 0.0001f}, {1, 0, 0}), -1);
    EXPECT_EQ(regionOf(box, {1.1f, 0, 3}, {0, 0, -1}), -1);
    // A box shrunk to a point keeps finite texture coordinates.
    ASSERT_TRUE(box.set(0, 0, 0, 0.1f, true, 0));
    EXPECT_EQ(box.singleFace, 0);
    // The middle of a face maps to (1 - f) / 2 + f * 0.5 = 0.5 for any finite flat fraction f. A
    // NaN in the table, such as 0 / 0 would leave, is what this check would catch.
    const float2 uv = box.textureUv(0, {0.5f, 0.5f});
    EXPECT_EQ(uv.x, 0.5f);
    EXPECT_EQ(uv.y, 0.5f);
}

TEST(BevelBox, OpenTopModes) {
    BevelBox box;
    // The top face, the four upper corners and the four upper edges. Mode 1 leaves out the first
    // entry, mode 2 all nine.
    const int topRegions[] = {5, 6, 7, 8, 9, 14, 16, 18, 20};
    for (uint32 mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(box.set(2, 2, 2, 0.4f, false, mode));
        // Straight down through where the top face would be: the bottom face from inside.
        float3 normal;
        double t = 0;
        EXPECT_EQ(regionOf(box, {0.1f, 0.2f, 5}, {0, 0, -1}, &normal, nullptr, &t), 4);
        // From z = 5 down to the bottom face at z = -1. The slanted ray that follows passes the
        // opening at x = 0.4 and reaches the wall x = 1 at z = 0, well inside its flat part.
        EXPECT_NEAR(t, 6, 1e-6);
        // A steep ray through the opening meets a side wall from inside.
        EXPECT_EQ(regionOf(box, {-0.2f, 0, 2}, float3::normalized({0.6f, 0, -1})), 1);
        // Downward rays over the whole top never strike a region that the mode leaves out.
        for (float x = -0.99f; x < 1; x += 0.045f)
            for (float y = -0.99f; y < 1; y += 0.045f) {
                // With a radius of 0.4 the flat part ends at 0.6, so the grid out to 0.99 covers
                // the upper edges and corners as well as the face.
                const int region = regionOf(box, {x, y, 5}, {0, 0, -1});
                for (int top : topRegions) {
                    // In mode 1 the rounded rim is still there and may be hit, so just the top
                    // face is checked.
                    if (mode != 2 && top != 5) continue;
                    EXPECT_NE(region, top) << x << " " << y;
                }
            }
    }
    ASSERT_TRUE(box.set(2, 2, 2, 0.4f, false, 0));
    EXPECT_EQ(regionOf(box, {0.1f, 0.2f, 5}, {0, 0, -1}), 5);
}

TEST(BevelBox, EdgeQuarterFacingOutward) {
    BevelBox box;
    ASSERT_TRUE(box.set(1, 1, 1, 0.1f, false, 0));
    // A normal 60 degrees from the top face's (15 degrees from the bisector) is on the edge.
    const float angle = float(M_PI / 6);
    const float3 n(0, -std::cos(angle), std::sin(angle));
    // The edge between the negative y face and the top face has its axis at y = -0.4, z = 0.4. A
    // step of one radius along n from there lands on the quarter cylinder, and x = 0.2 keeps clear
    // of the corners.
    const float3 point = float3(0.2f, -0.4f, 0.4f) + n * 0.1f;
    float3 normal;
    EXPECT_EQ(regionOf(box, point + n * 3, float3::negate(n), &normal), 14);
    EXPECT_NEAR(normal.y, n.y, 1e-6f);
    EXPECT_NEAR(normal.z, n.z, 1e-6f);
    // From the edge's axis inward, the cylinder's inner side is rejected: the far face is hit.
    double t = 0;
    // The ray starts inside the box at y = -0.4 and leaves through the face at y = 0.5, hence the
    // distance 0.9.
    EXPECT_EQ(regionOf(box, {0.2f, -0.4f, 0.3f}, {0, 1, 0}, nullptr, nullptr, &t), 2);
    EXPECT_NEAR(t, 0.9, 1e-6);
}

TEST(BevelBox, NonFiniteSizesGiveAnEmptyBox) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
    for (float value : bad)
        for (int slot = 0; slot < 4; ++slot) {
            // One bad value at a time, in each of the three sizes and the radius, so that every
            // input is shown to empty the box by itself.
            float given[4] = {1, 1, 1, 0.1f};
            given[slot] = value;
            BevelBoxSurface surface;
            surface.setBox(given[0], given[1], given[2], given[3], false, 0);
            EXPECT_TRUE(surface.empty);
            // The comparison is negated so that it accepts a minimum above the maximum. The base
            // name is spelled out because both bases have a member called bounds, a field in
            // Surface and a method in BevelBox.
            EXPECT_FALSE(surface.Surface::bounds.min.x <= surface.Surface::bounds.max.x);
            float b[6];
            surface.BevelBox::bounds(b);
            // Unlike the surface's bounds, the six numbers from the table stay finite even for an
            // empty box.
            for (float v : b) EXPECT_TRUE(std::isfinite(v));
            EXPECT_EQ(regionOf(surface, {0, 0, 5}, {0, 0, -1}), -1);
            ShapeWorld world("threads=1");
            world.place(surface, placement(1, 1, 1, 0, 0, 0));
            EXPECT_EQ(surface.embreeScene, nullptr);
            EXPECT_TRUE(missed(world.trace({0, 0, 5}, {0, 0, -1})));
            // A finite size afterwards brings the box back.
            surface.setBox(1, 1, 1, 0.1f, false, 0);
            EXPECT_FALSE(surface.empty);
            // The flag is set in the constructor, and neither emptying nor refilling the box may
            // clear it.
            EXPECT_TRUE(surface.refusesEmitter);
        }
}

// Faces, edges and corners through a placed, scaled box: normals, exact positions and the hit
// region in the primitive id.
TEST(BevelBox, PlacedHitsNormalsAndPositions) {
    ShapeWorld world;
    BevelBoxSurface surface;
    surface.setBox(1, 1, 1, 0.1f, false, 0);
    // Scaled by 2 and moved by 10 along x, the unit cube covers x from 9 to 11 and y and z from -1
    // to 1. The rows below are in these world coordinates.
    const math::Mat4d transform = placement(2, 2, 2, 10, 0, 0);
    const Instance& instance = world.place(surface, transform);
    struct Row {
        const char* name;
        float3 origin, direction;
        uint32 region;
        float3 normal;  // world, outward
    };
    // The uniform scale keeps directions, so these local normals of a corner and an edge are also
    // the expected world normals.
    const float3 diagonal = float3::normalized({1, 1, 1});
    const float3 edgeNormal = float3::normalized({0, -1, 1});
    const Row rows[] = {
        {"top face", {10.2f, 0.1f, 5}, {0, 0, -1}, 5, {0, 0, 1}},
        {"bottom face", {10.2f, 0.1f, -5}, {0, 0, 1}, 4, {0, 0, -1}},
        {"side face", {5, 0.1f, 0.1f}, {1, 0, 0}, 3, {-1, 0, 0}},
        {"corner", float3(10, 0, 0) + diagonal * 5, float3::negate(diagonal), 8, diagonal},
        {"edge", float3(10.3f, 0, 0) + edgeNormal * 5, float3::negate(edgeNormal), 14, edgeNormal},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RTCRayHit q = world.trace(row.origin, row.direction);
        ASSERT_FALSE(missed(q));
        // The surface counts as one primitive, yet the id carries the region number. The normal
        // and position queries below get their region from this field.
        EXPECT_EQ(q.hit.primID, row.region);
        float3 shading, geometric;
        // The hit record is filled from the same kernel fields that facingAt and interactionAt
        // read straight from the query, so both routes are checked on one hit.
        RayHit hit;
        hit.t = q.ray.tfar;
        hit.geometricNormal = {q.hit.Ng_x, q.hit.Ng_y, q.hit.Ng_z};
        hit.u = q.hit.u;
        hit.v = q.hit.v;
        hit.primitiveId = q.hit.primID;
        surface.normalsAt(shading, geometric, hit, instance.inverse);
        EXPECT_NEAR(float3::dot(geometric, row.normal), 1, 1e-5f);
        float3 facing;
        float2 uvs[16];
        // Every ray comes from outside, so the surface must report its front and leave the normal
        // pointing outward.
        EXPECT_TRUE(surface.facingAt(facing, uvs, q, instance, true));
        EXPECT_NEAR(float3::dot(facing, row.normal), 1, 1e-5f);
        float3 local;
        SurfaceHit interaction;
        Frame frame;
        EXPECT_TRUE(surface.interactionAt(local, interaction, frame, uvs, q, instance));
        // The offset point must lie on the outer side of the surface, the side the ray came from.
        EXPECT_GT(float3::dot(interaction.above - interaction.point, row.normal), 0);
        EXPECT_NEAR(float3::dot(frame.normal, frame.tangent), 0, 1e-5f);
        // The exact position lies on the surface: the ray's point within float precision.
        double3 position;
        const Ray ray{wide(row.origin), wide(row.direction)};
        surface.positionAt(position, hit, ray, instance);
        const double3 along = ray.origin + ray.direction * hit.t;
        EXPECT_NEAR(position.x, along.x, 1e-5);
        EXPECT_NEAR(position.y, along.y, 1e-5);
        EXPECT_NEAR(position.z, along.z, 1e-5);
    }
}

// One hit on each of the 26 regions of a box with three different flat fractions; the texture
// coordinates are recomputed from the region tables by the oracle.
TEST(BevelBox, TextureCoordinatesOfEveryRegion) {
    BevelBox box;
    // The flat fractions come to 0.7 / 1 = 0.7, 1.1 / 1.4 = 0.786 and 1.5 / 1.8 = 0.833. Were two
    // of them equal, a mix-up between their axes would go unnoticed.
    ASSERT_TRUE(box.set(1, 1.4f, 1.8f, 0.15f, false, 0));
    const auto vec = [](const float* p) { return float3(p[0], p[1], p[2]); };
    TempFolder folder;
    BinaryWriter out(folder / "uv.bin");
    for (int region = 0; region < BevelBox::kRegionCount; ++region) {
        SCOPED_TRACE(region);
        float3 point, n;
        if (region < BevelBox::kFirstCorner) {
            n = BevelBox::faceNormal(region);
            // The offsets stay within the flat half extents of 0.35, 0.55 and 0.75, so each point
            // is on its face and not on the rounding.
            const float3 half(0.5f, 0.7f, 0.9f), offset(0.1f, -0.15f, 0.2f);
            // On the face plane, off its centre along the two axes across it.
            point = {n.x == 0 ? offset.x : half.x * n.x, n.y == 0 ? offset.y : half.y * n.y,
                     n.z == 0 ? offset.z : half.z * n.z};
        } else if (region < BevelBox::kFirstEdge) {
            const float* c = box.corners[region - BevelBox::kFirstCorner];
            const float3 sign(c[0] > 0 ? 1 : -1, c[1] > 0 ? 1 : -1, c[2] > 0 ? 1 : -1);
            // Unequal weights keep the normal off the diagonal, where swapped axes would give the
            // same coordinates.
            n = float3::normalized({sign.x, 1.3f * sign.y, 0.8f * sign.z});
            point = vec(c) + n * box.r;
        } else {
            const int edge = region - BevelBox::kFirstEdge;
            const float3 b = vec(box.bisectors[edge]);
            // Yields the unit vector along the edge. A bisector (0, -0.707, 0.707) has squares (0,
            // 0.5, 0.5), which leaves (1, 0, 0).
            const float3 along = float3(1, 1, 1) - float3(b.x * b.x, b.y * b.y, b.z * b.z) * 2;
            // Turned a little about the edge, towards one of its two faces.
            n = float3::normalized(b + float3::cross(along, b) * 0.3f);
            point = vec(box.edges[edge]) + n * box.r + along * (0.17f * box.edges[edge][4]);
        }
        float3 normal;
        float2 uv;
        // A wrong region stops the test at once, since the row written below would then describe a
        // different formula.
        ASSERT_EQ(regionOf(box, point + n * 2, float3::negate(n), &normal, &uv), region);
        const float2 texture = box.textureUv(region, uv);
        const double row[12] = {box.flat[0],    box.flat[1], box.flat[2], box.r,
                                double(region), uv.x,        uv.y,        normal.x,
                                normal.y,       normal.z,    texture.x,   texture.y};
        out.put(row, 12);
    }
    // The file has to be closed before the oracle opens it, or rows could still be waiting in a
    // buffer.
    ASSERT_TRUE(out.close());
    EXPECT_EQ(runOracle(VESSA_SHAPES_TESTDATA, "box_oracle.py", "boxuv " + (folder / "uv.bin")), 0);
}

// The same rays as one 16-wide query and as single rays: the region reaches the primitive id in
// both forms.
TEST(BevelBox, StreamFormMatchesSingleRays) {
    ShapeWorld world;
    BevelBoxSurface surface;
    surface.setBox(1, 1.5f, 2, 0.3f, false, 0);
    world.place(surface, placement(1, 1, 1, 0, 0, 0));
    // A fixed seed gives the same random sequence on every run, so a failure can be repeated.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> across(-1, 1);
    for (int round = 0; round < 20; ++round) {
        // The kernel requires the mask of a 16-wide query to be aligned to 64 bytes.
        alignas(64) int valid[16];
        RTCRayHit singles[16];
        for (int i = 0; i < 16; ++i) {
            // At the height of the top, z = 1, a ray has moved 1.2 along y. Those starting above y
            // = -0.45 are then beyond the half size 0.75 and miss, so misses are compared along
            // with hits.
            singles[i] = ShapeWorld::query({across(random), across(random), 5},
                                           float3::normalized({across(random), 0.3f, -1}));
            // Lanes 6 and 13 are switched off; -1 marks an active lane.
            valid[i] = i % 7 == 6 ? 0 : -1;
        }
        // The stream must be made before the loop below, which traces the single rays in place and
        // overwrites them.
        RTCRayHit16 stream = testing::streamOf(singles, valid);
        intersect16(valid, world.scene(), stream);
        for (int i = 0; i < 16; ++i) {
            if (!valid[i]) {
                // The query may not write to a lane that was switched off.
                EXPECT_TRUE(testing::parkedUntouched(stream, i)) << i;
                continue;
            }
            intersect1(world.scene(), singles[i]);
            // Compared exactly and not within a tolerance, since both forms should run the same
            // arithmetic.
            EXPECT_EQ(stream.ray.tfar[i], singles[i].ray.tfar) << i;
            EXPECT_EQ(stream.hit.primID[i], singles[i].hit.primID) << i;
            EXPECT_EQ(stream.hit.u[i], singles[i].hit.u) << i;
        }
    }
}

// A grid of rays from six directions against boxes of several sizes, roundings and top modes,
// checked against a sphere trace of the rounded-box signed distance.
TEST(BevelBox, GridAgreesWithSignedDistance) {
    struct Shape {
        float sx, sy, sz, radius;
        bool relative;
        uint32 mode;
    };
    // The shapes cover a cube, three unequal sizes, a radius at its cap of half the smallest size
    // (0.25 for 0.5), sharp edges and both open tops.
    const Shape shapes[] = {
        {1, 1, 1, 0.1f, false, 0},          {1, 2, 3, 0.6f, true, 0},
        {2, 1, 0.5f, 0.25f, false, 0},      {1, 1, 1, 0, false, 0},
        {0.8f, 1.6f, 1.2f, 0.2f, false, 1}, {0.8f, 1.6f, 1.2f, 0.2f, false, 2},
    };
    constexpr int kGrid = 128;
    TempFolder folder;
    BinaryWriter out(folder / "box.bin");
    for (const Shape& shape : shapes) {
        ShapeWorld world("threads=1");
        BevelBoxSurface surface;
        surface.setBox(shape.sx, shape.sy, shape.sz, shape.radius, shape.relative, shape.mode);
        const Instance& instance = world.place(surface, placement(1, 1, 1, 0, 0, 0));
        // A little more than half the largest size, so the grid also sends rays past the
        // silhouette.
        const float reach = 0.6f * std::max({shape.sx, shape.sy, shape.sz});
        for (int axis = 0; axis < 6; ++axis) {
            // The small components keep rays from running parallel to a face. The next line sets
            // the main one: axis 4 gives (0.13, -1, 0.11) before normalizing.
            float3 d(0.13f, 0.07f, 0.11f);
            (&d.x)[axis % 3] = axis < 3 ? 1 : -1;
            d = float3::normalized(d);
            const float3 side = float3::normalized(float3::cross(d, {0.3f, 0.5f, 0.7f}));
            const float3 up = float3::cross(d, side);
            for (int i = 0; i < kGrid; ++i)
                for (int j = 0; j < kGrid; ++j) {
                    // The uneven offsets keep samples off the symmetry lines of the box. Here i =
                    // 64 gives 0.0058 times the reach, not 0.
                    const float a = reach * (2 * (i + 0.37f) / kGrid - 1);
                    const float b = reach * (2 * (j + 0.61f) / kGrid - 1);
                    // Starting 8 units back puts every origin outside even the largest box, whose
                    // half diagonal is about 1.9.
                    const float3 origin = d * -8 + side * a + up * b;
                    const RTCRayHit q = world.trace(origin, d);
                    // A negative distance stands for a miss in the row, so the oracle can check
                    // misses too.
                    double t = -1;
                    float3 normal;
                    if (!missed(q)) {
                        t = q.ray.tfar;
                        float3 shading;
                        RayHit hit;
                        hit.geometricNormal = {q.hit.Ng_x, q.hit.Ng_y, q.hit.Ng_z};
                        hit.primitiveId = q.hit.primID;
                        surface.normalsAt(shading, normal, hit, instance.inverse);
                    }
                    // Sizes and radius come from the surface and not from the shape, so the oracle
                    // gets the values after capping and relative scaling.
                    const double row[15] = {surface.size[0] / 2.0,
                                            surface.size[1] / 2.0,
                                            surface.size[2] / 2.0,
                                            surface.r,
                                            double(shape.mode),
                                            origin.x,
                                            origin.y,
                                            origin.z,
                                            d.x,
                                            d.y,
                                            d.z,
                                            t,
                                            normal.x,
                                            normal.y,
                                            normal.z};
                    out.put(row, 15);
                }
        }
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(runOracle(VESSA_SHAPES_TESTDATA, "box_oracle.py", "bevelbox " + (folder / "box.bin")),
              0);
}

}  // namespace
}  // namespace qm::vessa
