// Smoothing over blocks of faces and positions on every thread of the task pool gives what it
// gives on one thread, element for element, on a mesh of several blocks whose counts are no
// multiple of the block size, with hard edges at every corner and positions shared by vertices.
#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/shapes/mesh.h"
#include "core/testing/mesh_node_test_support.h"

// A namespace of its own: the folder's tests compile in batches.
namespace qm::vessa::smoothing_concurrency_test {
namespace {

constexpr float kSmoothAngle = 0.6981317f + 1e-4f;

// 700 cubes 3 apart, each of 16 points: its 8 corners twice, the faces taking one copy or the
// other in turn, so that every position has two vertices. Even cubes are quads; odd cubes split
// each quad into two triangles. 6300 faces, 5600 positions: two blocks of each and a part.
struct SplitCubes {
    std::vector<float3> points;
    std::vector<math::Vec4u> quads;
    std::vector<float2> uvs;

    SplitCubes() {
        const std::vector<float3> corners = testing::cubeCorners();
        const std::vector<math::Vec4u> faces = testing::cubeFaces();
        for (uint32 cube = 0; cube < 700; ++cube) {
            const uint32 first = uint32(points.size());
            for (int copy = 0; copy < 2; ++copy)
                for (const float3& p : corners)
                    points.push_back(p + float3(3.0f * float(cube), 0, 0));
            for (uint32 f = 0; f < faces.size(); ++f) {
                const uint32 base = first + 8 * (f % 2);
                const math::Vec4u q(base + faces[f].x, base + faces[f].y, base + faces[f].z,
                                    base + faces[f].w);
                if (cube % 2 == 0) {
                    quads.push_back(q);
                } else {
                    quads.emplace_back(q.x, q.y, q.z, q.z);
                    quads.emplace_back(q.x, q.z, q.w, q.w);
                }
            }
        }
        for (uint32 v = 0; v < points.size(); ++v) uvs.emplace_back(float(v), 0.5f * float(v));
    }

    void load(Mesh& mesh) const {
        ASSERT_TRUE(mesh.points.create(points.size()));
        std::copy(points.begin(), points.end(), mesh.points.data());
        ASSERT_TRUE(mesh.quads.create(quads.size()));
        std::copy(quads.begin(), quads.end(), mesh.quads.data());
        ASSERT_TRUE(mesh.uvs.create(uvs.size()));
        std::copy(uvs.begin(), uvs.end(), mesh.uvs.data());
    }
};

template <class T>
bool sameBits(const Vector<T>& a, const Vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

TEST(MeshSmoothingConcurrency, EveryThreadGivesWhatOneThreadGives) {
    const SplitCubes cubes;
    Mesh serial, parallel;
    cubes.load(serial);
    cubes.load(parallel);
    {
        const tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
        ASSERT_TRUE(serial.updateSmoothNormals(kSmoothAngle));
    }
    ASSERT_TRUE(parallel.updateSmoothNormals(kSmoothAngle));

    // Three faces at right angles meet at every corner, each face on one of the corner's two
    // vertices, and a vertex takes the first face's normal: each later polygon corner on it gets
    // a copy. Corners 0 and 7 hold all three faces on one vertex, the other six two: 10 copies
    // per cube of quads; the triangles of a quad share two of its corners, 14 per cube.
    EXPECT_EQ(serial.points.size(), cubes.points.size() + 350 * 10 + 350 * 14);
    EXPECT_TRUE(sameBits(parallel.points, serial.points));
    EXPECT_TRUE(sameBits(parallel.normals, serial.normals));
    EXPECT_TRUE(sameBits(parallel.quads, serial.quads));
    EXPECT_TRUE(sameBits(parallel.uvs, serial.uvs));

    // Every corner takes its own face's normal; a moved corner keeps its position and UVs, and a
    // triangle's fourth index follows its third. Counted, not asserted corner by corner: the
    // sanitizer legs run this too.
    uint64 corners = 0, wrong = 0;
    for (uint64 j = 0; j < serial.quads.size(); ++j) {
        const math::Vec4u& q = serial.quads[j];
        const math::Vec4u& given = cubes.quads[j];
        const float3 n = serial.quadNormal(q);
        const float3 face = n * (1 / std::sqrt(float3::dot(n, n)));
        const bool triangle = given.z == given.w;
        wrong += (q.z == q.w) != triangle;
        const uint32 now[4] = {q.x, q.y, q.z, q.w},
                     before[4] = {given.x, given.y, given.z, given.w};
        for (int c = 0; c < (triangle ? 3 : 4); ++c) {
            ++corners;
            wrong += now[c] >= serial.points.size() || serial.normals[now[c]] != face ||
                     serial.points[now[c]] != cubes.points[before[c]] ||
                     serial.uvs[now[c]] != cubes.uvs[before[c]];
        }
    }
    EXPECT_EQ(corners, 350u * 24 + 350u * 36);
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace qm::vessa::smoothing_concurrency_test
