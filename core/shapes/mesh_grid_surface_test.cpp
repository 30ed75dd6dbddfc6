// The mesh of a grid surface made through the SDK: an image's heights in the height-field
// layout, the noise sheet when the path names no file, and images that can't be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/image/height_map.h"
#include "core/shapes/mesh.h"
#include "corelib/test_support.h"
#include "sdk/api/input_handle.h"
#include "sdk/api/node_handle.h"
#include "sdk/api/path_handle.h"
#include "sdk/api/scene_handle.h"
#include "sdk/testing/image_file_test_support.h"

namespace qm::vessa {
namespace {

using qm::testing::TempFolder;
using vessa_sdk::testing::dumpedImage;
using vessa_sdk::testing::runOiiotool;

// The search resumes one character after the start of the last match, so overlapping matches count
// too: "aa" is found twice in "aaa".
size_t timesIn(const std::string& text, const std::string& needle) {
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// Gives every test a scene with one grid surface under the world. The tests set the node's path
// and attributes and build meshes from it; its name, "ground", comes back in the messages they
// expect.
class GridSurfaceUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scene.loadDefs("load-core-nodes-only"));
        world = scene.world(true);
        node = scene.createNode("gridSurface", "ground");
        ASSERT_TRUE(node);
        ASSERT_TRUE(node.parentTo(world));
    }
    // A failed tool run is recorded as a test failure, but the path is still returned and the test
    // goes on.
    std::string make(const std::string& name, const std::string& arguments) {
        const std::string path = folder / name;
        EXPECT_TRUE(runOiiotool(arguments + " -o " + path)) << arguments;
        return path;
    }
    // Six heights: 0.1 0.4 0.7 in the top row, 1.3 0.45 -0.4 below.
    std::string corners() {
        // The middle column is interpolated: (0.1 + 0.7) / 2 = 0.4 above and (1.3 - 0.4) / 2 =
        // 0.45 below. Two corners lie outside 0 to 1, so that clamping shows.
        return make("corners.exr",
                    "--pattern fill:topleft=0.1:topright=0.7:bottomleft=1.3:bottomright=-0.4 "
                    "3x2 1 -d float");
    }
    // Takes the mesh from the caller, so a test can update the same one twice and see what the
    // second update leaves of the first.
    bool update(Mesh& mesh, const std::string& path) {
        EXPECT_TRUE(node.setPath(String(path.c_str())));
        return mesh.createOrUpdate(world.firstPathTo(node), false, {});
    }

    vessa_sdk::Scene scene;
    vessa_sdk::Node world, node;
    TempFolder folder;
};

TEST_F(GridSurfaceUpdate, AnImageBecomesAGridAtItsHeights) {
    const std::string image = corners();
    // The expected heights are read back from the written file, so the test doesn't rest on the
    // tool's own rounding.
    const std::vector<double> heights = dumpedImage(image).samples;
    ASSERT_EQ(heights.size(), 6u);
    const struct {
        const char* mode;
        // With "raw" the heights stay as stored. With "minmax" they are clamped to 0 to 1 and then
        // spread over 1 to 3: 0.4 becomes 1.8, 1.3 becomes 3 and -0.4 becomes 1.
        double low, high;
    } cases[] = {{"raw", 0, 1}, {"minmax", 1, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        node["mode"] = c.mode;
        node["minHeight"] = c.low;
        node["maxHeight"] = c.high;
        Mesh mesh;
        ASSERT_TRUE(update(mesh, image));
        EXPECT_TRUE(mesh.valid);
        ASSERT_EQ(mesh.points.size(), 6u);
        EXPECT_EQ(mesh.normals.size(), 6u);
        EXPECT_EQ(mesh.tangents.size(), 6u);
        EXPECT_EQ(mesh.uvChannelCount(), 1u);
        EXPECT_TRUE(mesh.quads.empty());
        float lowest = 1e30f;
        for (uint32 k = 0; k < 6; ++k) {
            const double h = heights[k];
            const double z = std::string(c.mode) == "raw"
                                 ? h
                                 : c.low + (c.high - c.low) * std::clamp(h, 0.0, 1.0);
            // Columns run from x = -0.5 to 0.5 in steps of 0.5, and the image's top row lies at y
            // = 0.5. Sample 5, the last, lands at (0.5, -0.5).
            const float3 expected(0.5f * float(k % 3) - 0.5f, 0.5f - float(k / 3), float(z));
            EXPECT_NEAR(mesh.points[k].x, expected.x, 1e-6) << k;
            EXPECT_NEAR(mesh.points[k].y, expected.y, 1e-6) << k;
            EXPECT_NEAR(mesh.points[k].z, expected.z, 1e-6) << k;
            lowest = std::min(lowest, expected.z);
        }
        // Three by two samples make two cells of two triangles each. The first cell has corners 0,
        // 1, 3 and 4 and is split between 1 and 3.
        ASSERT_EQ(mesh.triangles.size(), 4u);
        EXPECT_EQ(mesh.triangles[0], math::Vec3u(0, 1, 3));
        EXPECT_EQ(mesh.triangles[1], math::Vec3u(1, 4, 3));
        EXPECT_EQ(mesh.triangles[3], math::Vec3u(2, 5, 4));
        // The bounds must follow the final heights: the lowest is -0.4 for "raw" and 1 for
        // "minmax".
        EXPECT_NEAR(mesh.bounds.min.z, lowest, 1e-6);
    }
}

TEST_F(GridSurfaceUpdate, WithoutAFileTheGridIsTheNoiseSheet) {
    HeightMap sheet;
    // The same arguments as the grid surface's own noise constants, seed included, so the heights
    // below can be compared exactly.
    ASSERT_TRUE(sheet.generateSpectralNoise(1024, 1024, 120087, 0, 0.01f, 64, 1.5f));
    // An empty path and the path of a file that doesn't exist both lead to the noise.
    for (const std::string& path : {std::string(), folder / "missing.png"}) {
        SCOPED_TRACE(path);
        Mesh mesh;
        ASSERT_TRUE(update(mesh, path));
        EXPECT_TRUE(mesh.valid);
        ASSERT_EQ(mesh.points.size(), 1024u * 1024u);
        EXPECT_EQ(mesh.triangles.size(), 2u * 1023u * 1023u);
        EXPECT_EQ(mesh.uvChannelCount(), 1u);
        // Spot checks in place of a million comparisons: both ends of the first row, a point
        // inside the sheet and the last point. Point k takes its height from sample k.
        for (const uint64 k :
             {uint64(0), uint64(1023), uint64(512 * 1024 + 300), mesh.points.size() - 1})
            EXPECT_EQ(mesh.points[k].z, sheet.heights.data[k]) << k;
    }
}

TEST_F(GridSurfaceUpdate, AnImageThatCantBeReadLeavesTheGridAsItWasAndInvalid) {
    const std::string good = corners();
    const std::string truncated = make("truncated.png", "--pattern checker 64x64 3 -d uint8");
    // The cut file still exists, so the update tries to load it and fails, where a missing file
    // would give the noise sheet.
    std::filesystem::resize_file(truncated, std::filesystem::file_size(truncated) / 2);
    // The first two images fail while loading. The third loads, but its single row of samples has
    // no cells, so the failure comes from building the grid.
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {truncated, "Grid surface 'ground': the height map '" + truncated + "' can't be loaded: "},
        {make("five.exr", "--pattern constant:color=0.1,0.2,0.3,0.4,0.5 2x2 5 -d float"),
         "can't be loaded: Unsupported 5-channel image."},
        {make("row.exr", "--pattern constant:color=0.5 3x1 1 -d float"),
         "Grid surface 'ground': a height map of 3 x 1 samples gives no grid."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Mesh mesh;
        ASSERT_TRUE(update(mesh, good));
        // A copy, because the next update works on the mesh's own arrays.
        const std::vector<float3> before(mesh.points.data(), mesh.points.data() + 6);
        // Starts as true, so the false expected below can only come from the update.
        bool updated = true;
        const std::string log =
            qm::testing::consoleOutputOf([&] { updated = update(mesh, c.path); });
        EXPECT_FALSE(updated);
        // The old geometry stays in place, yet the mesh is marked invalid: callers can't take the
        // presence of points as a sign of success.
        EXPECT_FALSE(mesh.valid);
        // One message and one "ERROR" in the whole output: the failure is reported once, not again
        // by a caller further up.
        EXPECT_EQ(timesIn(log, c.message), 1u) << log;
        EXPECT_EQ(timesIn(log, "ERROR"), 1u) << log;
        ASSERT_EQ(mesh.points.size(), 6u);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), mesh.points.data()));
        EXPECT_EQ(mesh.triangles.size(), 4u);
        // A readable image again makes a valid grid.
        EXPECT_TRUE(update(mesh, good));
        // The failure doesn't stick to the mesh.
        EXPECT_TRUE(mesh.valid);

        // A mesh never built stays without one.
        Mesh fresh;
        // The output is captured only to swallow the expected error; the check is the one inside.
        qm::testing::consoleOutputOf([&] { EXPECT_FALSE(update(fresh, c.path)); });
        EXPECT_FALSE(fresh.valid);
        EXPECT_TRUE(fresh.points.empty());
        EXPECT_TRUE(fresh.triangles.empty());
    }
}

}  // namespace
}  // namespace qm::vessa
