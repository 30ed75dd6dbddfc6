// The viewport's questions about an interactively rendered scene: a camera 20 units before a cube
// of side 2 at the origin ("mover") and another ten units along x ("still").
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "core/testing/engine_cube_scene_test_support.h"
#include "core/world/instance.h"
#include "core/world/intersector.h"
#include "corelib/testing/file_test_support.h"

namespace qm::vessa_sdk {
namespace {

using testing::setMatrix;

constexpr float kLargest = std::numeric_limits<float>::max();

struct ViewportQueries : testing::EngineCubeScene {
    // The key the render world filed the leaf's instance under.
    uint64 keyOf(const char* leaf) {
        for (const vessa::Instance* instance : rendered().instances)
            if (instance && instance->surface && instance->surface->node.name() == String(leaf))
                return instance->key;
        ADD_FAILURE() << leaf;
        return 0;
    }
    void expectBox(const ds::UInt64Vector& keys, math::Vec3f min, math::Vec3f max) {
        math::Vec3f lower, upper;
        engine.instancesBoundingBoxes(lower, upper, keys);
        const auto near = [](math::Vec3f a, math::Vec3f b) {
            return std::fabs(a.x - b.x) <= 1e-4f && std::fabs(a.y - b.y) <= 1e-4f &&
                   std::fabs(a.z - b.z) <= 1e-4f;
        };
        EXPECT_TRUE(near(lower, min)) << lower.x << " " << lower.y << " " << lower.z;
        EXPECT_TRUE(near(upper, max)) << upper.x << " " << upper.y << " " << upper.z;
    }
    // Every query answers as over empty background at the pixel, leaving what it only writes on
    // success untouched.
    void expectNoHit(int x, int y) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_EQ(engine.pickCameraDistance(x, y), -1.0f);
        EXPECT_TRUE(engine.pickInstance(x, y).isNull());
        EXPECT_TRUE(engine.pickMaterial(x, y).isNull());
        Node instance = world, material = world;
        String name = "kept";
        EXPECT_EQ(engine.pickInstanceAndMaterial(instance, material, name, x, y), 0u);
        EXPECT_TRUE(instance.isNull() && material.isNull());
        EXPECT_STREQ(name.buf(), "kept");
    }
    void expectNoRay(int x, int y) {
        expectNoHit(x, y);
        const math::Vec3f untouched(1, 2, 3);
        math::Vec3f origin = untouched, direction = untouched;
        EXPECT_FALSE(engine.generateRay(origin, direction, x, y));
        EXPECT_TRUE(origin == untouched && direction == untouched);
        EXPECT_EQ(engine.projectNearestRayPointToPivotAxis({0, 0, 0}, {1, 0, 0}, x, y), 0.0f);
    }
};

TEST_F(ViewportQueries, BeforeAStartEveryQueryAnswersAsOverEmptyBackground) {
    expectNoRay(32, 24);
    math::Vec3f min, max;
    engine.instancesBoundingBoxes(min, max, {});
    EXPECT_TRUE(min == math::Vec3f(kLargest, kLargest, kLargest));
    EXPECT_TRUE(max == math::Vec3f(-kLargest, -kLargest, -kLargest));
}

TEST_F(ViewportQueries, ThePixelsRayMeetsTheCubeAtItsDistance) {
    ASSERT_TRUE(startRendering());
    math::Vec3f origin, direction;
    ASSERT_TRUE(engine.generateRay(origin, direction, 32, 24));
    EXPECT_NEAR(origin.z, -20.0f, 1e-3f);
    EXPECT_NEAR(std::sqrt(math::Vec3f::dot(direction, direction)), 1.0f, 1e-5f);
    // The front face of the cube is the plane z = -1.
    const float expected = (-1.0f - origin.z) / direction.z;
    EXPECT_NEAR(engine.pickCameraDistance(32, 24), expected, 1e-4f * expected);

    // The answers are nodes of the render copy of the host's scene.
    EXPECT_EQ(engine.pickInstance(32, 24).name(), moverXform.name());
    const vessa::Instance* hit = rendered().instanceMap.find(keyOf("mover"))->value;
    const Node material = engine.pickMaterial(32, 24);
    EXPECT_EQ(material, hit->material ? hit->material->node : Node());
    Node instance, picked;
    String name = "kept";
    EXPECT_EQ(engine.pickInstanceAndMaterial(instance, picked, name, 32, 24), hit->path.hash());
    EXPECT_EQ(instance.name(), moverXform.name());
    EXPECT_EQ(picked, material);
    EXPECT_STREQ(name.buf(), mover.id().buf());
}

TEST_F(ViewportQueries, BackgroundAndPixelsWithoutARayGiveNoHit) {
    ASSERT_TRUE(startRendering());
    expectNoHit(0, 0);  // the cube covers the middle of the image only
    const int rows[][2] = {{-1, 0}, {0, -1}, {64, 0}, {0, 48}, {INT_MAX, 3}, {INT_MIN, INT_MIN}};
    for (const auto& row : rows) expectNoRay(row[0], row[1]);
}

// A part material of the hit face is the pick's material; the instance's own material answers
// for the faces without one.
TEST_F(ViewportQueries, APartMaterialAnswersForItsFaces) {
    const Node red = host.createNode("lambert", "red");
    Input element = moverXform.input("materials").appendElement();
    element.input("material").setNode(red);
    std::vector<uint32> allFaces{0, 1, 2, 3, 4, 5};
    element.input("indices").setBuffer(
        BufRef{allFaces.data(), DataType::UInt32, allFaces.size(), 0, 0, false});
    ASSERT_TRUE(startRendering());
    EXPECT_EQ(engine.pickMaterial(32, 24).name(), red.name());
}

// A pick inside a referenced scene selects the reference that placed it, with its id.
TEST_F(ViewportQueries, AHitInsideAReferenceSelectsTheReference) {
    const qm::testing::TempFolder files;
    {
        Scene inner;
        ASSERT_TRUE(inner.loadDefs("load-core-nodes-only"));
        Node ball = inner.createNode("sphere", "ball");
        ball.input("radius") = 1.5;
        ASSERT_TRUE(ball.parentTo(inner.world(true)));
        ASSERT_TRUE(inner.write(String((files / "inner.vsa").c_str())));
    }
    const Node placed = under(world, "xform", "placedXform");
    setMatrix(placed, math::Mat4d::translation(-4, 0, 0));
    Node ref = under(placed, "reference", "ref");
    ASSERT_TRUE(ref.setPath(files.path().c_str(), "inner", ".vsa"));
    ASSERT_TRUE(startRendering());
    int found = 0;
    for (int x = 0; x < 64; ++x) {
        Node instance, material;
        String name;
        const uint64 key = engine.pickInstanceAndMaterial(instance, material, name, x, 24);
        if (instance.isNull() || instance.name() != ref.name()) continue;
        ++found;
        EXPECT_NE(key, 0u);
        EXPECT_STREQ(name.buf(), ref.id().buf());
    }
    EXPECT_GT(found, 0);
}

// t of the axis point nearest to the ray, against the closed form of the two lines' common
// perpendicular worked in double precision.
TEST_F(ViewportQueries, ThePivotProjectionFindsTheAxisPointNearestTheRay) {
    ASSERT_TRUE(startRendering());
    math::Vec3f o, d;
    ASSERT_TRUE(engine.generateRay(o, d, 40, 20));
    const struct {
        math::Vec3f pivot, axis;
        bool defined;
    } rows[] = {
        {{0, 0, 0}, {1, 0, 0}, true},    {{2, -1, 3}, {0, 2, 0}, true},
        {{0, 0, 0}, d, false},            // parallel to the ray
        {{0, 0, -30}, {1, 0, 0}, false},  // behind the camera
        {{NAN, 0, 0}, {1, 0, 0}, false}, {{0, 0, 0}, {INFINITY, 0, 0}, false},
    };
    for (const auto& row : rows) {
        const float t = engine.projectNearestRayPointToPivotAxis(row.pivot, row.axis, 40, 20);
        if (!row.defined) {
            EXPECT_EQ(t, 0.0f);
            continue;
        }
        const double wx = o.x - row.pivot.x, wy = o.y - row.pivot.y, wz = o.z - row.pivot.z;
        const double a = double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z;
        const double b =
            double(d.x) * row.axis.x + double(d.y) * row.axis.y + double(d.z) * row.axis.z;
        const double c = double(row.axis.x) * row.axis.x + double(row.axis.y) * row.axis.y +
                         double(row.axis.z) * row.axis.z;
        const double dd = d.x * wx + d.y * wy + d.z * wz;
        const double e = row.axis.x * wx + row.axis.y * wy + row.axis.z * wz;
        const double expected = (dd * b - e * a) / (b * b - a * c);
        EXPECT_NEAR(t, expected, 1e-4 * std::max(1.0, std::fabs(expected)));
    }
}

TEST_F(ViewportQueries, BoxesEncloseTheListedInstances) {
    ASSERT_TRUE(startRendering());
    expectBox({keyOf("mover")}, {-1, -1, -1}, {1, 1, 1});
    expectBox({keyOf("still"), 12345, keyOf("mover")}, {-1, -1, -1}, {11, 1, 1});
    expectBox({12345, 678}, {kLargest, kLargest, kLargest}, {-kLargest, -kLargest, -kLargest});
    const math::Aabbf whole = rendered().lights.geometryBounds;
    expectBox({}, whole.min, whole.max);
}

// Picks from host threads while merges move a cube and restart the render: each answer is one of
// the world before or after an edit, and nothing is read freed.
using ViewportQueriesConcurrency = ViewportQueries;

TEST_F(ViewportQueriesConcurrency, PicksDuringInteractiveMergesSeeAWholeWorld) {
    ASSERT_TRUE(startRendering());
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> pickers;
    for (int k = 0; k < 4; ++k)
        pickers.emplace_back([&] {
            while (!done) {
                const float t = engine.pickCameraDistance(32, 24);
                if (t != -1.0f && !(t > 18.0f && t < 30.0f)) ++wrong;
                math::Vec3f min, max;
                engine.instancesBoundingBoxes(min, max, {});
                (void)engine.pickInstance(32, 24);
            }
        });
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(
            edit([&] { setMatrix(moverXform, math::Mat4d::translation(0, 0, (i + 1) % 3)); }));
    done = true;
    for (std::thread& picker : pickers) picker.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace qm::vessa_sdk
