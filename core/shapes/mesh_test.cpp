// The mesh's hit queries on small meshes traced through the kernel.
#include "core/shapes/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/shapes/mesh_parts.h"
#include "core/testing/mesh_test_support.h"
#include "core/testing/surface_test_support.h"
#include "sdk/testing/hierarchy_test_support.h"

namespace qm::vessa {
namespace {

using testing::fill;
using testing::place;
using testing::rayQuery;
using testing::trace;

// Non-fatal checks, so a failing component still lets the others report. A tolerance of 0 demands
// equal values, as the tests comparing two evaluations do.
void expectNear(const float3& actual, const float3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A skewed quad in z = 0 whose channel-0 UV at each vertex is the vertex's own (x, y), read back
// without the V flip.
struct QuadFixture : ::testing::Test {
    QuadFixture() {
        // The corner opposite the first is (2.5, 1.5), not the (2, 1) of a parallelogram, so a
        // bilinear blend and the kernel's two flat halves disagree: at (0.75, 0.5) the blend gives
        // (1.6875, 0.6875), the halves (1.625, 0.625).
        fill(mesh.points,
             {float3(0, 0, 0), float3(2, 0, 0), float3(2.5f, 1.5f, 0), float3(0, 1, 0)});
        fill(mesh.quads, {math::Vec4u(0, 1, 2, 3)});
        fill(mesh.uvs, {float2(0, 0), float2(2, 0), float2(2.5f, 1.5f), float2(0, 1)});
        // V comes back as 1 - v unless this is set, as the flip cases below show with 0.25 read as
        // 0.75; without it the UVs would not equal the hit positions.
        mesh.settings.flipV = true;
    }
    Mesh mesh;
};

TEST_F(QuadFixture, SecondHalfWeightsMatchTheKernelsSplit) {
    // u + v = 1.25 passes 1, so the hit lies in the half (2, 3, 1). The weights are u + v - 1 =
    // 0.25 for corner 2, 1 - u = 0.25 for corner 3 and 1 - v = 0.5 for corner 1.
    const MeshCorners corners = mesh.cornersAt(0, 0.75f, 0.5f);
    EXPECT_EQ(corners.index[0], 2u);
    EXPECT_EQ(corners.index[1], 3u);
    EXPECT_EQ(corners.index[2], 1u);
    EXPECT_FLOAT_EQ(corners.weight[0], 0.25f);
    EXPECT_FLOAT_EQ(corners.weight[1], 0.25f);
    EXPECT_FLOAT_EQ(corners.weight[2], 0.5f);

    // Wherever the kernel hits, the interpolated position and UVs are the point hit.
    const auto instance = place(mesh);
    // Counts hits past the diagonal from (2, 0) to (0, 1), where x / 2 + y exceeds 1: (0.3, 0.2)
    // gives 0.35 and stays in the first half, (1, 1) gives 1.5 and falls in the second.
    int secondHalf = 0;
    for (const float2 target : {float2(0.3f, 0.2f), float2(1.9f, 0.3f), float2(2.2f, 1.3f),
                                float2(1.0f, 1.0f), float2(0.2f, 0.9f), float2(1.5f, 0.9f)}) {
        RTCRayHit q = rayQuery(float3(target.x, target.y, 5), float3(0, 0, -1));
        ASSERT_TRUE(trace(mesh, q));
        secondHalf += q.hit.u + q.hit.v > 1;
        float3 local;
        SurfaceHit hit;
        Frame frame;
        UvChannels uvs;
        mesh.interactionAt(local, hit, frame, uvs, q, *instance);
        expectNear(local, float3(target.x, target.y, 0), 1e-5f);
        expectNear(hit.point, float3(target.x, target.y, 0), 1e-5f);
        EXPECT_NEAR(uvs[0].x, target.x, 1e-5f);
        EXPECT_NEAR(uvs[0].y, target.y, 1e-5f);
    }
    EXPECT_GT(secondHalf, 0);
}

TEST_F(QuadFixture, UvFlipsAndMissingChannels) {
    // The same UV at all four vertices takes interpolation out of the result: whatever the
    // weights, the blend is (0.25, 0.25), and what differs comes from the flips.
    fill(mesh.uvs,
         {float2(0.25f, 0.25f), float2(0.25f, 0.25f), float2(0.25f, 0.25f), float2(0.25f, 0.25f)});
    struct Case {
        bool flipU, flipV;
        float2 expected;
    };
    for (const Case& c : {Case{false, false, {0.25f, 0.75f}}, Case{true, false, {0.75f, 0.75f}},
                          Case{false, true, {0.25f, 0.25f}}}) {
        mesh.settings.flipU = c.flipU;
        mesh.settings.flipV = c.flipV;
        UvChannels uvs;
        // No flip of 0.25 gives 9, so a channel left unwritten shows up. Four UVs for four points
        // make one channel, and the other fifteen have to be cleared to zero.
        for (float2& uv : uvs) uv = float2(9, 9);
        mesh.sampleUvs(uvs, float3(), float2(0.3f, 0.3f), 0);
        EXPECT_FLOAT_EQ(uvs[0].x, c.expected.x);
        EXPECT_FLOAT_EQ(uvs[0].y, c.expected.y);
        for (int channel = 1; channel < 16; ++channel) {
            EXPECT_EQ(uvs[channel].x, 0.0f) << channel;
            EXPECT_EQ(uvs[channel].y, 0.0f) << channel;
        }
    }
}

TEST_F(QuadFixture, MoreThanSixteenChannelsFillSixteen) {
    ASSERT_TRUE(mesh.uvs.create(4 * 20));
    for (uint32 point = 0; point < 4; ++point)
        for (uint32 channel = 0; channel < 20; ++channel)
            mesh.uvs[point * 20 + channel] = float2(float(channel), 0);
    mesh.settings.flipV = true;
    UvChannels uvs[2];  // the second array catches a write past the first
    for (float2& uv : uvs[1]) uv = float2(-1, -1);
    // A channel holds its own number at all four points, so the blended x is the channel's number
    // for whatever weights (0.2, 0.2) gives.
    mesh.sampleUvs(uvs[0], float3(), float2(0.2f, 0.2f), 0);
    for (int channel = 0; channel < 16; ++channel)
        EXPECT_FLOAT_EQ(uvs[0][channel].x, float(channel));
    for (const float2& uv : uvs[1]) EXPECT_EQ(uv.x, -1.0f);
}

// The triangle (a, b, c) and the same triangle written as the polygon (a, b, c, c).
struct TriangleFixture : ::testing::Test {
    TriangleFixture() {
        for (Mesh* m : {&asTriangle, &asQuad}) {
            fill(m->points, {float3(0, 0, 0), float3(2, 0, 0), float3(0.5f, 1.5f, 0.5f)});
            fill(m->normals, {float3(0, 0, 1), float3(0.6f, 0, 0.8f), float3(0, 0.6f, 0.8f)});
            fill(m->uvs, {float2(0, 0), float2(1, 0), float2(0.2f, 1)});
        }
        fill(asTriangle.triangles, {math::Vec3u(0, 1, 2)});
        // Repeating the last index writes a triangle as a polygon. The kernel's first half (0, 1,
        // 3) is then (a, b, c) itself, with the same u and v, and the second half (2, 3, 1)
        // becomes (c, c, b), which has no area to hit.
        fill(asQuad.quads, {math::Vec4u(0, 1, 2, 2)});
    }
    Mesh asTriangle, asQuad;
};

TEST_F(TriangleFixture, PolygonWithRepeatedCornerIsTheTriangle) {
    const auto a = place(asTriangle, math::Mat4d(2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1));
    const auto b = place(asQuad, math::Mat4d(2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1));
    for (const float2 target : {float2(0.3f, 0.2f), float2(1.2f, 0.2f), float2(0.6f, 1.0f)}) {
        RTCRayHit qa = rayQuery(float3(target.x, target.y, 5), float3(0.05f, 0, -1));
        RTCRayHit qb = qa;
        ASSERT_TRUE(trace(asTriangle, qa));
        ASSERT_TRUE(trace(asQuad, qb));
        EXPECT_FLOAT_EQ(qa.ray.tfar, qb.ray.tfar);
        EXPECT_FLOAT_EQ(qa.hit.u, qb.hit.u);
        EXPECT_FLOAT_EQ(qa.hit.v, qb.hit.v);
        float3 la, lb;
        SurfaceHit ha, hb;
        Frame fa, fb;
        UvChannels ua, ub;
        EXPECT_EQ(asTriangle.interactionAt(la, ha, fa, ua, qa, *a),
                  asQuad.interactionAt(lb, hb, fb, ub, qb, *b));
        expectNear(la, lb, 0);
        expectNear(ha.point, hb.point, 0);
        expectNear(ha.shadingNormal, hb.shadingNormal, 0);
        expectNear(ha.geometricNormal, hb.geometricNormal, 0);
        EXPECT_EQ(ua[0].x, ub[0].x);
        EXPECT_EQ(ua[0].y, ub[0].y);
    }
    // Sampling: the square-root warp on both.
    float2 coordinates;
    float3 position, normal;
    // The root of 0.64 is 0.8, so b1 = 0.75 * 0.8 = 0.6 and b2 = 0.25 * 0.8 = 0.2, which puts the
    // point at (1.3, 0.3, 0.1). A polygon taken for a true quad would hand back (0.64, 0.25) as
    // its coordinates.
    asQuad.samplePolygon(coordinates, position, normal, float2(0.64f, 0.25f), 0);
    const float b1 = 0.75f * 0.8f, b2 = 0.25f * 0.8f;
    expectNear(position, float3(2 * b1 + 0.5f * b2, 1.5f * b2, 0.5f * b2), 1e-6f);
    EXPECT_FLOAT_EQ(coordinates.x, b1);
    EXPECT_FLOAT_EQ(coordinates.y, b2);
    // Area: half of |(2, 0, 0) x (0.5, 1.5, 0.5)| = half of |(0, -1, 3)|.
    Vector<float> areas;
    EXPECT_NEAR(asQuad.computePolygonAreas(areas), 0.5f * std::sqrt(10.0f), 1e-6f);
}

TEST_F(TriangleFixture, BackFacingHitTurnsTheNormalToTheRay) {
    const auto instance = place(asTriangle);
    // The kernel's geometric normal of a counter-clockwise triangle seen from +z points down.
    for (const float dz : {-1.0f, 1.0f}) {
        RTCRayHit q = rayQuery(float3(0.3f, 0.3f, -5 * dz), float3(0, 0, dz));
        ASSERT_TRUE(trace(asTriangle, q));
        float3 g;
        UvChannels uvs;
        // The ray has no x or y, so this product is the whole dot product of the kernel's normal
        // and the direction. A positive one means the two point the same way, a back face until
        // flipNormals turns it.
        const float kernelSide = q.hit.Ng_z * dz;
        for (const bool flip : {false, true}) {
            asTriangle.settings.flipNormals = flip;
            const bool front = asTriangle.facingAt(g, uvs, q, *instance, false);
            EXPECT_EQ(front, (kernelSide <= 0) != flip) << dz << flip;
            // The returned normal is turned against the ray in all four combinations, while the
            // return value tells which side was hit.
            EXPECT_LT(g.z * dz, 0) << "the normal faces the ray's origin";
        }
    }
}

TEST_F(TriangleFixture, NormalsThroughTheInverseTranspose) {
    // The inverse of a stretch by 2 along x: normals lean away from x.
    const math::Mat4d inverse(0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    RayHit hit;
    hit.primitiveId = 0;
    hit.u = 1;  // at the second vertex, normal (0.6, 0, 0.8)
    hit.geometricNormal = float3(1, 0, 1);
    struct Case {
        bool flat, flip;
        float3 shading, geometric;
    };
    // A normal takes the inverse's columns, which halves x: (1, 0, 1) becomes (0.5, 0, 1) and the
    // vertex normal (0.6, 0, 0.8) becomes (0.3, 0, 0.8), both then brought to unit length.
    const float3 leaning = float3::normalized(float3(0.5f, 0, 1));
    const float3 vertex = float3::normalized(float3(0.3f, 0, 0.8f));
    for (const Case& c : {Case{false, false, vertex, leaning}, Case{true, false, leaning, leaning},
                          Case{false, true, vertex, float3::negate(leaning)}}) {
        asTriangle.settings.flat = c.flat;
        asTriangle.settings.flipNormals = c.flip;
        float3 shading, geometric;
        asTriangle.normalsAt(shading, geometric, hit, inverse);
        expectNear(shading, c.shading, 1e-6f);
        expectNear(geometric, c.geometric, 1e-6f);
    }
}

TEST_F(TriangleFixture, TerminatorOfAFlatTriangle) {
    // Vertex normals equal to the face normal: every convexity product is 0.
    const float3 face =
        float3::normalized(float3::cross(float3(2, 0, 0), float3(0.5f, 1.5f, 0.5f)));
    for (Mesh* m : {&asTriangle, &asQuad}) {
        fill(m->normals, {face, face, face});
        m->settings.smoothTerminator = true;
    }
    struct Case {
        Mesh* mesh;
        uint32 sideMode;
    };
    // A repeated corner does not make the polygon a triangle here: it reports side mode 0 and the
    // true triangle 1, yet both have to give the same plain offsets.
    for (const Case& c : {Case{&asTriangle, 1}, Case{&asQuad, 0}}) {
        const auto instance = place(*c.mesh);
        RTCRayHit q = rayQuery(float3(0.5f, 0.4f, 5), float3(0, 0, -1));
        ASSERT_TRUE(trace(*c.mesh, q));
        float3 local;
        SurfaceHit hit;
        Frame frame;
        UvChannels uvs;
        c.mesh->interactionAt(local, hit, frame, uvs, q, *instance);
        EXPECT_EQ(hit.sideMode, c.sideMode);
        // The offset grows with the hit distance and stops shrinking below 0.5. Here the ray meets
        // the plane at z = 0.4 / 3, about 4.87 from its origin, which gives an offset near
        // 1.86e-5.
        const float e = std::max(q.ray.tfar, 0.5f) * 3.814688e-6f;
        expectNear(hit.above, hit.point + hit.geometricNormal * e, 1e-6f);
        expectNear(hit.below, hit.point - hit.geometricNormal * e, 1e-6f);
    }
}

TEST_F(TriangleFixture, TerminatorLiftsTheOriginsOfACurvedTriangle) {
    // Normals spread outward like a sphere's: the smooth surface lies above the flat triangle.
    fill(asTriangle.points, {float3(0, 0, 0), float3(1, 0, 0), float3(0, 1, 0)});
    fill(asTriangle.normals,
         {float3::normalized(float3(-1, -1, 3)), float3::normalized(float3(1, -0.5f, 3)),
          float3::normalized(float3(-0.5f, 1, 3))});
    asTriangle.settings.smoothTerminator = true;
    const auto instance = place(asTriangle);
    RTCRayHit q = rayQuery(float3(0.3f, 0.3f, 5), float3(0, 0, -1));
    ASSERT_TRUE(trace(asTriangle, q));
    float3 local;
    SurfaceHit hit;
    Frame frame;
    UvChannels uvs;
    asTriangle.interactionAt(local, hit, frame, uvs, q, *instance);
    // The plain offset at a distance of 5 is about 1.9e-5, some fifty times less than the 1e-3
    // asked of the above origin, so passing needs the lift.
    ASSERT_EQ(hit.sideMode, 1u);
    // The above origin rises off the plane toward the smooth surface; the below one stays.
    EXPECT_GT(float3::dot(hit.above - hit.point, hit.geometricNormal), 1e-3f);
    EXPECT_LT(float3::dot(hit.below - hit.point, hit.geometricNormal), 0);
}

TEST(MeshShading, FlatQuadShadesBothHalvesAlike) {
    Mesh mesh;
    // The corners are not in one plane: the half (0, 1, 3) has a normal along (-0.3, -0.2, 1), the
    // half (2, 3, 1) one along (0.2, 0.3, 1). With no vertex normals given, both halves still have
    // to shade with one normal.
    fill(mesh.points, {float3(0, 0, 0), float3(1, 0, 0.3f), float3(1, 1, 0), float3(0, 1, 0.2f)});
    fill(mesh.quads, {math::Vec4u(0, 1, 2, 3)});
    const auto instance = place(mesh);
    float3 shading[2];
    for (int half = 0; half < 2; ++half) {
        RTCRayHit q =
            rayQuery(half ? float3(0.8f, 0.8f, 5) : float3(0.2f, 0.2f, 5), float3(0, 0, -1));
        ASSERT_TRUE(trace(mesh, q));
        ASSERT_EQ(q.hit.u + q.hit.v > 1, half == 1);
        float3 local;
        SurfaceHit hit;
        Frame frame;
        UvChannels uvs;
        mesh.interactionAt(local, hit, frame, uvs, q, *instance);
        shading[half] = hit.shadingNormal;
        EXPECT_GE(float3::dot(hit.shadingNormal, hit.geometricNormal), 0);
    }
    expectNear(shading[0], shading[1], 0);
}

// Tangents of a grid over (u, v) in [0, 1]^2 at the analytic dP/du, read back at random hits.
struct Parametrised {
    const char* name;
    std::function<float3(float, float)> position;
    std::function<float3(float, float)> dPdu;
    float bound;  // radians: the tangent turns at most this much across one cell
};

TEST(MeshTangents, InterpolatedTangentFollowsTheParametrisation) {
    constexpr int kCells = 32;
    const float pi = 3.14159265f;
    const Parametrised surfaces[] = {
        {"plane", [](float u, float v) { return float3(2 * u + 0.5f * v, v, 0); },
         [](float, float) { return float3(2, 0, 0); }, 1e-6f},
        {"cylinder",
         [=](float u, float v) { return float3(std::cos(2 * pi * u), std::sin(2 * pi * u), v); },
         [=](float u, float) { return float3(-std::sin(2 * pi * u), std::cos(2 * pi * u), 0); },
         2 * pi / kCells},
        {"sphere",
         [=](float u, float v) {
             // v covers theta from 0.1 pi to 0.9 pi and stays off the poles, where dP/du shrinks
             // to zero and has no direction. The tangents are normalised before use, so the factor
             // sin(theta) can be left out of dP/du.
             const float theta = pi * (0.1f + 0.8f * v);
             return float3(std::sin(theta) * std::cos(2 * pi * u),
                           std::sin(theta) * std::sin(2 * pi * u), std::cos(theta));
         },
         [=](float u, float) { return float3(-std::sin(2 * pi * u), std::cos(2 * pi * u), 0); },
         2 * pi / kCells + 0.8f * pi / kCells},
    };
    const math::Mat4d identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    for (const Parametrised& s : surfaces) {
        Mesh mesh;
        const uint32 n = kCells + 1;
        ASSERT_TRUE(mesh.points.create(n * n));
        ASSERT_TRUE(mesh.tangents.create(n * n));
        ASSERT_TRUE(mesh.quads.create(kCells * kCells));
        for (uint32 j = 0; j < n; ++j)
            for (uint32 i = 0; i < n; ++i) {
                const float u = float(i) / kCells, v = float(j) / kCells;
                mesh.points[j * n + i] = s.position(u, v);
                const float3 t = float3::normalized(s.dPdu(u, v));
                mesh.tangents[j * n + i] = float4(t.x, t.y, t.z, 1);
            }
        // The corners run (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1), which makes a hit's u
        // follow i and its v follow j. The mapping back to grid coordinates below depends on this
        // order.
        for (uint32 j = 0; j < kCells; ++j)
            for (uint32 i = 0; i < kCells; ++i)
                mesh.quads[j * kCells + i] =
                    math::Vec4u(j * n + i, j * n + i + 1, (j + 1) * n + i + 1, (j + 1) * n + i);
        uint32 state = 12345;
        const auto next = [&] {
            state = state * 1664525u + 1013904223u;
            // The low 8 bits are dropped, leaving 24, which a float holds exactly. The result
            // stays below 1, so the largest primitive id is 1023 of the 1024 cells.
            return float(state >> 8) / float(1 << 24);
        };
        for (int sample = 0; sample < 200; ++sample) {
            RayHit hit;
            hit.primitiveId = uint32(next() * kCells * kCells);
            hit.u = next();
            hit.v = next();
            // The hit's own (u, v) on the grid: the quad's parameters map onto its cell.
            const float u = (float(hit.primitiveId % kCells) + hit.u) / kCells;
            // Quads are numbered row by row: id 70 is column 70 % 32 = 6 in row 70 / 32 = 2, so a
            // hit with v = 0.5 gives 2.5 / 32 = 0.078125 here.
            const float v = (float(hit.primitiveId / kCells) + hit.v) / kCells;
            float4 tangent;
            mesh.tangentAt(tangent, hit, identity, 0);
            const float3 expected = float3::normalized(s.dPdu(u, v));
            const float cosine = float3::dot(float3(tangent.x, tangent.y, tangent.z), expected);
            // The cosine falls as the angle grows, so this keeps the angle within the bound: the
            // cylinder's 2 * pi / 32, about 0.196 radians, asks for a cosine of about 0.98. The
            // 1e-6 covers rounding.
            EXPECT_GE(cosine, std::cos(s.bound) - 1e-6f) << s.name;
            EXPECT_EQ(tangent.w, 1.0f);
        }
    }
    Mesh bare;
    fill(bare.points, {float3(0, 0, 0), float3(1, 0, 0), float3(0, 1, 0)});
    fill(bare.triangles, {math::Vec3u(0, 1, 2)});
    float4 tangent;
    // Without a tangent array the answer is the constant (0, 0, 1, 1), whatever the hit.
    bare.tangentAt(tangent, RayHit(), identity, 0);
    EXPECT_EQ(tangent, float4(0, 0, 1, 1));
}

TEST(MeshPolygons, AreasNormalsBoundsAndDegenerateSamples) {
    Mesh mesh;
    fill(mesh.points,
         {float3(0, 0, 0), float3(2, 0, 0), float3(2, 3, 0), float3(0, 3, 0), float3(5, 5, 5)});
    // A 2 by 3 rectangle, the triangle that is half of it, and a polygon shrunk to the point (5,
    // 5, 5): areas 6, 3 and 0, which sum to 9.
    fill(mesh.quads, {math::Vec4u(0, 1, 2, 3), math::Vec4u(0, 1, 2, 2), math::Vec4u(4, 4, 4, 4)});
    Vector<float> areas;
    EXPECT_FLOAT_EQ(mesh.computePolygonAreas(areas), 9.0f);
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_FLOAT_EQ(areas[0], 6.0f);
    EXPECT_FLOAT_EQ(areas[1], 3.0f);
    EXPECT_FLOAT_EQ(areas[2], 0.0f);
    Vector<float3> faceNormals;
    ASSERT_TRUE(mesh.computePerFaceNormals(faceNormals));
    EXPECT_EQ(faceNormals[0], float3(0, 0, 1));
    EXPECT_EQ(faceNormals[1], float3(0, 0, 1));
    mesh.computeBounds();
    EXPECT_EQ(mesh.bounds.min, float3(0, 0, 0));
    EXPECT_EQ(mesh.bounds.max, float3(5, 5, 5));

    float2 coordinates;
    float3 position, normal;
    // With no area, a sample can fall only on the one point, and the normal takes the fixed (0, 0,
    // 1) of a degenerate triangle.
    mesh.samplePolygon(coordinates, position, normal, float2(0.3f, 0.6f), 2);
    EXPECT_EQ(normal, float3(0, 0, 1));
    EXPECT_EQ(position, float3(5, 5, 5));
    // A quad takes the sample as its own coordinates, on the kernel's second half here.
    mesh.samplePolygon(coordinates, position, normal, float2(0.75f, 0.5f), 0);
    expectNear(position, float3(0.25f * 2 + 0.5f * 2, 0.25f * 3 + 0.25f * 3, 0), 1e-6f);
    EXPECT_EQ(coordinates, float2(0.75f, 0.5f));

    Mesh empty;
    EXPECT_EQ(empty.computePolygonAreas(areas), 0.0f);
    empty.computeBounds();
    EXPECT_GT(empty.bounds.min.x, empty.bounds.max.x);
    // With nothing to trace no kernel scene is made, so code using an empty mesh has to expect
    // null here.
    empty.buildEmbreeScene(testing::testDevice());
    EXPECT_EQ(empty.embreeScene, nullptr);
}

TEST(MeshParts, SubdivisionWidensThePartTable) {
    testing::PlainMaterial first, second;
    Vector<math::Vec4u> polygons;
    fill(polygons, {math::Vec4u(0, 1, 2, 3), math::Vec4u(0, 1, 2, 2)});
    struct Case {
        uint64 level;
        std::initializer_list<Material*> table;
        uint64 firstFaces, size;
    };
    // A quad turns into 4 faces at level 1 and 16 at level 2; a triangle into 3, then 12, since
    // its first step makes one quad for each corner. Two entries at level 2 hence widen to 16 + 12
    // = 28. An entry is repeated for its own polygon's faces, and a polygon without an entry adds
    // nothing: one entry at level 1 gives 4.
    for (const Case& c : {Case{1, {&first}, 4, 4}, Case{1, {&first, &second}, 4, 7},
                          Case{2, {&first, &second}, 16, 28}, Case{0, {&first}, 1, 1}}) {
        Vector<Material*> table;
        fill(table, c.table);
        expandPartTable(table, polygons, c.level);
        ASSERT_EQ(table.size(), c.size) << c.level;
        for (uint64 i = 0; i < table.size(); ++i)
            EXPECT_EQ(table[i], i < c.firstFaces ? &first : &second) << i;
    }
}

TEST(MeshParts, SubdividedMeshWidensItsTableByTheNodesPolygons) {
    vessa_sdk::testing::SceneGraph graph;
    vessa_sdk::impl::Node* node = graph.node("mesh", "m");
    // Loose indices: one quad and one triangle written as a polygon.
    vessa_sdk::testing::SceneGraph::fill(node->createInput("polygons", vessa_sdk::AttrType_Buffer),
                                         DataType::UInt32,
                                         std::vector<uint32>{0, 1, 2, 3, 0, 1, 2, 2});
    testing::PlainMaterial material;
    for (const uint64 level : {0u, 1u}) {
        Mesh mesh;
        // No update runs here, so the mesh's own quads stay empty and the face counts have to come
        // from the node's polygons and the applied level set by hand.
        mesh.node = vessa_sdk::Node(node);
        mesh.settings.appliedLevel = level;
        Vector<Material*> table;
        fill(table, {static_cast<Material*>(&material)});
        mesh.expandPartMaterials(table, &material);
        EXPECT_EQ(table.size(), level ? 4u : 1u);
    }
}

TEST(MeshProxy, QueriesForwardToTheProxy) {
    Mesh mesh;
    auto proxy = std::make_unique<testing::BoxSurface>();
    // The raw pointer is taken before the move hands ownership to the mesh, and stays valid as
    // long as the mesh keeps its proxy.
    testing::BoxSurface* box = proxy.get();
    mesh.proxy = std::move(proxy);
    EXPECT_EQ(mesh.primitiveCount(), 1u);
    Vector<Material*> table;
    mesh.expandPartMaterials(table, nullptr);
    EXPECT_EQ(box->expansions, 1);
}

}  // namespace
}  // namespace qm::vessa
