// The grid node as a host sees it: points on and between the lines for the default colours, read
// from the node's stored texture coordinate so that line borders are exact.
#include <gtest/gtest.h>

#include "nodes/testing/texture_test_support.h"

namespace qm::vessa_sdk::testing {
namespace {

using Grid = TextureScene;

const math::Rgba kLine(0.8, 0.8, 0.8, 1);
const math::Rgba kBackground(0.2, 0.2, 0.2, 0);

struct GridRow {
    const char* name;
    math::Vec2 count, thickness;
    bool invert;
    double u, v;
    math::Rgba expected;
};

TEST_F(Grid, PointsOnAndBetweenTheLines) {
    const math::Vec2 four(4, 4), tenth(0.1, 0.1);
    const GridRow rows[] = {
        {"on a u line", four, tenth, false, 0, 0.1, kLine},
        {"just before a u line", four, tenth, false, 0.24, 0.1, kLine},
        {"just after a v line", four, tenth, false, 0.1, 0.26, kLine},
        {"between", four, tenth, false, 0.1, 0.1, kBackground},
        // Mirrored about u = 0.
        {"negative between", four, tenth, false, -0.1, 0.1, kBackground},
        {"negative on", four, tenth, false, -0.0124, 0.1, kLine},
        // The half-width is 0.0125.
        {"inside the half-width", four, tenth, false, 0.0124, 0.1, kLine},
        {"outside the half-width", four, tenth, false, 0.0126, 0.1, kBackground},
        {"inverted between", four, tenth, true, 0.1, 0.1, kLine},
        {"inverted on", four, tenth, true, 0, 0.1, kBackground},
        {"no thickness", four, math::Vec2(0, 0), false, 0, 0, kBackground},
        {"full thickness", four, math::Vec2(1, 1), false, 0.1, 0.1, kLine},
        {"uneven counts", math::Vec2(2, 10), tenth, false, 0.3, 0.106, kBackground},
        {"uneven counts on v", math::Vec2(2, 10), tenth, false, 0.3, 0.104, kLine},
        // A count of 0 or NaN has no cells: no lines along that axis instead of lines everywhere.
        {"count 0", math::Vec2(0, 0), tenth, false, 0.1, 0.1, kBackground},
        {"count 0 on u only", math::Vec2(0, 4), tenth, false, 0.1, 0.26, kLine},
        {"count NaN", math::Vec2(kNaN, kNaN), tenth, false, 0, 0, kBackground},
        {"coordinate NaN", four, tenth, false, kNaN, kNaN, kBackground},
    };
    for (const GridRow& row : rows) {
        freshNode("grid", [&](Node& grid) {
            grid.input("count") = row.count;
            grid.input("thickness") = row.thickness;
            grid.input("invert") = row.invert;
            grid.input("uvCoord") = math::Vec2(row.u, row.v);
        });
        EXPECT_EQ(evaluated<math::Rgba>("n", "outColor"), row.expected) << row.name;
    }
}

// The alpha of the default colours tells lines from background; the minimum and maximum take r,
// g and b only.
TEST_F(Grid, AlphaMarksTheLinesAndMinimumLeavesItOut) {
    read("grid on: .uvCoord = vec2(0 0.1);\ngrid off: .uvCoord = vec2(0.1 0.1);");
    EXPECT_EQ(evaluated<double>("on", "outAlpha"), 1.0);
    EXPECT_EQ(evaluated<double>("off", "outAlpha"), 0.0);
    EXPECT_EQ(evaluated<double>("on", "outMax"), 0.8);
    EXPECT_EQ(evaluated<double>("off", "outMin"), 0.2);
}

}  // namespace
}  // namespace qm::vessa_sdk::testing
