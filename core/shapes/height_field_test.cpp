// The height-field grid on small maps held in a table.
#include "core/shapes/height_field.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "core/image/height_map.h"

namespace qm::vessa {
namespace {

// Heights from a function of (column, row), filled into the map's own image.
class TableHeightMap : public HeightMap {
public:
    TableHeightMap(uint32 w, uint32 h, std::function<float(uint32, uint32)> f) {
        EXPECT_TRUE(heights.create({w, h}));
        for (uint32 i = 0; i < h; ++i)
            for (uint32 j = 0; j < w; ++j) heights.at(j, i) = f(j, i);
    }
};

struct Grid {
    Vector<float3> points, normals;
    Vector<float4> tangents;
    Vector<float2> uvs;
    Vector<math::Vec3u> triangles;
    bool build(const HeightMap& map, bool wrapped) {
        return Geometry::buildHeightFieldMesh(points, normals, tangents, uvs, triangles, map,
                                              wrapped);
    }
};

TEST(HeightField, TwoByTwoZeros) {
    for (const bool wrapped : {false, true}) {
        TableHeightMap map(2, 2, [](uint32, uint32) { return 0.0f; });
        Grid grid;
        ASSERT_TRUE(grid.build(map, wrapped));
        const float3 points[] = {
            {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}};
        const float2 uvs[] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
        ASSERT_EQ(grid.points.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(grid.points[k], points[k]) << k;
            EXPECT_EQ(grid.uvs[k], uvs[k]) << k;
            EXPECT_EQ(grid.normals[k], float3(0, 0, 1)) << k;
            // The last row and column copy the one computed tangent.
            EXPECT_EQ(grid.tangents[k], float4(1, 0, 0, 0)) << k;
        }
        ASSERT_EQ(grid.triangles.size(), 2u);
        EXPECT_EQ(grid.triangles[0], math::Vec3u(0, 1, 2));
        EXPECT_EQ(grid.triangles[1], math::Vec3u(1, 3, 2));
    }
}

TEST(HeightField, MapsWithoutSpacingMakeNoGrid) {
    for (const auto& [w, h] : {std::pair{1u, 5u}, std::pair{5u, 1u}, std::pair{0u, 0u}}) {
        TableHeightMap map(w, h, [](uint32, uint32) { return 1.0f; });
        Grid grid;
        ASSERT_TRUE(grid.points.create(3));  // a previous grid is released
        EXPECT_FALSE(grid.build(map, false));
        EXPECT_TRUE(grid.points.empty() && grid.normals.empty() && grid.tangents.empty() &&
                    grid.uvs.empty() && grid.triangles.empty());
    }
}

TEST(HeightField, TiltedPlaneHasTheAnalyticNormalAndTangent) {
    // z = a x + b y over the grid's own x = j / (W - 1) - 0.5 and y = 0.5 - i / (H - 1).
    constexpr uint32 W = 7, H = 5;
    const float a = 0.75f, b = -1.25f;
    TableHeightMap map(W, H, [&](uint32 j, uint32 i) {
        return a * (float(j) / (W - 1) - 0.5f) + b * (0.5f - float(i) / (H - 1));
    });
    Grid grid;
    ASSERT_TRUE(grid.build(map, false));
    EXPECT_EQ(grid.triangles.size(), 2u * (W - 1) * (H - 1));
    const float3 normal = float3::normalized(float3(-a, -b, 1));
    for (uint32 i = 0; i < H; ++i)
        for (uint32 j = 0; j < W; ++j) {
            const uint32 k = j + i * W;
            EXPECT_NEAR(grid.points[k].z, map.heights.at(j, i), 1e-6f);
            const float4 t = grid.tangents[k];
            EXPECT_NEAR(t.x, 1, 1e-5f);
            EXPECT_NEAR(t.y, 0, 1e-5f);
            EXPECT_NEAR(t.z, a, 1e-5f);
            // Central differences are exact on a plane; the clamped border reads are one-sided.
            if (i == 0 || j == 0 || i == H - 1 || j == W - 1) continue;
            EXPECT_NEAR(grid.normals[k].x, normal.x, 1e-5f) << k;
            EXPECT_NEAR(grid.normals[k].y, normal.y, 1e-5f) << k;
            EXPECT_NEAR(grid.normals[k].z, normal.z, 1e-5f) << k;
        }
}

}  // namespace
}  // namespace qm::vessa
