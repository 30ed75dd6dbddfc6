// Areas, area sampling and light queries of the analytic shapes, against closed forms and
// scipy's quadrature and chi-square test.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/sampling/concentric_disk.h"
#include "core/shapes/cylinder_surface.h"
#include "core/shapes/disk_surface.h"
#include "core/shapes/point_surface.h"
#include "core/shapes/quad_surface.h"
#include "core/shapes/sphere_surface.h"
#include "core/testing/oracle_test_support.h"
#include "core/testing/shape_test_support.h"
#include "corelib/soft_assertions.h"

namespace qm::vessa {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::runOracle;
using qm::testing::TempFolder;
using testing::PlacedShape;
using testing::placement;

// Checks the areas of placed shapes, and the points drawn on them, against closed forms and an
// outside oracle. sampleAll draws a million points from a placed shape, passes them to a check and
// returns the mean of 1 / pdf, which for a uniform density is the area stored in the shape's
// record. The checks take points back to local space, test that they lie on the surface and, for
// sphere and disk, sort them into equal-area cells whose counts expectUniform hands to a
// chi-square test. The remaining tests cover empty and degenerate shapes, the normals of a
// stretched sphere and the square-to-disk map.
constexpr int kSamples = 1000000;

// Draws kSamples area samples with a fixed seed and hands each to `check`; returns the mean of
// 1 / pdf.
template <class Check>
double sampleAll(const Intersector& surface, const Instance& instance, const Check& check) {
    std::mt19937 random(11);
    // The upper bound is the largest float below 1. A float distribution up to 1 can round to 1
    // itself, which would put samples on the far edge of the last cell.
    std::uniform_real_distribution<float> unit(0, 0.99999994f);
    double sum = 0;
    for (int k = 0; k < kSamples; ++k) {
        SurfaceSample sample;
        const float u1 = unit(random);
        const float2 u2(unit(random), unit(random));
        // ASSERT macros need a void function, so a failure is recorded by hand. Returning at once
        // keeps one fault from being reported a million times, and the mean of 0 fails the
        // caller's area check too.
        if (!surface.samplePoint(sample, instance, u1, u2)) {
            ADD_FAILURE() << "sample " << k << " failed";
            return 0;
        }
        sum += 1 / sample.pdf;
        // An ASSERT inside the check leaves just that call; sampling goes on with the next point.
        check(sample);
    }
    return sum / kSamples;
}

// Runs the chi-square oracle on equal-area bin counts.
void expectUniform(const std::vector<int64_t>& counts) {
    TempFolder folder;
    BinaryWriter out(folder / "counts.bin");
    out.put(counts.data(), counts.size());
    // The counts must be flushed before the oracle reads them. The folder is a local variable, so
    // it lasts until the oracle has finished.
    ASSERT_TRUE(out.close());
    EXPECT_EQ(
        runOracle(VESSA_SHAPES_TESTDATA, "shape_oracle.py", "chisquare " + (folder / "counts.bin")),
        0);
}

double3 localOf(const Instance& instance, const double3& p) {
    return transformPoint(instance.inverse, p);
}

// One of 100 equal-area cells: 10 steps of a fraction uniform by area (a band's height, a ring's
// squared radius) by 10 sectors about the local z axis.
size_t cellOf(double fraction, const double3& local) {
    // A fraction of exactly 1 would give step 10, so it is clamped into the last one; a tiny
    // negative one from rounding truncates to 0. A fraction of 0.37 gives step 3.
    const int step = std::min(9, int(fraction * 10));
    // atan2 covers -pi to pi, shifted and scaled to 0 to 1, and an angle of exactly pi is clamped
    // to sector 9. The direction (0, 1) has the angle pi / 2, hence 0.75 and sector 7; with step 3
    // that is cell 37.
    const int sector = std::min(9, int((std::atan2(local.y, local.x) + M_PI) / (2 * M_PI) * 10));
    return size_t(step * 10 + sector);
}

TEST(ShapeAreas, ScaledSphereIsThomsensEllipsoidWithinOnePercentOfTheExactArea) {
    SphereSurface sphere;
    sphere.setRadius(1);
    PlacedShape placed(sphere, placement(2, 1, 1, 3, 4, 5));
    const double p = 1.6075;
    // Thomsen's approximation for semi-axes 2, 1, 1: two of the three products of axes are 2^p and
    // one is 1. It gives about 21.47, where the exact area is about 21.48, so the record must
    // match the approximation closely and the exact value within the oracle's margin.
    const double thomsen = 4 * M_PI * std::pow((2 * std::pow(2.0, p) + 1) / 3, 1 / p);
    EXPECT_NEAR(placed.record.totalArea, thomsen, 1e-5 * thomsen);
    EXPECT_FLOAT_EQ(placed.record.inverseArea, 1 / placed.record.totalArea);
    EXPECT_EQ(runOracle(VESSA_SHAPES_TESTDATA, "shape_oracle.py",
                        "prolate 2 1 " + std::to_string(placed.record.totalArea)),
              0);
}

TEST(ShapeAreas, CylinderQuadAndPolygons) {
    CylinderSurface cylinder;
    cylinder.setSize(1, 2);
    // Radius 1 and height 2 have the area 2 pi r (r + h) = 6 pi with both caps, and a scale of 2
    // multiplies it by 4.
    EXPECT_NEAR(PlacedShape(cylinder, placement(2, 2, 2, 0, 0, 0)).record.totalArea,
                2 * M_PI * 1 * 3 * 4, 1e-4);
    // A mean scale of 0 (the homogeneous entry cleared) leaves no area to sample.
    const math::Mat4d flat(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
    EXPECT_EQ(PlacedShape(cylinder, flat).record.totalArea, 0);

    QuadSurface quad;
    quad.setSize(2, 3);
    // A sheared placement: |(2 ex) x (3 ey)| with ex = (1, 0, 0), ey = (1, 2, 0) as columns.
    const math::Mat4d shear(1, 1, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // The edges become (2, 0, 0) and (3, 6, 0), whose cross product has length 12. Multiplying
    // their lengths instead would give about 13.4.
    EXPECT_NEAR(PlacedShape(quad, shear).record.totalArea, 12, 1e-5);

    for (uint32 sides : {3u, 4u, 5u}) {
        SCOPED_TRACE(sides);
        PolygonalSurface polygon;
        polygon.setShape(1.5f, sides);
        const PlacedShape placed(polygon, placement(2, 3, 1, 1, 1, 1));
        double shoelace = 0;
        for (uint32 k = 0; k < sides; ++k) {
            // On the last step k + 1 equals the number of sides, so vertex must wrap round to the
            // first corner to close the outline.
            const float3 a = polygon.vertex(k), b = polygon.vertex(k + 1);
            shoelace += (2.0 * a.x) * (3.0 * b.y) - (2.0 * b.x) * (3.0 * a.y);
        }
        // The shoelace sum is twice the area. For four sides and radius 1.5 the local area is 4.5,
        // the scales 2 and 3 make it 27, and the sum is 54.
        EXPECT_NEAR(placed.record.totalArea, shoelace / 2, 1e-5 * shoelace);
    }
    PolygonalSurface digon;
    digon.setShape(1, 2);
    // Two sides count as a disk, so a radius of 1 scaled by 2 gives 4 pi.
    EXPECT_NEAR(PlacedShape(digon, placement(2, 2, 2, 0, 0, 0)).record.totalArea, M_PI * 4, 1e-5);
}

TEST(ShapeSampling, SphereSamplesAreUniformOnTheSurface) {
    SphereSurface sphere;
    sphere.setRadius(1.5f);
    const PlacedShape placed(sphere, placement(2, 2, 2, 1, -2, 3));
    // Equal-area bins: 10 bands of equal height (Archimedes) by 10 sectors.
    std::vector<int64_t> counts(100);
    const double mean = sampleAll(sphere, placed.instance, [&](const SurfaceSample& s) {
        const double3 local = localOf(placed.instance, s.position);
        ASSERT_NEAR(double3::length(local), 1.5, 1e-5);
        // Maps the height from -1.5 to 1.5 onto 0 to 1: z = 0.45 gives 0.65, band 6. Because the
        // scale is uniform, cells of equal local area are equal in the world too.
        ++counts[cellOf((local.z / 1.5 + 1) / 2, local)];
    });
    EXPECT_NEAR(mean, placed.record.totalArea, 0.01 * placed.record.totalArea);
    expectUniform(counts);
}

TEST(ShapeSampling, DiskSamplesAreUniformOnTheDisk) {
    DiskSurface disk;
    disk.setRadius(2);
    const PlacedShape placed(disk, placement(1.5, 1.5, 1.5, 0, 0, 1));
    EXPECT_NEAR(placed.record.totalArea, M_PI * 9, 1e-4);
    // Equal-area bins: 10 rings of equal r^2 by 10 sectors.
    std::vector<int64_t> counts(100);
    const double mean = sampleAll(disk, placed.instance, [&](const SurfaceSample& s) {
        const double3 local = localOf(placed.instance, s.position);
        ASSERT_NEAR(local.z, 0, 1e-6);
        // Dividing by the squared radius, 4, gives the share of the disk's area inside this point,
        // which is uniform when the samples are.
        const double r2 = (local.x * local.x + local.y * local.y) / 4;
        ASSERT_LE(r2, 1 + 1e-6);
        ++counts[cellOf(r2, local)];
    });
    EXPECT_NEAR(mean, placed.record.totalArea, 0.01 * placed.record.totalArea);
    expectUniform(counts);
}

TEST(ShapeSampling, CylinderQuadAndPolygonSamplesLieOnTheirSurfaces) {
    CylinderSurface cylinder;
    cylinder.setSize(1, 2);
    const PlacedShape tube(cylinder, placement(2, 2, 2, 0, 0, 0));
    int caps = 0;
    double mean = sampleAll(cylinder, tube.instance, [&](const SurfaceSample& s) {
        const double3 p = localOf(tube.instance, s.position);
        const double r = std::hypot(p.x, p.y);
        // Caps are recognised by their height, at half the cylinder's height from the centre.
        // Their points may lie anywhere within the radius, while side points must lie on it.
        if (std::fabs(std::fabs(p.z) - 1) < 1e-6) {
            ++caps;
            ASSERT_LE(r, 1 + 1e-6);
            ASSERT_NEAR(s.normal.z, p.z > 0 ? 1 : -1, 1e-6);
        } else {
            ASSERT_NEAR(r, 1, 1e-6);
            ASSERT_LE(std::fabs(p.z), 1);
        }
    });
    EXPECT_NEAR(mean, tube.record.totalArea, 0.01 * tube.record.totalArea);
    // The caps take 2 pi of the local area and the side 4 pi. Mean and position checks alone would
    // not show a wrong split between them.
    EXPECT_NEAR(caps / double(kSamples), 2.0 / 6, 0.01);  // the caps' share of the area

    QuadSurface quad;
    quad.setSize(2, 3);
    const PlacedShape plane(quad, placement(1, 2, 1, 0, 0, 4));
    mean = sampleAll(quad, plane.instance, [&](const SurfaceSample& s) {
        const double3 p = localOf(plane.instance, s.position);
        ASSERT_NEAR(p.z, 0, 1e-6);
        ASSERT_LE(std::fabs(p.x), 1 + 1e-6);
        ASSERT_LE(std::fabs(p.y), 1.5 + 1e-6);
    });
    EXPECT_NEAR(mean, plane.record.totalArea, 0.01 * plane.record.totalArea);

    for (uint32 sides : {2u, 3u, 5u}) {
        SCOPED_TRACE(sides);
        PolygonalSurface polygon;
        polygon.setShape(1, sides);
        const PlacedShape placed(polygon, placement(1, 1, 1, 0, 0, 0));
        mean = sampleAll(polygon, placed.instance, [&](const SurfaceSample& s) {
            // Points are drawn in slightly towards the centre so that rounding on an edge does not
            // put them outside. The polygon test is waived for two sides, where the shape is a
            // disk.
            ASSERT_TRUE(polygon.contains(s.position.x * 0.9999, s.position.y * 0.9999) ||
                        sides < 3);
            ASSERT_LE(std::hypot(s.position.x, s.position.y), 1 + 1e-6);
        });
        EXPECT_NEAR(mean, placed.record.totalArea, 0.01 * placed.record.totalArea);
    }
}

TEST(ShapeSampling, EmptyRecordsFailToSample) {
    SphereSurface sphere;
    const PlacedShape placed(sphere, placement(1, 1, 1, 0, 0, 0));  // radius 0: area 0
    SurfaceSample sample;
    EXPECT_FALSE(sphere.samplePoint(sample, placed.instance, 0.5f, {0.5f, 0.5f}));
    DiskSurface disk;
    // The temporary placement lives until the end of the full expression, so its instance is still
    // valid during the call.
    EXPECT_FALSE(disk.samplePoint(sample, PlacedShape(disk, placement(1, 1, 1, 0, 0, 0)).instance,
                                  0.5f, {0.5f, 0.5f}));
}

TEST(ShapeSampling, CylinderWithoutScaleSamplesWithUnitAreaAndSaysSo) {
    CylinderSurface cylinder;
    cylinder.setSize(1, 2);
    const math::Mat4d flat(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
    const PlacedShape placed(cylinder, flat);
    // Clears what may have been recorded before, so the report below can come from these samples
    // alone.
    resetAssertions();
    SurfaceSample sample;
    for (int k = 0; k < 3; ++k) {
        // Unlike a sphere or disk of radius 0, a cylinder of area 0 still delivers a point, with 1
        // as its density, and raises a soft assertion instead of failing.
        ASSERT_TRUE(cylinder.samplePoint(sample, placed.instance, 0, {0.9f, 0.5f}));
        EXPECT_EQ(sample.pdf, 1);
    }
    EXPECT_TRUE(reportAssertions());
    // Leaves no recorded assertion behind for later tests.
    resetAssertions();
}

// A point on the ellipsoid of semi-axes (2, 1, 1) and its normal there.
void expectEllipsoidNormal(const double3& p, const float3& normal) {
    ASSERT_NEAR(p.x * p.x / 4 + p.y * p.y + p.z * p.z, 1, 1e-5);
    // The normal follows the gradient of x^2 / 4 + y^2 + z^2. At (1.414, 0.707, 0) it is (0.447,
    // 0.894, 0), well away from the direction of the point itself, (0.894, 0.447, 0), so a normal
    // scaled like a position would be caught.
    const double3 expected = double3::normalized({p.x / 4, p.y, p.z});
    EXPECT_NEAR(normal.x, expected.x, 1e-5);
    EXPECT_NEAR(normal.y, expected.y, 1e-5);
    EXPECT_NEAR(normal.z, expected.z, 1e-5);
}

TEST(ShapeSampling, ScaledSphereLightNormalsAreTheEllipsoidNormals) {
    SphereSurface sphere;
    sphere.setRadius(1);
    const PlacedShape placed(sphere, placement(2, 1, 1, 0, 0, 0));
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0, 1);
    for (int k = 0; k < 1000; ++k) {
        SurfaceSample sample;
        ASSERT_TRUE(sphere.samplePoint(sample, placed.instance, 0, {unit(random), unit(random)}));
        expectEllipsoidNormal(sample.position, sample.normal);
    }
    // Next-event samples seen from all around carry the same normals.
    SurfaceHit hit;
    hit.sideMode = SurfaceHit::kNoSides;
    int connected = 0;
    for (int k = 0; k < 1000; ++k) {
        // The viewpoints circle the light at radius 10 with heights from -3 to 3, so that its
        // stretched and its round sides are both seen.
        hit.point = float3(10 * std::cos(0.1f * k), 10 * std::sin(0.1f * k), float(k % 7) - 3);
        LightSample light;
        light.light = &placed.instance;
        if (!sphere.sampleLight(light, hit, 0, {unit(random), unit(random)})) continue;
        ++connected;
        expectEllipsoidNormal(wide(light.target), light.lightNormal);
    }
    // Failed draws are skipped above, so without this lower limit the loop could pass without
    // having checked a normal.
    EXPECT_GT(connected, 300);
}

TEST(ConcentricDisk, BothPrecisionsMapTheSquareOntoTheDisk) {
    // The centre is matched exactly: both offsets are 0 there, and the map's ratio of one to the
    // other would be 0 / 0.
    EXPECT_EQ(concentricSampleDiskFloat({0.5f, 0.5f}), float2(0, 0));
    const float2 edge = concentricSampleDiskFloat({1, 0.5f});
    EXPECT_NEAR(edge.x, 1, 1e-6f);
    EXPECT_NEAR(edge.y, 0, 1e-6f);
    // The corner of the square goes to the unit circle at 45 degrees and not outside it.
    const math::Vec2d corner = concentricSampleDisk({1, 1});
    EXPECT_NEAR(corner.x, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(corner.y, std::sqrt(0.5), 1e-12);
    const float2 single = concentricSampleDiskFloat({0.2f, 0.7f});
    // The float literals are widened, so both precisions start from the same input. Its offsets
    // from the centre are -0.6 and 0.4, which tests a negative radius: the result is about (-0.52,
    // 0.3).
    const math::Vec2d wide = concentricSampleDisk({0.2f, 0.7f});
    EXPECT_NEAR(single.x, wide.x, 1e-6);
    EXPECT_NEAR(single.y, wide.y, 1e-6);
}

}  // namespace
}  // namespace qm::vessa
