// The cell kernels: closed forms on the regular grid of jitter 0, where every feature point is
// its cell's lower corner; the relations between kernels; negative and far coordinates; and the
// closest distances of jitter 1 against a brute-force search in numpy over the same points.
#include "nodes/textures/voronoi_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/testing/oracle_test_support.h"

namespace qm::vessa_sdk::nodes {
namespace {

using qm::testing::BinaryWriter;
using qm::testing::runOracle;
using qm::testing::TempFolder;

// The grid of jitter 0 gives the Euclidean closed forms.
TEST(VoronoiKernels, RegularGridDistances) {
    EXPECT_FLOAT_EQ(voronoiClosest2d(0.5f, 0.5f, 0.0f), 0.70710677f);
    EXPECT_FLOAT_EQ(voronoiClosest2d(0.25f, 0.5f, 0.0f), 0.559017f);
    EXPECT_FLOAT_EQ(voronoiClosest3d(0.5f, 0.5f, 0.5f, 0.0f), std::sqrt(0.75f));
    // Closest corner (0, 0); the nearest border is the bisector x = 0.5.
    EXPECT_FLOAT_EQ(voronoiEdge2d(0.3f, 0.2f, 0.0f), 0.2f);
    // Corners (0, 0) and (1, 0) equally close: on their bisector.
    EXPECT_EQ(voronoiEdge2d(0.5f, 0.3f, 0.0f), 0.0f);
    EXPECT_EQ(voronoiEdge3d(0.5f, 0.2f, 0.2f, 0.0f), 0.0f);
    // Second closest (1, 0, 0) minus closest (0, 0, 0).
    EXPECT_FLOAT_EQ(voronoiEdge3d(0.25f, 0.0f, 0.0f, 0.0f), 0.5f);
}

TEST(VoronoiKernels, NegativeCoordinatesLieInTheCellBelow) {
    // -0.25 is 0.75 into cell -1: 0.25 from the corner at 0.
    EXPECT_FLOAT_EQ(voronoiClosest2d(-0.25f, 0.0f, 0.0f), 0.25f);
    EXPECT_FLOAT_EQ(voronoiClosest3d(0.0f, -0.25f, 0.0f, 0.0f), 0.25f);
    // With jitter the cells' own points: the pattern at -0.25 is the pattern at 0.75 of cell -1,
    // which differs from the one at 0.75 of cell 0.
    EXPECT_NE(voronoiClosest2d(-0.25f, 0.4f, 1.0f), voronoiClosest2d(0.75f, 0.4f, 1.0f));
}

// At points with a single closest cell, watercolor without smoothness is the closest distance;
// the 3D voronoise takes the plain weight from smoothness 1 on, the 2D one keeps the power.
TEST(VoronoiKernels, RelationsBetweenKernels) {
    int differing2d = 0;
    for (int i = 0; i < 40; ++i) {
        const float x = -3.1f + 0.173f * float(i), y = 1.7f - 0.091f * float(i), z = 0.37f * i;
        EXPECT_FLOAT_EQ(voronoiWatercolor2d(x, y, 1.0f, 0.0f), voronoiClosest2d(x, y, 1.0f)) << i;
        EXPECT_FLOAT_EQ(voronoiWatercolor3d(x, y, z, 1.0f, 0.0f), voronoiClosest3d(x, y, z, 1.0f))
            << i;
        EXPECT_EQ(voronoise3d(x, y, z, 1.0f, 1.0f), voronoise3d(x, y, z, 1.0f, 2.0f)) << i;
        differing2d += voronoise2d(x, y, 1.0f, 1.0f) != voronoise2d(x, y, 1.0f, 2.0f);
        // Watercolour without smoothness keeps the closest cell alone.
        const math::Vec3f w = voronoiWatercolorColor(x, y, z, 1.0f, 0.0f);
        const math::Vec3f closest = voronoiCellColor3d(x, y, z, 1.0f);
        EXPECT_FLOAT_EQ(w.x, closest.x) << i;
        EXPECT_FLOAT_EQ(w.z, closest.z) << i;
    }
    EXPECT_EQ(differing2d, 40);
}

// Smoothness widens the blends: voronoise moves away from the closest distance, watercolour
// blends in other cells' colours.
TEST(VoronoiKernels, SmoothnessBlendsNeighbours) {
    const float x = 0.61f, y = 2.37f, z = -1.2f;
    const float closest = voronoiClosest2d(x, y, 1.0f);
    EXPECT_NEAR(voronoise2d(x, y, 1.0f, 0.0f), closest, 0.2f);
    EXPECT_GT(voronoise2d(x, y, 1.0f, 1.0f), closest);
    EXPECT_GT(voronoise3d(x, y, z, 1.0f, 1.0f), voronoiClosest3d(x, y, z, 1.0f));
    EXPECT_GE(voronoiWatercolor2d(x, y, 1.0f, 1.0f), closest);
    const math::Vec3f sharp = voronoiseColor3d(x, y, z, 1.0f, 0.0f);
    const math::Vec3f soft = voronoiseColor3d(x, y, z, 1.0f, 1.0f);
    EXPECT_NE(sharp.x, soft.x);
    const math::Vec3f soft2d = voronoiseColor2d(x, y, 1.0f, 1.0f);
    EXPECT_TRUE(soft2d.x > 0.0f && soft2d.x < 1.0f);
}

// Far and non-finite coordinates: the cell wraps modulo 2^32, so 1e12 shows the pattern of the
// cell it wraps to (float(1e12) is 3567583232, that is -727384064, modulo 2^32), and a NaN or an
// infinity is the point 0.
TEST(VoronoiKernels, FarAndNonFiniteCoordinates) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ(voronoiClosest2d(1e12f, 0.5f, 1.0f), voronoiClosest2d(-727384064.0f, 0.5f, 1.0f));
    EXPECT_EQ(voronoiEdge3d(1e12f, 1e12f, -1e12f, 1.0f),
              voronoiEdge3d(-727384064.0f, -727384064.0f, 727384064.0f, 1.0f));
    EXPECT_EQ(voronoiClosest3d(kNaN, kInfinity, -kInfinity, 1.0f),
              voronoiClosest3d(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(voronoiEdge2d(kNaN, 0.0f, 1.0f), voronoiEdge2d(0.0f, 0.0f, 1.0f));
    for (float smoothness : {kNaN, kInfinity, -kInfinity, 1e30f}) {
        // Nothing to check but that the kernels return; NaN is a fair answer to a NaN input.
        voronoise2d(0.3f, 0.3f, 1.0f, smoothness);
        voronoiseColor3d(0.3f, 0.3f, 0.3f, 1.0f, smoothness);
        voronoiWatercolorColor(0.3f, 0.3f, 0.3f, 1.0f, smoothness);
    }
}

// 64 x 64 samples over 6.4 x 6.4 cells, negative ones included, against the nearest of every
// feature point of the cells around them, recomputed in numpy from the published hashes.
TEST(VoronoiKernels, ClosestDistancesMatchABruteForceSearch) {
    TempFolder folder;
    BinaryWriter out(folder / "closest.bin");
    for (float jitter : {1.0f, 0.6f}) {
        for (int i = 0; i < 64; ++i) {
            for (int j = 0; j < 64; ++j) {
                const float x = -3.2f + 0.1f * float(i), y = -2.05f + 0.1f * float(j);
                out.put(double(x)).put(double(y)).put(double(jitter));
                out.put(double(voronoiClosest2d(x, y, jitter)));
            }
        }
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(runOracle(VESSA_TEXTURES_TESTDATA, "cell_oracle.py", folder / "closest.bin"), 0);
}

}  // namespace
}  // namespace qm::vessa_sdk::nodes
