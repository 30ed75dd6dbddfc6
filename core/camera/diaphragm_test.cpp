/*
 * Checks the disk and polygon apertures for area, containment and sampling. Known points and
 * closed-form areas cover the exact cases, while an external script recomputes the disk mapping
 * from a file of samples written here. The polygon's uniformity is tested statistically, by
 * sorting a million samples into bins of known area. Degenerate polygons are checked for leaving
 * the caller's point alone.
 */
#include "core/camera/diaphragm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/testing/oracle_test_support.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::runOracle;

TEST(Diaphragm, DiskAreaAndCorners) {
    const CircularDiaphragm disk(0.01f);
    EXPECT_EQ(disk.kind(), Diaphragm::kCircular);
    EXPECT_NEAR(disk.area(), 3.1415927e-4f, 1e-10f);
    EXPECT_NEAR(disk.inverseArea(), 1 / 3.1415927e-4, 1e-2);
    struct Case {
        double u1, u2, x, y;
    };
    // The centre and the midpoints of the square's four edges, which land on the disk's centre and
    // where its rim meets the axes. For u = (1, 0.5) the mapping gives rho = 1 and phi = 0, so x
    // is the full radius 0.01.
    const Case cases[] = {{0.5, 0.5, 0, 0},
                          {1, 0.5, 0.01, 0},
                          {0.5, 1, 0, 0.01},
                          {0, 0.5, -0.01, 0},
                          {0.5, 0, 0, -0.01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.u1 << ", " << c.u2);
        double2 point;
        EXPECT_FLOAT_EQ(disk.sample(point, double2(c.u1, c.u2)), disk.inverseArea());
        EXPECT_NEAR(point.x, c.x, 1e-9);
        EXPECT_NEAR(point.y, c.y, 1e-9);
        float2 narrow;
        // The float version hands back the address of the caller's own point rather than a
        // density.
        EXPECT_EQ(disk.sampleFloat(narrow, float2(float(c.u1), float(c.u2))), &narrow);
        EXPECT_NEAR(narrow.x, c.x, 1e-8);
        EXPECT_NEAR(narrow.y, c.y, 1e-8);
    }
}

TEST(Diaphragm, DiskContainsStrictly) {
    const CircularDiaphragm disk(0.5f);
    EXPECT_TRUE(disk.contains(float2(0, 0)));
    EXPECT_TRUE(disk.contains(float2(0.3f, -0.39f)));
    EXPECT_FALSE(disk.contains(float2(0.5f, 0)));
    EXPECT_FALSE(disk.contains(float2(0.3f, 0.4f)));
}

// The concentric mapping in both precisions against the published mapping written in numpy.
TEST(Diaphragm, DiskMatchesThePublishedMapping) {
    qm::testing::TempFolder folder;
    const std::string path = (folder / "concentric.bin");
    BinaryWriter out(path);
    const CircularDiaphragm disk(0.25f);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(0, 1);
    const int count = 4000;
    // The file starts with the count as an int32 and the radius as a double, then holds six
    // doubles per sample: the input, the double result and the float result. The script has to
    // read them in this order.
    out.put(int32(count)).put(double(disk.radius()));
    for (int i = 0; i < count; ++i) {
        // Edges and the centre lines of the square, then random points.
        const double u1 = i < 8 ? (i % 3) * 0.5 : uniform(random);
        // The first eight samples walk a grid of step 0.5, u1 fastest: i = 5 gives (1, 0.5).
        const double u2 = i < 8 ? (i / 3) * 0.5 : uniform(random);
        double2 wide;
        float2 narrow;
        disk.sample(wide, double2(u1, u2));
        disk.sampleFloat(narrow, float2(float(u1), float(u2)));
        out.put(u1).put(u2).put(wide.x).put(wide.y).put(double(narrow.x)).put(double(narrow.y));
    }
    // The file must be closed without error before the script reads it, so a failed write ends the
    // test here.
    ASSERT_TRUE(out.close());
    EXPECT_EQ(runOracle(VESSA_CAMERA_TESTDATA, "camera_oracle.py", "concentric " + path), 0);
}

TEST(Diaphragm, HexagonVerticesAreaAndContainment) {
    const float r = 0.02f;
    const StraightPolygonalDiaphragm hexagon(r, 6, 0);
    EXPECT_EQ(hexagon.kind(), Diaphragm::kPolygonal);
    ASSERT_EQ(hexagon.vertices().size(), 6u);
    EXPECT_FLOAT_EQ(hexagon.vertices()[0].x, r);
    EXPECT_FLOAT_EQ(hexagon.vertices()[0].y, 0);
    // A regular hexagon is six equilateral triangles of side r, each of area sqrt(3) / 4 * r * r.
    EXPECT_NEAR(hexagon.area(), 1.5 * std::sqrt(3.0) * r * r, 1e-9);
    EXPECT_NEAR(hexagon.inverseArea(), 1 / (1.5 * std::sqrt(3.0) * r * r), 1e-2);
    EXPECT_TRUE(hexagon.contains(float2(0, 0)));
    EXPECT_TRUE(hexagon.contains(float2(0, 0.017f)));  // inside the flat top at r*sqrt(3)/2
    // The flat top lies at 0.02 * 0.8660 = 0.01732, so this point is just above it and the one
    // before just below.
    EXPECT_FALSE(hexagon.contains(float2(0, 0.0175f)));
    EXPECT_FALSE(hexagon.contains(float2(0.019f, 0.01f)));
    // A rotated square has its vertex on the y axis.
    const StraightPolygonalDiaphragm square(1, 4, float(M_PI / 2));
    EXPECT_NEAR(square.vertices()[0].x, 0, 1e-7);
    EXPECT_NEAR(square.vertices()[0].y, 1, 1e-7);
    // The square's diagonals are both 2 long, so its area is 2 * 2 / 2.
    EXPECT_NEAR(square.area(), 2, 1e-6);
}

TEST(Diaphragm, DegeneratePolygonsSampleNothing) {
    // Two ways to have no area: radius 0 puts all six vertices on the centre and the fan sum is 0,
    // while two blades make the constructor return before it builds a fan.
    const StraightPolygonalDiaphragm pointLike(0, 6, 0), twoBlades(1, 2, 0);
    for (const StraightPolygonalDiaphragm* polygon : {&pointLike, &twoBlades}) {
        // The values 7 and 5 are markers that show whether a sample call wrote to the point.
        double2 point(7, 7);
        EXPECT_EQ(polygon->sample(point, double2(0.3, 0.6)), 0);
        EXPECT_EQ(point.x, 7);
        float2 narrow(5, 5);
        polygon->sampleFloat(narrow, float2(0.3f, 0.6f));
        EXPECT_EQ(narrow.x, 5);
    }
    // A huge blade count is read as the largest one kept, a circle to single precision.
    const StraightPolygonalDiaphragm many(1, 4000000000u, 0);
    EXPECT_EQ(many.vertices().size(), kMaxApertureBlades);
    EXPECT_NEAR(many.area(), M_PI, 1e-5);
}

// Which fan triangle (about vertex 0) holds a point; -1 for none.
int fanTriangleOf(const Vector<float2>& v, double x, double y) {
    const auto cross = [](double ax, double ay, double bx, double by) { return ax * by - ay * bx; };
    for (uint64 i = 0; i + 2 < v.size(); ++i) {
        const float2 a = v[0], b = v[i + 1], c = v[i + 2];
        const double d1 = cross(b.x - a.x, b.y - a.y, x - a.x, y - a.y);
        const double d2 = cross(c.x - b.x, c.y - b.y, x - b.x, y - b.y);
        const double d3 = cross(a.x - c.x, a.y - c.y, x - c.x, y - c.y);
        // The vertices run counterclockwise, so a point inside lies to the left of all three edges
        // and no cross product is negative. The small tolerance accepts points on an edge; one on
        // an edge shared by two triangles goes to the lower index.
        if (d1 >= -1e-12 && d2 >= -1e-12 && d3 >= -1e-12) return int(i);
    }
    return -1;
}

TEST(Diaphragm, PolygonSamplesAreUniform) {
    // Seven blades: five fan triangles of unequal areas. Each triangle is also split at the
    // median of its s coordinate (u2 = 0.25 splits it into areas 1/4 and 3/4), which checks the
    // density inside the triangles too.
    const StraightPolygonalDiaphragm heptagon(1, 7, 0.3f);
    const Vector<float2>& v = heptagon.vertices();
    // A fan about one vertex has two triangles fewer than the polygon has blades.
    const int fans = 5;
    std::vector<double> observed(2 * fans, 0), expected(2 * fans, 0);
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> uniform(0, 1);
    const int count = 1000000;
    int outside = 0;
    for (int k = 0; k < count; ++k) {
        double2 p;
        ASSERT_FLOAT_EQ(heptagon.sample(p, double2(uniform(random), uniform(random))),
                        heptagon.inverseArea());
        const int fan = fanTriangleOf(v, p.x, p.y);
        // A point in no triangle has no bin, and -1 would index before the start of the counts, so
        // it is only tallied.
        if (fan < 0) {
            ++outside;
            continue;
        }
        // The point's distance fraction from vertex 0 towards the far edge is s.
        const float2 a = v[0], b = v[fan + 1], c = v[fan + 2];
        const double area2 = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        // The triangle (p, b, c) over the whole triangle is the weight of vertex 0, which sample
        // sets to 1 - s. Both areas carry the same sign, so the ratio needs no absolute value.
        const double farSide = ((b.x - p.x) * (c.y - p.y) - (b.y - p.y) * (c.x - p.x)) / area2;
        const double s = 1 - farSide;
        // Squaring s recovers u2, so the near bin should receive a quarter of the triangle's
        // samples. A point with s = 0.4 gives 0.16 and falls in it; s = 0.6 gives 0.36 and falls
        // in the far one.
        observed[2 * fan + (s * s < 0.25 ? 0 : 1)] += 1;
    }
    EXPECT_EQ(outside, 0);
    for (int fan = 0; fan < fans; ++fan) {
        const float2 a = v[0], b = v[fan + 1], c = v[fan + 2];
        const double share = 0.5 *
                             std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) /
                             heptagon.area();
        // Expected counts come from the vertices and the total area, not from the sampler's own
        // tables, so an error in those tables shows up as a mismatch.
        expected[2 * fan] = count * share * 0.25;
        expected[2 * fan + 1] = count * share * 0.75;
    }
    double chi2 = 0;
    for (int i = 0; i < 2 * fans; ++i)
        chi2 += (observed[i] - expected[i]) * (observed[i] - expected[i]) / expected[i];
    // Nine degrees of freedom: the 0.999 quantile is 27.88.
    EXPECT_LT(chi2, 27.88);
}

}  // namespace
}  // namespace qm::vessa
