// The viewport queries of an engine whose render world cannot pick: each answers as over empty
// background and the log says why once per process, so this program holds every query's first
// call.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "corelib/test_support.h"
#include "sdk/api/engine.h"

namespace qm::vessa_sdk {
namespace {

TEST(ViewportQueries, AnswerAsOverEmptyBackgroundAndSaySoOnce) {
    Engine engine;
    Scene scene;
    ASSERT_FALSE(scene.defineNode("thing").isNull());
    const Node thing = scene.createNode("thing", "one", "");
    const float largest = std::numeric_limits<float>::max();
    const math::Vec3f untouched(1, 2, 3);

    const std::string log = qm::testing::consoleOutputOf([&] {
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(engine.pickInstance(4, 5).isNull());
            EXPECT_TRUE(engine.pickMaterial(4, 5).isNull());
            Node instance = thing, material = thing;
            String name = "kept";
            EXPECT_EQ(engine.pickInstanceAndMaterial(instance, material, name, 4, 5), 0u);
            EXPECT_TRUE(instance.isNull() && material.isNull());
            EXPECT_STREQ(name.buf(), "kept");
            EXPECT_EQ(engine.pickCameraDistance(4, 5), -1.0f);
            math::Vec3f origin = untouched, direction = untouched;
            EXPECT_FALSE(engine.generateRay(origin, direction, 4, 5));
            EXPECT_TRUE(origin == untouched && direction == untouched);
            EXPECT_EQ(engine.projectNearestRayPointToPivotAxis(math::Vec3f(0, 0, 0),
                                                               math::Vec3f(1, 0, 0), 4, 5),
                      0.0f);
            for (const ds::UInt64Vector& keys : {ds::UInt64Vector(), ds::UInt64Vector{7, 9}}) {
                math::Vec3f min = untouched, max = untouched;
                engine.instancesBoundingBoxes(min, max, keys);
                EXPECT_TRUE(min == math::Vec3f(largest, largest, largest));
                EXPECT_TRUE(max == math::Vec3f(-largest, -largest, -largest));
            }
            engine.translate(math::Vec3f(1, 0, 0), 2.0f, ds::UInt64Vector{7});
        }
    });
    const std::string message = "Viewport picking is not available in this build.";
    const size_t first = log.find(message);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(message, first + 1), std::string::npos) << log;
}

}  // namespace
}  // namespace qm::vessa_sdk
