/*
 * Checks which points a node's cloud takes, where they are placed, and when the cached cloud is
 * reused. The fixture builds x > g > m with ten points whose coordinates reveal their index, so a
 * sampled list shows exactly which points were picked. Tests call pointCloud on a node, copy the
 * result out with pointsOf, and compare it with points placed by hand.
 */
#include "sdk/model/point_cloud.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/testing/hierarchy_test_support.h"

namespace {

using qm::BufRef;
using qm::DataType;
using qm::math::Pos3f;
using qm::vessa_sdk::testing::SceneGraph;
using qm::vessa_sdk::testing::translation;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using namespace qm::vessa_sdk;  // AttrType_* enumerators
namespace impl = qm::vessa_sdk::impl;
namespace math = qm::math;

// Point i of a mesh made with `shift`: (i + shift, 2i, -i).
std::vector<float> tenPoints(float shift) {
    std::vector<float> coordinates;
    for (int i = 0; i < 10; ++i)
        for (const float c : {i + shift, 2.0f * i, -1.0f * i}) coordinates.push_back(c);
    return coordinates;
}

// Copies the coordinates out as plain vectors, which gtest can compare and print and which outlive
// the cache's buffer.
std::vector<std::vector<float>> pointsOf(const BufRef& cloud) {
    std::vector<std::vector<float>> points;
    const auto* p = static_cast<const Pos3f*>(cloud.ptr);
    for (qm::uint64 i = 0; i < cloud.count; ++i) points.push_back({p[i].x, p[i].y, p[i].z});
    return points;
}

// x (scales by 2, moves by (100, 200, 300)) holds g (no transform of its own) holding m, a mesh of
// ten points.
struct PointCloud : ::testing::Test {
    SceneGraph graph;
    impl::Node* x = graph.xform("x");
    impl::Node* g = graph.xform("g");
    impl::Node* m = graph.node("mesh", "m");
    PointCloud() {
        SceneGraph::add(x, g);
        SceneGraph::add(g, m);
        // Row-major with the translation in the last row, the layout the sampler multiplies by.
        SceneGraph::addStep(x, 0.0,
                            math::Mat4(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 100, 200, 300, 1));
        setPoints(m, DataType::Pos3f, tenPoints(0.0f));
    }
    static void setPoints(impl::Node* mesh, DataType type, const std::vector<float>& coordinates) {
        // Only the first call for a mesh makes the steps array and its element; later calls give
        // the same step new points.
        if (!mesh->hasInput("steps", AttrType_Array)) {
            mesh->createArray("steps", AttrType_Object);
            mesh->inputByName("steps")->appendElement();
        }
        auto* step = static_cast<impl::Input*>(mesh->inputByName("steps")->input(qm::uint64(0)));
        // The count is in elements of `type`: 30 floats are 10 elements as Pos3f but 30 as Float.
        SceneGraph::fill(step->createInput("points", AttrType_Buffer), type, coordinates.data(),
                         coordinates.size() * sizeof(float) / qm::typeSize(type));
    }
    // Point i of m placed by x.
    static std::vector<float> placed(int i, float shift = 0.0f) {
        // x's matrix worked out by hand: point 3 is (3, 6, -3) and lands at (106, 212, 294).
        return {2 * (i + shift) + 100, 4.0f * i + 200, -2.0f * i + 300};
    }
    static std::vector<std::vector<float>> placedPoints(std::initializer_list<int> indices) {
        std::vector<std::vector<float>> points;
        for (const int i : indices) points.push_back(placed(i));
        return points;
    }
};

TEST_F(PointCloud, DensityAndLimitPickEveryUthPoint) {
    struct Case {
        double density;
        qm::int64 limit;
        std::vector<std::vector<float>> points;
    };
    // With 10 points, density 0.5 gives a stride of 2. A limit of 3 gives 10 / 3, so 0, 3.33 and
    // 6.67 truncate to 0, 3 and 6. Density 0.01 rounds to no points, which makes the stride
    // infinite and leaves only point 0.
    const Case cases[] = {
        {1.0, -1, placedPoints({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {0.5, -1, placedPoints({0, 2, 4, 6, 8})},
        {1.0, 3, placedPoints({0, 3, 6})},
        {0.01, -1, placedPoints({0})},
        {1.0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.density) + " " + std::to_string(c.limit));
        const BufRef cloud = x->pointCloud(c.density, c.limit);
        // Type and stride must hold for the empty cloud too; 12 bytes are three floats.
        EXPECT_EQ(cloud.type, DataType::Pos3f);
        EXPECT_EQ(cloud.stride, 12u);
        EXPECT_THAT(pointsOf(cloud), ElementsAreArray(c.points));
        EXPECT_EQ(x->pointCloudCount(), c.points.size());
    }
}

TEST_F(PointCloud, AnUnchangedNodeGivesTheCachedCloud) {
    EXPECT_EQ(x->pointCloudCount(), 0u);
    // Too low a density returns a default buffer before the cache is touched, so the count stays
    // 0.
    EXPECT_EQ(x->pointCloud(1e-7, -1).type, DataType::Null);
    EXPECT_EQ(x->pointCloudCount(), 0u);
    const BufRef first = x->pointCloud(0.5, -1);
    // The same pointer shows that nothing was sampled or stored again.
    EXPECT_EQ(x->pointCloud(0.5, -1).ptr, first.ptr);
    EXPECT_EQ(x->pointCloud(1e-7, -1).ptr, nullptr);
    // The refused call in between did not drop the earlier cloud of 5 points.
    EXPECT_EQ(x->pointCloudCount(), 5u);
    // Another limit misses the cache; 10 / 2 gives a stride of 5.
    EXPECT_THAT(pointsOf(x->pointCloud(1.0, 2)), ElementsAreArray(placedPoints({0, 5})));
}

TEST_F(PointCloud, MovingAChildMeshsPointsRecomputes) {
    x->pointCloud(1.0, -1);
    // Only values inside the child change; x itself is untouched, so the key has to cover the
    // point data.
    setPoints(m, DataType::Pos3f, tenPoints(1.0f));
    EXPECT_EQ(pointsOf(x->pointCloud(1.0, -1))[0], placed(0, 1.0f));
}

TEST_F(PointCloud, MovingATransformBelowRecomputes) {
    x->pointCloud(1.0, -1);
    // g had no transform before. Point 0 moves to z = 1 under g, and x then takes it to 2 * 1 +
    // 300 = 302.
    SceneGraph::addStep(g, 0.0, translation(0, 0, 1));
    EXPECT_EQ(pointsOf(x->pointCloud(1.0, -1))[0], (std::vector<float>{100, 200, 302}));
}

TEST_F(PointCloud, AMeshSamplesItsOwnPoints) {
    // The same coordinates as 30 loose floats must still count as 10 points: the stride is 5, not
    // 15, and the second sample is point 5.
    setPoints(m, DataType::Float, tenPoints(0.0f));
    EXPECT_THAT(pointsOf(m->pointCloud(1.0, 2)),
                ElementsAre(std::vector<float>{0, 0, 0}, std::vector<float>{5, 10, -5}));
    // A node that is neither a transform nor a mesh gives an empty cloud.
    EXPECT_EQ(graph.node("light", "lamp")->pointCloud(1.0, -1).count, 0u);
}

TEST_F(PointCloud, MeshesComeInPathOrderAndHiddenOnesStayOut) {
    impl::Node* second = graph.node("mesh", "second");
    setPoints(second, DataType::Pos3f, tenPoints(1000.0f));
    // Added to x after g, so its points follow those of m.
    SceneGraph::add(x, second);
    // n = 5 of 20 points, u = 4: points 0, 4 and 8 of m, then the limit cuts second after 0, 4.
    EXPECT_THAT(
        pointsOf(x->pointCloud(0.5, 5)),
        ElementsAre(placed(0), placed(4), placed(8), placed(0, 1000.0f), placed(4, 1000.0f)));

    // Hiding g leaves 10 visible points: n is 5, the stride becomes 2, and second alone fills the
    // limit.
    g->createInput("visibility", AttrType_String)->setString("hidden");
    EXPECT_THAT(pointsOf(x->pointCloud(0.5, 5)),
                ElementsAre(placed(0, 1000.0f), placed(2, 1000.0f), placed(4, 1000.0f),
                            placed(6, 1000.0f), placed(8, 1000.0f)));
}

TEST_F(PointCloud, ACloneKeepsTheCloud) {
    const BufRef cloud = x->pointCloud(0.5, -1);
    impl::Node* copy = x->cloneInto(&graph.scene, "copy");
    // Asked before the copy computes anything, so the 5 points came with the clone.
    EXPECT_EQ(copy->pointCloudCount(), 5u);
    const BufRef copied = copy->pointCloud(0.5, -1);
    // Equal points at another address: each node owns its buffer and can free it independently.
    EXPECT_NE(copied.ptr, cloud.ptr);
    EXPECT_EQ(pointsOf(copied), pointsOf(cloud));
    copy->decRef();
}

}  // namespace
