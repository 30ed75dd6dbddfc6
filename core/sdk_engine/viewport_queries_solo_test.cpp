// The viewport queries of an engine that has not started: each answers as over empty background
// and nothing is logged, since this program holds every query's first call of the process.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "corelib/test_support.h"
#include "sdk/api/engine.h"

namespace qm::vessa_sdk {
namespace {

TEST(ViewportQueries, BeforeAStartAnswerAsOverEmptyBackgroundSilently) {
    Engine engine;
    Scene scene;
    // The type has to be defined before createNode can make a node of it.
    ASSERT_FALSE(scene.defineNode("thing").isNull());
    const Node thing = scene.createNode("thing", "one", "");
    const float largest = std::numeric_limits<float>::max();
    // Three distinct values, so that a write to any component, or a swap of two, shows.
    const math::Vec3f untouched(1, 2, 3);

    const std::string log = qm::testing::consoleOutputOf([&] {
        EXPECT_TRUE(engine.pickInstance(4, 5).isNull());
        EXPECT_TRUE(engine.pickMaterial(4, 5).isNull());
        // Both start as a real node, so finding them null afterwards proves that the query cleared
        // them.
        Node instance = thing, material = thing;
        String name = "kept";
        EXPECT_EQ(engine.pickInstanceAndMaterial(instance, material, name, 4, 5), 0u);
        EXPECT_TRUE(instance.isNull() && material.isNull());
        EXPECT_STREQ(name.buf(), "kept");
        EXPECT_EQ(engine.pickCameraDistance(4, 5), -1.0f);
        math::Vec3f origin = untouched, direction = untouched;
        EXPECT_FALSE(engine.generateRay(origin, direction, 4, 5));
        EXPECT_TRUE(origin == untouched && direction == untouched);
        // Pivot and axis are finite and would pass the input check; the 0 comes from there being
        // no ray.
        EXPECT_EQ(engine.projectNearestRayPointToPivotAxis(math::Vec3f(0, 0, 0),
                                                           math::Vec3f(1, 0, 0), 4, 5),
                  0.0f);
        // Once a world is rendered, an empty list asks for all its geometry while unknown keys add
        // nothing. Before a start both must give the same inverted box.
        for (const ds::UInt64Vector& keys : {ds::UInt64Vector(), ds::UInt64Vector{7, 9}}) {
            math::Vec3f min = untouched, max = untouched;
            engine.instancesBoundingBoxes(min, max, keys);
            EXPECT_TRUE(min == math::Vec3f(largest, largest, largest));
            EXPECT_TRUE(max == math::Vec3f(-largest, -largest, -largest));
        }
        engine.translate(math::Vec3f(1, 0, 0), 2.0f, ds::UInt64Vector{7});
    });
    // Compared after the lambda has ended, so the text covers the output of all the calls above.
    EXPECT_EQ(log, "");
}

}  // namespace
}  // namespace qm::vessa_sdk
