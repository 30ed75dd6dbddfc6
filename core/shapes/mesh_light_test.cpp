// The mesh as a light: world areas and densities, and next-event samples whose density the
// density query reproduces.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

#include "core/sampling/spherical_triangle.h"
#include "core/shapes/mesh.h"
#include "core/testing/mesh_test_support.h"

namespace qm::vessa {
namespace {

using testing::fill;
using testing::place;

// sampleLight reads these bits from the sample's flags and may add kAreaDensity to the same word,
// so the tests set flags anew before each call.
constexpr uint32 kBothSides = LightSample::kFrontAllowed | LightSample::kBackAllowed;

// A mesh placed with a light record.
struct Light {
    explicit Light(Mesh& m, const math::Mat4d& transform = math::Mat4d(1, 0, 0, 0, 0, 1, 0, 0, 0, 0,
                                                                       1, 0, 0, 0, 0, 1))
        : instance(place(m, transform)) {
        instance->lightRecord = &record;
        // Both calls are given just the instance and fill the record through it, so lightRecord
        // has to point at the record first.
        m.updateLightGeometry(*instance);
        m.computeAreas(*instance);
    }
    // Declared before the instance, so it is destroyed after it and the instance's pointer never
    // dangles. That pointer holds this member's address, so a Light has to stay where it was
    // built.
    LightRecord record;
    std::unique_ptr<Instance> instance;
};

// A shading point at x whose normal faces the light below it.
SurfaceHit shadingPoint(const float3& x) {
    SurfaceHit hit;
    // All three positions coincide, with no offset to either side of the surface, so distances in
    // the tests are exactly those from x.
    hit.point = hit.above = hit.below = x;
    hit.geometricNormal = hit.shadingNormal = float3(0, 0, -1);
    return hit;
}

// `count` separate triangles of area 0.5 in z = 0 along x, facing +z.
void triangleRow(Mesh& mesh, uint32 count) {
    ASSERT_TRUE(mesh.points.create(3 * count));
    ASSERT_TRUE(mesh.triangles.create(count));
    for (uint32 i = 0; i < count; ++i) {
        // Triangle 2, for example, takes points 6 to 8 at (2, 0, 0), (3, 0, 0) and (2, 1, 0). No
        // corner is shared, so neighbours only touch.
        mesh.points[3 * i] = float3(float(i), 0, 0);
        mesh.points[3 * i + 1] = float3(float(i) + 1, 0, 0);
        mesh.points[3 * i + 2] = float3(float(i), 1, 0);
        mesh.triangles[i] = math::Vec3u(3 * i, 3 * i + 1, 3 * i + 2);
    }
}

// The sample's density as the density query sees it from the same reference point.
void expectDensityAgrees(const Mesh& mesh, const Light& light, const LightSample& sample,
                         const SurfaceHit& hit, uint32 mode) {
    LightSample query;
    query.light = light.instance.get();
    // Going into a query, target and lightNormal carry the shading point and its normal; coming
    // out of sampleLight, target is the point on the light.
    query.target = hit.above;
    query.lightNormal = hit.sideNormal();
    // Besides the light, only the primitive is taken over from the sample. The mode has to be the
    // flags from before sampling, since the sample's own may have gained kAreaDensity.
    query.primitive = sample.primitive;
    query.flags = mode;
    ASSERT_TRUE(mesh.lightPdf(query));
    EXPECT_FLOAT_EQ(query.pdf, sample.pdf);
    // A density per area and one per solid angle can't be compared, so equal numbers count only if
    // both sides name the same measure.
    EXPECT_EQ(query.flags & LightSample::kAreaDensity, sample.flags & LightSample::kAreaDensity);
}

TEST(MeshLight, ScaledQuadsHaveScaledAreasAndDensities) {
    Mesh mesh;
    fill(mesh.points, {float3(0, 0, 0), float3(1, 0, 0), float3(0, 2, 0), float3(3, 3, 1)});
    fill(mesh.quads, {math::Vec4u(0, 1, 2, 2), math::Vec4u(1, 3, 2, 2)});
    Vector<float> local;
    mesh.computePolygonAreas(local);
    // Scaling by 2 multiplies each area by 2 * 2 = 4, while the shift of 5 along x leaves areas
    // alone. The first triangle goes from area 1 to 4.
    Light light(mesh, math::Mat4d(2, 0, 0, 5, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1));
    ASSERT_EQ(light.record.areas.size(), 2u);
    for (uint32 i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(light.record.areas[i], 4 * local[i]);
        // Each of the two polygons is picked half the time whatever its size, then sampled evenly.
        // The first has density 1 / (2 * 4) = 1/8, not one over the total area.
        EXPECT_DOUBLE_EQ(mesh.pdfArea(i, *light.instance), 1 / (2.0 * light.record.areas[i]));
    }
    EXPECT_FLOAT_EQ(light.record.totalArea, 4 * (local[0] + local[1]));
    EXPECT_FLOAT_EQ(light.record.inverseArea, 1 / light.record.totalArea);

    SurfaceSample sample;
    ASSERT_TRUE(mesh.samplePoint(sample, *light.instance, 0.75f, float2(0.3f, 0.4f)));
    EXPECT_EQ(sample.primitive, 1u);
    EXPECT_DOUBLE_EQ(sample.pdf, mesh.pdfArea(1, *light.instance));
    // Samples at or past the end of [0, 1) still pick a primitive of the mesh.
    for (const auto& [u1, primitive] :
         {std::pair{1.0f, 1u}, std::pair{7.0f, 1u}, std::pair{-1.0f, 0u}, std::pair{NAN, 0u}}) {
        // With two polygons, 1 and 7 are held to the last index and -1 and NaN to the first; an
        // unclamped index would read past the areas.
        ASSERT_TRUE(mesh.samplePoint(sample, *light.instance, u1, float2(0.3f, 0.4f))) << u1;
        EXPECT_EQ(sample.primitive, primitive) << u1;
    }
}

TEST(MeshLight, ZeroAreaGivesNoSampleAndNoDensity) {
    Mesh mesh;
    // The three points lie on one line, so the cross product and the area are zero. Density and
    // inverse area must then be 0 instead of the infinity a plain division would give.
    fill(mesh.points, {float3(0, 0, 0), float3(1, 0, 0), float3(2, 0, 0)});
    fill(mesh.quads, {math::Vec4u(0, 1, 2, 2)});
    Light light(mesh);
    SurfaceSample sample;
    EXPECT_FALSE(mesh.samplePoint(sample, *light.instance, 0.5f, float2(0.5f, 0.5f)));
    EXPECT_EQ(mesh.pdfArea(0, *light.instance), 0.0);
    EXPECT_EQ(light.record.inverseArea, 0.0f);
}

TEST(MeshLight, SolidAngleOnlyForSmallTriangleMeshes) {
    for (const uint32 count : {32u, 33u}) {
        Mesh mesh;
        triangleRow(mesh, count);
        Light light(mesh);
        const SurfaceHit hit = shadingPoint(float3(0.3f, 0.3f, 0.5f));
        int solidAngle = 0, samples = 0;
        // u1 steps evenly through [0, 1), so the picks spread over the whole row instead of
        // staying near the point.
        for (int i = 0; i < 200; ++i) {
            LightSample sample;
            sample.light = light.instance.get();
            sample.flags = kBothSides;
            if (!mesh.sampleLight(sample, hit, float(i) / 200, float2(0.3f, 0.6f))) continue;
            ++samples;
            // Even with 32 triangles some samples keep area density: the near limit is 32 * 0.5 =
            // 16 in squared distance, so centroids 4 or more away are sampled by area.
            solidAngle += !(sample.flags & LightSample::kAreaDensity);
            expectDensityAgrees(mesh, light, sample, hit, kBothSides);
        }
        // Without this floor the count of 33 would pass even if every sample failed, as it expects
        // zero solid-angle samples.
        EXPECT_GT(samples, 100) << count;
        if (count == 32)
            EXPECT_GT(solidAngle, 0);
        else
            EXPECT_EQ(solidAngle, 0);
    }
}

// The triangle (0, 0, 0), (3, 0, 0), (0, 3, 0): area 4.5, centroid (1, 1, 0) exactly.
struct BigTriangle : ::testing::Test {
    BigTriangle() {
        fill(mesh.points, {float3(0, 0, 0), float3(3, 0, 0), float3(0, 3, 0)});
        fill(mesh.triangles, {math::Vec3u(0, 1, 2)});
    }
    bool sampleFrom(LightSample& sample, const Light& light, const float3& x, uint32 mode) {
        sample.light = light.instance.get();
        sample.flags = mode;
        // With a single triangle u1 has nothing to choose between, so the outcome depends on x and
        // the mode alone.
        return mesh.sampleLight(sample, shadingPoint(x), 0.5f, float2(0.3f, 0.3f));
    }
    Mesh mesh;
};

TEST_F(BigTriangle, AtTheNearDistanceAreaSamplingTakesOver) {
    Light light(mesh);
    // The heights below equal the distances only if the centroid is exact; a rounding error here
    // could tip the case at 12 to the other side.
    ASSERT_EQ(light.record.triangles[0].centroid, float3(1, 1, 0));
    struct Case {
        float height;  // squared distance to the centroid = height^2 against 32 * 4.5 = 144
        bool areaDensity;
    };
    // 12 squared is 144, the limit itself, which already counts as far; 11.99 squared is about
    // 143.76 and still gets solid-angle sampling.
    for (const Case& c : {Case{12, true}, Case{11.99f, false}, Case{20, true}, Case{1, false}}) {
        LightSample sample;
        ASSERT_TRUE(sampleFrom(sample, light, float3(1, 1, c.height), kBothSides)) << c.height;
        EXPECT_EQ(bool(sample.flags & LightSample::kAreaDensity), c.areaDensity) << c.height;
    }
}

TEST_F(BigTriangle, BehindTheLightThereIsNoSample) {
    Light light(mesh);
    LightSample sample;
    // The triangle faces +z, away from this point, and the point's own normal (0, 0, -1) faces
    // away from the triangle. Allowing both sides doesn't admit it.
    EXPECT_FALSE(sampleFrom(sample, light, float3(1, 1, -2), kBothSides));
    // Nor behind a row of 32, whichever triangle the sample would pick.
    Mesh row;
    triangleRow(row, 32);
    Light rowLight(row);
    // The row has triangles on both sides of the distance limit of 4, so refusal is wanted near
    // and far alike.
    for (const float u1 : {0.0f, 0.5f, 0.99f}) {
        LightSample behind;
        behind.light = rowLight.instance.get();
        behind.flags = kBothSides;
        EXPECT_FALSE(
            row.sampleLight(behind, shadingPoint(float3(3, 0.3f, -0.5f)), u1, float2(0.5f, 0.5f)));
    }
}

TEST_F(BigTriangle, SolidAngleSamplesAverageToTheSolidAngle) {
    Light light(mesh);
    const float3 x(0.5f, 0.7f, 1);
    const SurfaceHit hit = shadingPoint(x);
    const SphericalTriangle spherical = SphericalTriangle::of(
        float3::normalized(float3(0, 0, 0) - x), float3::normalized(float3(3, 0, 0) - x),
        float3::normalized(float3(0, 3, 0) - x));
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(0, 1);
    constexpr int kSamples = 1000000;
    // The mean of 1 / pdf over samples drawn with that pdf is the size of the region they cover.
    // The squared distance to the centroid is 0.25 + 0.09 + 1 = 1.34, far below 144, so each pdf
    // is per solid angle and the mean is the triangle's solid angle.
    double sum = 0;
    int taken = 0;
    for (int i = 0; i < kSamples; ++i) {
        LightSample sample;
        sample.light = light.instance.get();
        sample.flags = kBothSides;
        // Initialisers in one declaration run left to right. Drawn as call arguments, the three
        // numbers could come in another order on another compiler, and the fixed seed would no
        // longer repeat the run.
        const float u1 = uniform(random), s = uniform(random), t = uniform(random);
        if (!mesh.sampleLight(sample, hit, u1, float2(s, t))) continue;
        ++taken;
        sum += 1.0 / sample.pdf;
        ASSERT_NEAR(sample.target.z, 0, 1e-4) << "the direction meets the triangle";
        expectDensityAgrees(mesh, light, sample, hit, kBothSides);
    }
    EXPECT_GT(taken, kSamples * 99 / 100);
    // Divided by all draws, not by those taken: a refused draw adds zero to the sum but still
    // counts.
    EXPECT_NEAR(sum / kSamples, spherical.solidAngle, 0.01 * spherical.solidAngle);
}

TEST(MeshLight, DensityQueryMatchesEverySampleOfAMixedFan) {
    // Four triangles around the origin, two facing the point above and two facing away.
    Mesh mesh;
    fill(mesh.points,
         {float3(0, 0, 0), float3(1, 0, 0), float3(0, 1, 0), float3(-1, 0, 0), float3(0, -1, 0)});
    // By winding, triangles 0 and 2 face +z and 1 and 3 face -z. For example, (1, 0) x (0, 1) = 1
    // but (-1, 0) x (0, 1) = -1.
    fill(mesh.triangles,
         {math::Vec3u(0, 1, 2), math::Vec3u(0, 3, 2), math::Vec3u(0, 3, 4), math::Vec3u(0, 1, 4)});
    Light light(mesh);
    const SurfaceHit hit = shadingPoint(float3(0.1f, 0.2f, 0.8f));
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(0, 1);
    int taken[4] = {};
    for (int i = 0; i < 100000; ++i) {
        LightSample sample;
        sample.light = light.instance.get();
        sample.flags = kBothSides;
        const float u1 = uniform(random), s = uniform(random), t = uniform(random);
        if (!mesh.sampleLight(sample, hit, u1, float2(s, t))) continue;
        // The primitive is an index into the mesh's triangles, not into the candidates, so the
        // second candidate is counted under 2.
        ++taken[sample.primitive];
        expectDensityAgrees(mesh, light, sample, hit, kBothSides);
    }
    // Only the two triangles facing the point are candidates, each picked half the time.
    EXPECT_EQ(taken[1] + taken[3], 0);
    // The share is of all draws, so this also fails if more than a few are refused.
    EXPECT_NEAR(taken[0] / 100000.0, 0.5, 0.01);
    EXPECT_NEAR(taken[2] / 100000.0, 0.5, 0.01);
}

TEST(MeshLight, LargeMeshesAndQuadsSampleByArea) {
    Mesh large;
    triangleRow(large, 40);
    Mesh quads;
    fill(quads.points, {float3(0, 0, 0), float3(2, 0, 0), float3(2, 1, 0), float3(0, 1, 0)});
    fill(quads.quads, {math::Vec4u(0, 1, 2, 3)});
    for (Mesh* mesh : {&large, &quads}) {
        Light light(*mesh);
        const SurfaceHit hit = shadingPoint(float3(0.5f, 0.5f, 0.5f));
        LightSample sample;
        sample.light = light.instance.get();
        sample.flags = kBothSides;
        ASSERT_TRUE(mesh->sampleLight(sample, hit, 0.01f, float2(0.8f, 0.7f)));
        EXPECT_TRUE(sample.flags & LightSample::kAreaDensity);
        // The expected density is 1 / (40 * 0.5) = 0.05 for the row and 1 / (1 * 2) = 0.5 for the
        // single quad.
        EXPECT_FLOAT_EQ(sample.pdf, float(mesh->pdfArea(sample.primitive, *light.instance)));
        expectDensityAgrees(*mesh, light, sample, hit, kBothSides);
    }
}

}  // namespace
}  // namespace qm::vessa
